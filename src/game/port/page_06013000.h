#pragma once
// page_06013000: routines at 0x06013000-0x06013fff.
#include <cstdint>

#include "game/start_signal.h"

namespace kelvarn::game {

// ----- the message block -----
// The car's message request (+0xF2: message number, countdown): its sound and its 4 x 4 block.
void f_0601308c(uint32_t car);
// Clears the 4 x 4 message block at 0x25E3D2A8.
void f_060130e4();

// ----- the start signal -----
// One step of the one-player start signal (guest table 0x06013120), the model drawn at `signal`.
void f_0601310c(uint32_t car, uint32_t block, uint32_t signal);
// The start: the course's effect, the car on the grid, the first wait; the model's kind 3.
uint32_t f_0601312c(uint32_t car, uint32_t block);
// The first wait, on whole steps: at its end pausing is allowed and sound 32 plays.
void f_06013158(uint32_t block);
// The second wait, to state 6 with sound 33; the model's kind 3 (its value the timer).
uint32_t f_06013184(uint32_t block);
// The third wait, to state 8 with sound 34; the model's kind 2.
uint32_t f_060131a4(uint32_t block);
// The go: the car's racing controller, race state 6 and sound 35.
void f_060131c4(uint32_t car, uint32_t block);
// The music wait: the course music and the car's draw routine; the model's kind 0.
uint32_t f_06013200(uint32_t car, uint32_t block);
// One step of the two-player start signal by a player's record; the model's kind and value.
SignalDraw run_post_finish_control(const StartSignalConfig& config, uint32_t car, uint32_t block);
// Player 1's and player 2's two-player start signal, the model drawn at `signal`.
void f_0601327c(uint32_t car, uint32_t block, uint32_t signal);
void f_060133b0(uint32_t car, uint32_t block, uint32_t signal);
// The music of the race set-up's choice (byte 0x060AA828).
void f_06013374();
// The start signal without a model, sounds or music.
void f_06013e50(uint32_t car, uint32_t block);
// The start signal of the replay, with the course's own CD track.
void f_06013f30(uint32_t car, uint32_t block, uint32_t signal);

// ----- the two-player HUD and its finish -----
// The two-player lap message (guest table 0x0601351C).
void f_06013508(uint32_t car);
// The flash of a car's time display (guest table 0x06013758); `rows` rows cleared at its dark step.
void f_06013744(uint32_t car, uint32_t bit, uint32_t rows);
// The two-player finish sequence (guest table 0x06013884).
void f_06013874(uint32_t car);
// The finish sequence of the two-player lap-count race (guest table 0x060139A4).
void f_06013994(uint32_t car);
// The leader badge (5 x 3) of a leading car, animated every other frame; cleared otherwise.
void f_06013a4c(uint32_t car, uint32_t destination);

// The two-player HUD blink word: dark while both cars are off the first quadrant, else toggled one
// field in 32 to the value of the cars on it, with sound 30 as it lights.
void f_06013830(uint32_t car);
// The replay HUD: window 1 by the car's lap and a block blinking with the window every 8 frames.
void f_06013a84(uint32_t car);

// The two-player HUD of one step, or once a car has finished the finish sequence.
void update_two_player_hud();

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

// The race start's message-plane sequence by its state byte 0x060AAAC4.
void f_06013c64(uint32_t x);

}  // namespace kelvarn::game
