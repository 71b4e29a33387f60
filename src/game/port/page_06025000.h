#pragma once
// page_06025000: routines at 0x06025000-0x06025fff: the one-player menu's slides, animations,
// set-up pieces and text writers.
#include <cstdint>

namespace kelvarn::game {

void f_06025718();  // the menus' ColourCycle record

}  // namespace kelvarn::game
