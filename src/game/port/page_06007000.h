#pragma once
// page_06007000: routines at 0x06007000-0x06007fff.
#include <cstdint>

namespace kelvarn::game {

// The guest words the section searches store at car +0xEC before their fatals.
inline constexpr uint32_t kReversedListedTrap = 0x06007FE4;
inline constexpr uint32_t kOutsideListedTrap = 0x06008000;

void f_06007020(uint32_t car);
void f_06007080(uint32_t car);
void f_0600716c(uint32_t car);
void f_06007304(uint32_t car);
uint32_t f_060073c8(uint32_t car, uint32_t spring, uint32_t damper, uint32_t side_slip, uint32_t partner,
                    uint32_t force, uint32_t heading, uint32_t displacement, uint32_t predicted, uint32_t compression,
                    uint32_t contact);
uint32_t f_060074ec(uint32_t heading, uint32_t motion, uint32_t record);
void f_0600755c(uint32_t car);
void f_060075f0(uint32_t matrix, uint32_t out);
void f_0600760c(uint32_t car, uint32_t out, uint32_t angles, uint32_t position);
void f_06007718(uint32_t car, uint32_t px, uint32_t py, uint32_t pz);
void f_060078a4(uint32_t car, uint32_t contact, uint32_t push, uint32_t offset);
void f_06007954(uint32_t car);
void f_060079e8();                            // two-player catch-up
void f_06007ab0(uint32_t car);                // the course's finish pose
void f_06007ab2(uint32_t car, uint32_t table);  // the finish pose from a table
void f_06007b0c(uint32_t a, uint32_t b, uint32_t out);
uint32_t f_06007b6c(uint32_t a, uint32_t b);
uint32_t f_06007bac(uint32_t vector);
void f_06007c3c(uint32_t matrix, uint32_t vector, uint32_t out);
uint32_t f_06007c7c(uint32_t a, uint32_t b);
void f_06007cf8(uint32_t car);
void f_06007d2c(uint32_t car);
void f_06007d2e(uint32_t car, uint32_t camera);
void f_06007ddc(uint32_t t, uint32_t points, uint32_t out);
void f_06007eac(uint32_t car);
// The track polygon of the car's section (its +0xF0) under (x, z), in car units: the lap marker
// moves to +0x62 and the polygon's number and course direction go to the car. Shared by the
// section searches of driven and CPU cars; returns the polygon.
uint32_t enter_track_polygon(uint32_t car, uint32_t x, uint32_t z);
uint32_t f_06007f3c(uint32_t x, uint32_t z, uint32_t list_word, uint32_t base, uint32_t size, uint32_t car);

}  // namespace kelvarn::game
