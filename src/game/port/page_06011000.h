#pragma once
// page_06011000: routines at 0x06011000-0x06011fff.
#include <cstdint>

namespace kelvarn::game {

// ----- race loops and the racing state -----
// The game mode's race frame path is one the 60 Hz rate is built for.
bool mode_allows_60hz();
// The two-player race loop; one call runs the whole race, then race_end.
void f_06011108();
// The one-player race loop: race_loop(false).
void f_06011170();
// The one-player race loop. A resumed loop goes on from the frame point of a restored snapshot
// without deciding the rate again.
void race_loop(bool resumed);
// The resumed one-player loop, entered by the boot-and-run loop after a snapshot restore.
void enter_race_loop();
// Runs the race state's routine: the guest table's entry for the race state byte, plus base.
void race_step(uint32_t table, uint32_t base);
// The racing state: HUD, race frame counters, the race frame, Start pausing.
void f_060112b4();
// After a race loop: the next mode routine and the race results.
void race_end();

// ----- the race's pause menu -----
// The paused step, once a race-loop pass: the X+Y+Z hide toggle, the cursor, Start choosing a row.
void f_060113dc();
// Quits the race from the pause: the block cleared, race state 10, fade preset 1.
void f_060114b4();
// Ends the race screen once no fade runs.
void f_060114d4();

// ----- new records and the HUD blink -----
// A new best lap in the times block (car + 0x500): player 1's record blink starts.
void f_06011cdc(uint32_t times);
// The same with the blink state at an address and its record bits after it.
void f_06011cde(uint32_t times, uint32_t blink_state);
// The one-player HUD blink word: steady while the car is off the first quadrant, else toggled one
// field in 32 with sound 30 when it goes dark.
void f_06011ecc(uint32_t car);

// ----- HUD pieces: gear, place, big digits, lap number -----
// The car's gear glyph at 0x25E3AC10.
void f_06011ef8(uint32_t car);
// The car's gear glyph (3 x 3 cells) at a destination.
void f_06011efa(uint32_t car, uint32_t destination);
// The car's place in big digits at 0x25E3A144 (tens) and 0x25E3A148 (ones).
void f_06011f2c(uint32_t car);
// One big digit: base + offset and the five numbers after it in steps of 2 over three rows. Also
// registered at 0x06012166.
void f_06011f76(uint32_t offset, uint32_t row1, uint32_t base, uint32_t row2, uint32_t row3);
// The lap number (lap + 1) in big digits: tens at the rows, ones at the rows + 4.
void f_06011f9c(uint32_t car, uint32_t row1, uint32_t row2, uint32_t row3);

}  // namespace kelvarn::game
