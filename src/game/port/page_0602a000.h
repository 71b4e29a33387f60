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

// ----- two-player menu: a player's list panel -----
// Cleared and written by the player's confirm word (1: the ready list and the empty setup rows
// cleared; else the car list and the setups entry cleared without setups).
void f_0602ae38();  // player 1
void f_0602aecc();  // player 2
void f_0602af64();  // player 1
void f_0602af78();  // player 2
// The list alone, by the player's stage (not 0: the ready list).
void f_0602af8c();  // player 1
void f_0602aff6();  // player 2

}  // namespace kelvarn::game
