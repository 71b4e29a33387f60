#pragma once
// page_0602d000: routines at 0x0602d000-0x0602dfff: the screens' picture and register lists and
// the menus' pad reader.
#include <cstdint>

namespace kelvarn::game {

// Screen lists, each a 32-bit count of entries; the address after the list.
// Block list entries (32-bit source, 16-bit destination, 16-bit length), the source moved by base:
// decompressed into KEX2 VRAM at 0x25E00000 + 16 x destination, or copied as that many longs to
// the colour buffer at 0x060B8000 + destination.
uint32_t f_0602d2b8(uint32_t list, uint32_t base);
uint32_t f_0602d330(uint32_t list, uint32_t base);
// Register list entries (16-bit KEX2 register offset, 16-bit value).
uint32_t f_0602d370(uint32_t list);

// Resets both pad auto-repeat records: last held 0xFFFF, first delay 32, repeat delay 9.
uint32_t f_0602d504();
// A player's pad word with auto-repeat of the directions (player 0, or 1 and above for player 2).
int32_t f_0602d524(uint32_t player);

}  // namespace kelvarn::game
