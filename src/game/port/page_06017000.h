#pragma once
// page_06017000: routines at 0x06017000-0x06017fff.
#include <cstdint>

namespace kelvarn::game {

uint32_t f_06017b28();
void f_06017b90(uint32_t job);
uint32_t f_06017bac();

}  // namespace kelvarn::game
