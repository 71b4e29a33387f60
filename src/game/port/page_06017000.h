#pragma once
// page_06017000: routines at 0x06017000-0x06017fff.
#include <cstdint>

namespace kelvarn::game {

uint32_t f_06017b28();
void f_06017b90(uint32_t job);
uint32_t f_06017bac();
uint32_t f_06017d18();
void f_06017d24(uint32_t m);
void f_06017d4c(uint32_t m);
void f_06017d4e(uint32_t m, uint32_t source);
void f_06017d88(uint32_t source, uint32_t destination);
void f_06017dbc(uint32_t m, uint32_t x, uint32_t y, uint32_t z);
void f_06017dd0(uint32_t m, uint32_t vector);
void f_06017ebc(uint32_t m, uint32_t sx, uint32_t sy, uint32_t sz);
void f_06017f34(uint32_t m);
void f_06017f70(uint32_t m, uint32_t radians);
void f_06017f76(uint32_t m, uint32_t turns);
void f_06017fbc(uint32_t m, uint32_t radians);
void f_06017fc2(uint32_t m, uint32_t turns);

}  // namespace kelvarn::game
