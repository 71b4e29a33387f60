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

// ----- HUD set-up and its pieces -----
// The race's HUD by the game mode's HUD kind (guest table 0x06011534), then the display enable.
void f_0601151c();
// Unless the race is a pad playback: the speed unit's label; the HUD blink word lit.
void f_060117dc();
// The speed unit's label at the four places of the two-player HUD; the HUD blink word dark.
void f_06011818();
// The one-player HUD's fixed labels.
void f_0601187c();
// n consecutive cells v, v + 2, ... from an address.
void f_060118a4(uint32_t address, uint32_t n, uint32_t first);
// The time-attack HUD's labels, frames, indicators and record class labels.
void f_060118b4();
// The course record's class label (the top byte of player 1's course record) at a destination.
void f_060118fc(uint32_t destination);
// The car's indicators (transmission and set-up, model) in both 2-word tables.
void f_0601192c();
// The model indicator (3 x 2) at a destination.
void f_06011946(uint32_t destination);
// The transmission and set-up indicator (3 x 2) at a destination.
void f_06011960(uint32_t destination);
// Labels, indicators and frames of the lap HUD.
void f_06011988();
// Both halves of the two-player HUD: lap counters or the chosen lap count, labels, frames, best laps.
void f_060119c0();
// The 9 x 8 panel and its label in the lower place.
void f_06011bd8();
// The same panel and label in the upper place.
void f_06011bf8();
// The lap label and the lap total of the one-player HUD.
void f_06011c18();
// When the race has laps: the lap label down a column and the lap total at a number's cells.
void f_06011c54(uint32_t label, uint32_t number);
// The place labels with the three best times beside them.
void f_06011c98();
// Small times: best lap, best time and course record.
void f_06011cbc();

// ----- new records and the HUD blink -----
// A new best lap in the times block (car + 0x500): player 1's record blink starts.
void f_06011cdc(uint32_t times);
// The same with the blink state at an address and its record bits after it.
void f_06011cde(uint32_t times, uint32_t blink_state);
// The lap table's frame: the top row, a row per lap and the lap numbers.
void f_06011cf8();
// Redraws the lap rows after the first.
void f_06011d4c();
// The lap table's frame; in a pad playback also the recorded race and lap times.
void f_06011de8();
// The course blocks (the name and banner only outside a pad playback).
void f_06011e60();
// Loads the picture archive named at 0x06011EC0 and draws its course map block.
void f_06011ea4();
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
