#pragma once
// page_06013000: routines at 0x06013000-0x06013fff.
#include <cstdint>

namespace kelvarn::game {

// ----- the message block -----
// The car's message request (+0xF2: message number, countdown): its sound and its 4 x 4 block.
void f_0601308c(uint32_t car);
// Clears the 4 x 4 message block at 0x25E3D2A8.
void f_060130e4();

// The two-player HUD blink word: dark while both cars are off the first quadrant, else toggled one
// field in 32 to the value of the cars on it, with sound 30 as it lights.
void f_06013830(uint32_t car);
// The replay HUD: window 1 by the car's lap and a block blinking with the window every 8 frames.
void f_06013a84(uint32_t car);

// The replay window set: eight window registers from the guest words at 0x06013B6C.
void f_06013aec();

// ----- the pause menu's block -----
// Clears the four pause bytes (cursor, drawn row, blink, flags) and draws the block.
void f_06013ba4();
// Draws the 8 x 8 pause block from its source bytes.
void f_06013bb0();
// Clears the pause block.
void f_06013bc0();
// The highlight of the cursor's row, alternating every 8 passes.
void f_06013bcc();

}  // namespace kelvarn::game
