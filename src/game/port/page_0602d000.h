#pragma once
// page_0602d000: routines at 0x0602d000-0x0602dfff: the screens' picture and register lists, the
// menus' pad reader, and the records menu's pictures and category rows.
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

// The records menu's pictures with the load list 0x0602D3D0 or 0x0602D3B4.
void f_0602d388();
void f_0602d38e();
void f_0602d4d4();  // power-on defaults of the records rows

// The category rows, each given the menu's pad word; a row runs the rows that hang off it.
void f_0602d5a0(uint32_t pad);  // row 0, then row 1 or 3
void f_0602d7d0(uint32_t pad);  // row 1, then rows 2 and 5 or the second form of row 3
void f_0602db1c(uint32_t pad);  // row 5
void f_0602dd10(uint32_t pad);  // row 3, then row 4
void f_0602de6c(uint32_t pad);  // row 4, then rows 6 and 7
void f_0602dff0(uint32_t pad);  // row 6, then row 7
// Four line-scroll pairs from 0x25E7FE30 down: (base + the offset clamped to 0 or 0xFF00) << 16,
// the offset growing by the step from pair to pair.
void f_0602d6fa(uint32_t step, uint32_t offset, uint32_t base);
// The row panel 14 further right or left with the line scroll; the column slide's step count.
uint32_t f_0602d750();
uint32_t f_0602d75a();
void f_0602d7b0(uint32_t pad);  // the cursor sound when the pad word holds a direction

}  // namespace kelvarn::game
