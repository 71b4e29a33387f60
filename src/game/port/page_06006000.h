#pragma once
// page_06006000: routines at 0x06006000-0x06006fff.
#include <cstdint>

namespace kelvarn::game {

void f_0600602c();

}  // namespace kelvarn::game
