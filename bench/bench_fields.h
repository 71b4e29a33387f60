#pragma once
// The console fields the picture benchmarks draw: the KEX2 state of a race-like and a menu-like field,
// and KEX1 command tables of a menu and of a race.
#include "support/kex1_table.h"
#include "support/kex2_state.h"

namespace kelvarn::bench {

// A rotating cell road whose lower half takes parameter table B by window, a 256-colour HUD on NBG0, a
// 16-colour sky on NBG1, a sprite layer over them, colour calculation and offset; the character data random.
test::Kex2State race_like_field();
// Two cell planes over a bitmap backdrop, the sprite layer on top.
test::Kex2State menu_like_field();

// 60 sprites: 40 text characters of 8 x 8 in 4-bit colour and 20 pictures of 16 x 16 in 16-bit colour
// (about 8,000 pixels).
test::Kex1Table menu_table();
// 1,200 textured and gouraud quadrilaterals covering the 320 x 224 picture about twice, then 40 HUD sprites.
test::Kex1Table race_table();

}  // namespace kelvarn::bench
