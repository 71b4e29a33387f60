#pragma once
// page_0602a000: routines at 0x0602a000-0x0602afff.
#include <cstdint>

namespace kelvarn::game {

// ----- two-player menu: the shared slides, out to the next stage (or back) and in again -----
void f_0602a258();  // the course panel, or back the players' panels, in
void f_0602a39c();  // course and laps: out
void f_0602a4ea();  // course and laps: in
void f_0602a566();  // laps and handicap: out
void f_0602a668();  // laps and handicap: in
void f_0602a6e0();  // handicap and last choice: out
void f_0602a794();  // handicap and last choice: in

// ----- two-player menu: the course and lap sprites' animations -----
void f_0602a862();  // course sprite out
void f_0602a886();  // course sprite in
void f_0602a8b0();  // lap sprite out
void f_0602a8d4();  // lap sprite in

// ----- two-player menu: a player's chosen saved setup into its race choices -----
void f_0602a8fe();  // player 1
void f_0602a9a0();  // player 2

// ----- two-player menu: graphics and texts -----
void f_0602aa0c();  // the menu's graphics and layouts
void f_0602ab06();  // the fixed texts
void f_0602ab9c();  // player 1's previous and current entry
void f_0602acf8();  // player 2's
// One placement entry of a player's transmission texts: entries plus the offsets of the
// transmission and the car entry.
void write_transmission_text(uint32_t entries, uint32_t transmission, uint32_t car);
void f_0602adbc();  // player 1's transmission text
void f_0602add4();  // player 2's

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
