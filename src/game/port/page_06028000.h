#pragma once
// page_06028000: routines at 0x06028000-0x06028fff.
#include <cstdint>

namespace kelvarn::game {

// ----- the car-setting screen -----
void f_0602806c();  // its ColourCycle record
void f_0602808e();  // the colour work of a frame
void f_060280e6();  // the previous and current entry texts of the stage
void f_06028460();  // the new-setup texts
void f_060284a8();  // the slot list's texts
void f_060284ca();  // the previous and current value of the row

// ----- two-player menu -----
void f_060286e8();  // set-up
void f_06028a10();  // loop
void f_06028bb0();  // state: player 1's car choice
void f_06028d18();  // state: player 2's car choice
void f_06028e84();  // state: player 1's saved-setup choice
void f_06028ffa();  // state: player 2's saved-setup choice

}  // namespace kelvarn::game
