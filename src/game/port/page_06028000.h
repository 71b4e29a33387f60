#pragma once
// page_06028000: routines at 0x06028000-0x06028fff.
#include <cstdint>

namespace kelvarn::game {

// ----- two-player menu -----
void f_060286e8();  // set-up
void f_06028a10();  // loop
void f_06028bb0();  // state: player 1's car choice
void f_06028d18();  // state: player 2's car choice
void f_06028e84();  // state: player 1's saved-setup choice
void f_06028ffa();  // state: player 2's saved-setup choice

}  // namespace kelvarn::game
