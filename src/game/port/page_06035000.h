#pragma once
// page_06035000: routines at 0x06035000-0x06035fff (the game's runtime library).
#include <cstdint>

#include "game/guest_entry.h"

namespace kelvarn::game {

// ----- the two-player result screen (object handlers take their ObjectSlot in r5) -----
void f_06035110(uint32_t, uint32_t slot);  // the result title
void f_060351a8(uint32_t, uint32_t slot);  // a player marker
void f_06035260(uint32_t, uint32_t slot);  // the label sprite
void f_060352dc(uint32_t, uint32_t slot);  // a winner marker
// One slide step of a sprite: its position word's high half += step; the timer counts down and
// at 1 the sprite is back in state 0.
void move_object_y(uint32_t slot, int32_t step);
// The two-player result screen: the winner's time, both players' lap tables and the markers.
void f_0603539c();
void f_060358f8(uint32_t, uint32_t row);  // a lap row's set-up, then its first frame
void f_06035988(uint32_t, uint32_t row);  // one frame of a lap row
void write_two_player_lap_row(uint32_t row);

// ----- the runtime library -----

GuestWord f_06035ba8(uint32_t destination, uint32_t source, uint32_t bytes);
GuestWord f_06035c04(uint32_t destination, uint32_t source, uint32_t bytes);

}  // namespace kelvarn::game
