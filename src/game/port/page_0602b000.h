#pragma once
// page_0602b000: routines at 0x0602b000-0x0602bfff: the two-player menu's texts and layouts.
#include <cstdint>

namespace kelvarn::game {

// ----- two-player menu: the shared panel's texts, by the slide's direction -----
void f_0602b052();  // the course stage's (back: the players' lists)
void f_0602b1cc();  // the lap stage's (back: the course stage's)
void f_0602b240();  // the handicap stage's (back: the lap stage's)
void f_0602b2ca();  // the last choice's (back: the handicap stage's)
void f_0602b346();  // the gap seconds' title
// ----- two-player menu: the handicap and gap seconds' values -----
void f_0602b362();  // the handicap's digits
void f_0602b3dc();  // the handicap's side marks and arrows
void f_0602b490();  // the gap seconds' digit and arrows
// ----- two-player menu: the rows of missing setups and of the locked course cleared -----
// Without setups, the setups entry's row (player 1 32-bit cells, player 2 16-bit).
void f_0602b506();
void f_0602b5be();
// The rows of the empty setup slots (player 1 32-bit cells, player 2 16-bit).
void f_0602b60a();
void f_0602b65c();
void f_0602b6a4();  // without the extra course, its row

// The background layouts of the two-player menu and its result screen.
void f_0602b6c2();
// The two-player menu again after a two-player race.
void f_0602b7e4();

}  // namespace kelvarn::game
