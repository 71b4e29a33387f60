#pragma once
// page_0602a000: routines at 0x0602a000-0x0602afff.
#include <cstdint>

namespace kelvarn::game {

// ----- two-player menu: a player's chosen saved setup into its race choices -----
void f_0602a8fe();  // player 1
void f_0602a9a0();  // player 2

}  // namespace kelvarn::game
