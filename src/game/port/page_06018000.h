#pragma once
// page_06018000: routines at 0x06018000-0x06018fff.
#include <cstdint>

namespace kelvarn::game {

void f_0601800c(uint32_t m, uint32_t radians);
void f_06018012(uint32_t m, uint32_t turns);
void f_06018058(uint32_t turns, uint32_t output);
void f_060180f8(uint32_t m, uint32_t radians);
void f_06018118(uint32_t m, uint32_t radians);
void f_06018138(uint32_t m, uint32_t radians);
void f_060181b8();
bool f_06018ebc(uint32_t work, uint32_t number, uint32_t depth);
void f_06018ef8(uint32_t work, uint32_t number, uint32_t depth);

}  // namespace kelvarn::game
