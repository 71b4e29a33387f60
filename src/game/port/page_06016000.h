#pragma once
// page_06016000: routines at 0x06016000-0x06016fff.
#include <cstdint>

namespace kelvarn::game {

// Both views' backdrop records blended into their rotation parameter tables.
void f_06016044();

}  // namespace kelvarn::game
