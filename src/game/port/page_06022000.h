#pragma once
// page_06022000: routines at 0x06022000-0x06022fff: the screens' fades, cell writers, placement
// list runners and cursors, and the main menu.
#include <cstdint>

namespace kelvarn::game {

// ----- car select model views -----
void f_06022198();  // the four views to their start values by the item
// One pass of views 0 to 3: turned by a degree and drawn, shown as chosen when the item is theirs.
void f_06022250();
void f_060222b0();
void f_06022310();
void f_06022370();

// ----- fades -----
// One fade step of channel k (0 red, 1 green, 2 blue) into its offset register: nonzero while it
// moved, 0 when it was already at its target.
uint32_t step_fade_channel(uint32_t k, uint32_t offset_register);
// A grey fade of period 1: the same start, target and step for the three channels.
uint32_t f_0602253c(uint16_t start, uint16_t target, uint16_t step);
// The per-pass fade step: the number of channels that moved in a due step, else 0.
uint32_t f_060225dc();

// ----- cell writers and placement lists -----
// The border cells of a block of 32-bit cells (+ base), rows 256 bytes apart; the block's height.
uint32_t f_060226f6(uint32_t block, uint32_t destination, uint32_t base);
// One value into the border cells of a w x h rectangle: 16-bit cells 128 bytes a row, 32-bit 256.
void f_06022740(uint32_t value, uint32_t destination, uint32_t size);
void f_06022784(uint32_t value, uint32_t destination, uint32_t size);

// A writer of one placement entry: (source, destination, third argument).
using PlacementWriter = void (*)(uint32_t source, uint32_t destination, uint32_t argument);
// Runs a PlacementList through a writer, each source + base; the address after the list.
uint32_t run_placement_list(uint32_t routine, uint32_t list, uint32_t base, PlacementWriter writer);
uint32_t f_060227c8(uint32_t list, uint32_t base);  // byte-pair decompression
uint32_t f_060227e4(uint32_t list, uint32_t base);  // 16-bit tile maps
uint32_t f_06022800(uint32_t entry, uint32_t base);  // one entry, 16-bit tile map
uint32_t f_06022816(uint32_t list, uint32_t base);  // 32-bit tile maps
uint32_t f_06022832(uint32_t list, uint32_t base);  // long copies
uint32_t f_06022864(uint32_t entry, uint32_t base);  // one entry, border of 32-bit cells

// ----- main menu -----
void f_06022894();  // set-up
void f_06022b5c();  // loop
void f_06022d00();  // held-combination code
void f_06022d16();  // pad-sequence code
void f_06022d8a();  // state: opening fade
void f_06022db4();  // state: confirm of entry 0
void f_06022dd8();  // state: cursor

// ----- cursors -----
// Player 1's (f_06022e7a) or player 2's (f_06022e92) step added to a cursor with wrap-around.
int32_t f_06022e7a(uint32_t which, uint32_t high, uint32_t low);
int32_t f_06022e92(uint32_t which, uint32_t high, uint32_t low);

void f_06022f38();  // state: confirm of entries 1 to 5
void f_06022fb8();  // state: start of the confirm sequence

}  // namespace kelvarn::game
