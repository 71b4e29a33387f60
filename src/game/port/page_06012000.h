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
// The small time at an address (a BcdTime) drawn at a destination; the address of the next time.
uint32_t f_06012354(uint32_t time, uint32_t destination);
// A separator cell (base + index) and the two small digits of a BCD byte; the byte's address + 1.
uint32_t f_06012384(uint32_t separator, uint32_t bcd_address, uint32_t destination, uint32_t base);

// A BcdTime in tall digits: both minute digits from 10 minutes, else a blank cell and one digit.
void draw_big_time(uint32_t time, uint32_t upper, uint32_t lower);

}  // namespace kelvarn::game
