#pragma once
// page_06007000: routines at 0x06007000-0x06007fff.
#include <cstdint>

namespace kelvarn::game {

// The guest words the section searches store at car +0xEC before their fatals.
inline constexpr uint32_t kReversedListedTrap = 0x06007FE4;
inline constexpr uint32_t kOutsideListedTrap = 0x06008000;

void f_06007eac(uint32_t car);
// The track polygon of the car's section (its +0xF0) under (x, z), in car units: the lap marker
// moves to +0x62 and the polygon's number and course direction go to the car. Shared by the
// section searches of driven and CPU cars; returns the polygon.
uint32_t enter_track_polygon(uint32_t car, uint32_t x, uint32_t z);
uint32_t f_06007f3c(uint32_t x, uint32_t z, uint32_t list_word, uint32_t base, uint32_t size, uint32_t car);

}  // namespace kelvarn::game
