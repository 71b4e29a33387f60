#pragma once
// page_06035000: routines at 0x06035000-0x06035fff (the game's runtime library).
#include <cstdint>

#include "game/guest_entry.h"

namespace kelvarn::game {

GuestWord f_06035ba8(uint32_t destination, uint32_t source, uint32_t bytes);
GuestWord f_06035c04(uint32_t destination, uint32_t source, uint32_t bytes);

}  // namespace kelvarn::game
