#pragma once
// page_06004000: routines at 0x06004000-0x06004fff: the game's entry and main loop, the race
// and screen set-up routines, the V-Blank-IN handler and most of its states.

#include <cstdint>

#include "game/guest_entry.h"

namespace kelvarn::game {

// ----- entry, main loop and set-up -----
[[noreturn]] void f_06004000();
uint32_t f_06004180();
void f_060041c0();
void f_060041d8();
void f_060041e4();
void f_060041f0();
void f_0600436c();
uint32_t f_0600438c();
uint32_t f_060043c0();
void f_0600445c();
void f_06004600();
uint32_t f_0600460c();
uint32_t f_060046c0();
uint32_t f_06004754(uint32_t list);
uint32_t f_06004770();
uint32_t f_060047c4();
uint32_t f_06004818();
uint32_t f_06004844();
void f_06004948();
void f_060049b8();
uint32_t f_06004aec();
uint32_t f_06004b14();
uint32_t f_06004b20();
void f_06004b74();
void f_06004b9a();
void f_06004bc0();
uint32_t f_06004bf0();
uint32_t f_06004c90();

// The main loop, copied by the entry to 0x060A0000: each frame runs the mode routine and waits.
[[noreturn]] void f_060a0000();
// The main loop as a race loop resumed from a snapshot returns to it: its wait, then the loop.
[[noreturn]] void resume_main_loop();

// ----- V-Blank-IN handler and its states -----
uint32_t f_06004ce4();
void f_06004d4c();
uint32_t f_06004d50();
uint32_t f_06004d94();
uint32_t f_06004db0();
void f_06004dd8();
void f_06004e00();
uint32_t f_06004e34();
uint32_t f_06004e90();
void f_06004ecc();
void f_06004ed4();
[[noreturn]] void f_06004edc();
void f_06004f10();
void f_06004f18();
void f_06004f54();
uint32_t f_06004f6c();
void f_06004f74();
uint32_t f_06004f7c();
void f_06004f84();
void f_06004f8c();
uint32_t f_06004f94();
GuestWord f_06004fd8();

// ----- sequences the blank-in states share (not registered) -----
// Ends KEX1 drawing when it has not ended by itself, keeping the command it stopped at.
void end_kex1_drawing();
// Scroll registers from their shadows, the level-2 copy from 0x060AAA10, the colour copy, the
// plane enable word. The routine named is the one a DMA that never finishes is reported for.
void refresh_scroll_and_colours(uint32_t routine);
// The level-2 copy of the rotation block 0x060B9000.
void copy_rotation_block(uint32_t routine);
// At the 60 Hz rate, does in this field what the next blank-out and blank-in states would.
void complete_field_at_60hz();
// Starts Jov level 0 (the command table into KEX1 video RAM) or level 1 (the colour buffer).
void start_command_table_copy();
void start_colour_copy();
// The end of a frame's drawing: KEX1 drawing ended and the command-table copy started.
void end_drawing_and_copy();
// Both selectors in one 16-bit write: frame_wait the high byte, blank_out_wait the low byte.
void store_frame_word(uint16_t word);
// A Jov level set up for a transfer that starts at once when started (mode 7), read and write
// addresses advancing, enabled but not yet started.
void program_jov_level(uint32_t level, uint32_t read, uint32_t write, uint32_t count);
// The game spins on the Jov status until a level is idle; the DMA runs at once, so a busy bit
// could never clear: that stops the run naming the routine instead of hanging without a field.
void wait_jov_idle(uint32_t routine, uint32_t busy_bit);
// Ends KEX1 drawing; a pending command-table copy (bit 0 of 0x060AA806) starts with the plot
// trigger at 2 and gives 0, else the plot trigger is 0 and frame_wait waits on with the selector.
uint32_t plot_or_wait(uint8_t wait_selector);
// A pending command-table copy starts with the first frame word and gives 0; else the second
// frame word is stored and returned.
uint32_t copy_or_wait(uint16_t word_if_pending, uint16_t word_if_not);

}  // namespace kelvarn::game
