#pragma once
// page_06025000: routines at 0x06025000-0x06025fff: the one-player menu's slides, animations,
// saved setup, graphics and text writers.
#include <cstdint>

namespace kelvarn::game {

void f_0602513c();  // slide state: to or from the course panel, in
void f_06025268();  // slide state: to or from the race-kind panel, out
void f_0602537a();  // and in
void f_0602542a();  // animation: the course sprite out
void f_0602544e();  // and in
void f_06025478();  // the chosen saved setup into player 1's race choices
void f_0602552c();  // the menu's graphics and layouts
void f_06025718();  // the menus' ColourCycle record

// ----- text writers -----
void f_0602573a();  // the previous and the current entry of the stage's choice
void f_06025afc();  // the transmission of the car entry
void f_06025ba8();  // the car panel's texts on its way in
void f_06025cf4();  // the texts at the course panel
void f_06025f7c();  // the race-kind panel's texts

}  // namespace kelvarn::game
