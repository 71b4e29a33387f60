#pragma once
// page_0602a000: routines at 0x0602a000-0x0602afff.
#include <cstdint>

namespace kelvarn::game {

// ----- two-player menu: the course and lap sprites' animations -----
void f_0602a862();  // course sprite out
void f_0602a886();  // course sprite in
void f_0602a8b0();  // lap sprite out
void f_0602a8d4();  // lap sprite in

// ----- two-player menu: a player's chosen saved setup into its race choices -----
void f_0602a8fe();  // player 1
void f_0602a9a0();  // player 2

// ----- two-player menu: a player's list panel cleared -----
void f_0602af64();  // player 1
void f_0602af78();  // player 2

}  // namespace kelvarn::game
