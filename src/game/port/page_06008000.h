#pragma once
// page_06008000: routines at 0x06008000-0x06008fff.
#include <cstdint>

namespace kelvarn::game {

uint32_t f_06008ca4(uint32_t value);

}  // namespace kelvarn::game
