#pragma once
// page_0600d000: routines at 0x0600d000-0x0600dfff.
#include <cstdint>

namespace kelvarn::game {

void f_0600d38c();

}  // namespace kelvarn::game
