#pragma once
// page_0602b000: routines at 0x0602b000-0x0602bfff: the two-player menu's texts and layouts.
#include <cstdint>

namespace kelvarn::game {

// The background layouts of the two-player menu and its result screen.
void f_0602b6c2();

}  // namespace kelvarn::game
