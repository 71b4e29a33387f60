#pragma once
// page_06012000: routines at 0x06012000-0x06012fff.
#include <cstdint>

namespace kelvarn::game {

// ----- HUD numbers: speed, remaining time, tall and small times -----
// Player car's speed at 0x25E3AC98 / 0x25E3AD18.
void f_06012084(uint32_t car);
// The car's speed in the chosen unit, as a number at the two rows.
void f_06012088(uint32_t car, uint32_t upper, uint32_t lower);
// A number 0 to 999 in three tall digits at +0, +2, +4, leading zeros blank.
void f_06012098(int32_t number, uint32_t upper, uint32_t lower);
// The remaining seconds (at most 99) in big digits; the warning sound each second from 5 down.
void f_060120f0(uint32_t car);
// Tall digits m ss cc: the minutes digit at +2, seconds at +6, hundredths at +12.
void f_0601220a(uint32_t minutes, uint32_t time, uint32_t base, uint32_t mask, uint32_t upper, uint32_t lower);
// Two tall digits of a BCD byte at +0 and +2.
void f_0601223c(uint32_t bcd, uint32_t base, uint32_t mask, uint32_t upper, uint32_t lower);
// The ones tall digit of a BCD byte at +2.
void f_0601224a(uint32_t bcd, uint32_t base, uint32_t upper, uint32_t lower);
// The lap clock into the current lap's row of the lap table, the race time at the top.
void f_060121bc(uint32_t car);
// The same for a given lap.
void f_060121be(uint32_t car, uint32_t lap);
// Unless the lap clock is held (+0x57D is 1): the lap clock into the row of +0x57C (none past the
// last lap) and the race time at the top.
void f_06012278(uint32_t car);
// Unless the lap clock is held: the current lap's time big at the top rows.
void f_060122b8(uint32_t car);
// The same at given rows.
void f_060122bc(uint32_t car, uint32_t upper, uint32_t lower);
// Two players: the smaller race time of the two cars big at both halves' top rows.
void f_060122dc();
// A time big at 0x25E3A106 / 0x25E3A186.
void f_06012304(uint32_t time);
// A time big in the car's half of the two-player HUD.
void f_06012318(uint32_t car, uint32_t time);
// The time before the car's lap-split pointer in tall digits into the split row of +0x57C.
void f_06012334(uint32_t car);
// The small time at an address (a BcdTime) drawn at a destination; the address of the next time.
uint32_t f_06012354(uint32_t time, uint32_t destination);
// A separator cell (base + index) and the two small digits of a BCD byte; the byte's address + 1.
uint32_t f_06012384(uint32_t separator, uint32_t bcd_address, uint32_t destination, uint32_t base);

// ----- the HUD of one step -----
// The HUD of one step by the game mode (guest table 0x06012408): the pieces, or the finish script.
void f_060123f8();
// The speed alone by the same table: the second field of a 60 Hz step.
void draw_speed_by_mode();

// ----- lap messages: split times and their blinking -----
// The lap message of the one-player HUD, by the guest table 0x06012680.
void f_06012664(uint32_t car);
// The lap message of the time-attack HUD, by the guest tables 0x060126C0 and 0x060126DC.
void f_0601269c(uint32_t car);
// Shows the split time of a message block with its sign.
void f_06012718(uint32_t block);
// A sign cell and a time with separators.
void f_06012780(uint32_t time, uint32_t sign, uint32_t base, uint32_t mask, uint32_t upper, uint32_t lower);
// A time with separators, the minutes tens only from 10 minutes.
void f_060127bc(uint32_t time, uint32_t base, uint32_t mask, uint32_t upper, uint32_t lower);
// One blink step of a message: at the end of the countdown the window value, the next state and
// a new countdown.
void f_060127dc(uint32_t block, uint32_t window, uint32_t countdown);
// f_060127dc(block, 0, 10).
void f_060127f8(uint32_t block);

// ----- new-record blinks -----
// Redraws the new records flagged in 0x060AA302 from a times block (car + 0x500).
void f_0601295c(uint32_t times);
// Clears the rows of the flagged new records.
void f_0601298c();
// Clears an 8 x 1 row.
void f_060129b8(uint32_t address);
// The best-lap blink of a car with its state bytes at an address, drawn at a destination.
void f_060129c4(uint32_t car, uint32_t blink_state, uint32_t destination);
// Player 1's new-record blink: shown 10 passes, away 8, as long as the car stays finished.
void blink_new_records(uint32_t car);

// ----- the place graphic -----
// The car's place graphic at the course's address (guest table 0x06012A78).
void f_06012a6c(uint32_t car);
// The car's place graphic at 0x25E2A550. Also registered at 0x06012a94.
void f_06012a88(uint32_t car);
// The car's place graphic at 0x25E2E550.
void f_06012a8e(uint32_t car);
// The car's place graphic (10 x 5 cells) at a destination.
void f_06012a96(uint32_t car, uint32_t destination);

// ----- the finish script and its result tables -----
// One result row of the course layout (the course number of rows).
void f_06012aa8(uint32_t car);
// One result row by the course's row kind (guest table 0x06012B24).
void f_06012ae4(uint32_t car);
// One result row by lap, with its label.
void f_06012b68(uint32_t car);
// One result row by the lap count, ending with the race time.
void f_06012bf4(uint32_t car);
// A time in 2 x 2-cell digits into a 2-word name table at a row pair, both rows offset.
void f_06012c44(uint32_t time, uint32_t pair, uint32_t offset);
// One step of a finish script: the step at the script's position.
void f_06012d18(uint32_t script, uint32_t car);
// The script's course-record step: a new race time and the course record's class.
void check_course_record(uint32_t car, uint32_t position);

// A BcdTime in tall digits: both minute digits from 10 minutes, else a blank cell and one digit.
void draw_big_time(uint32_t time, uint32_t upper, uint32_t lower);

}  // namespace kelvarn::game
