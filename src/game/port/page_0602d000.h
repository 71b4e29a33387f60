#pragma once
// page_0602d000: routines at 0x0602d000-0x0602dfff: the menus' pad reader.
#include <cstdint>

namespace kelvarn::game {

// Resets both pad auto-repeat records: last held 0xFFFF, first delay 32, repeat delay 9.
uint32_t f_0602d504();
// A player's pad word with auto-repeat of the directions (player 0, or 1 and above for player 2).
int32_t f_0602d524(uint32_t player);

}  // namespace kelvarn::game
