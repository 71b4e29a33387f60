#pragma once
// page_06031000: routines at 0x06031000-0x06031fff: the best-times screen's rows and name letters,
// and the 16-row best-time table of the entry page.
#include <cstdint>

namespace kelvarn::game {

// The name entry's countdown: the two digits of a BCD byte as 3 x 3 cell glyphs.
void f_0603106c(uint32_t value);
// The best-times rows (8, or 16 in the championship) of a list: the view, or the race's list.
void draw_best_times_rows(uint32_t list);
void f_060310d4();
void f_06031134();
// One best-times row in 16-bit cells (place negative: none); the next entry.
uint32_t f_06031144(uint32_t entry, uint32_t cells, uint32_t place);
// The 16-row table in 32-bit cells with its frame; 9.
uint32_t f_0603125a();
// One row of that table.
void f_06031314(uint32_t entry, uint32_t cells, uint32_t place);

// Name letters as 2 x 2 glyphs of 16-bit cells; a letter 0 writes nothing and takes no place.
// The three letters of an info word (bytes 2, 1, 0), or one; the next cell address.
uint32_t f_0603120c(uint32_t cells, uint32_t info);
uint32_t f_06031230(uint32_t cells, uint32_t letter);
// The same in 32-bit cells, 8 bytes a written letter.
void f_060313e4(uint32_t cells, uint32_t info);
void f_06031408(uint32_t cells, uint32_t letter);

// The name entry's objects (their ObjectSlot in r5): a letter slot of the ring and an entered
// letter; the car model job; the end of the name entry.
void f_06031438(uint32_t, uint32_t slot);
void f_06031714();
void f_0603177c(uint32_t, uint32_t slot);
void f_06031bc4();

// The pictures of the name entry and best-times screens: the disc load list when the screens take
// their data from disc, else the block list decompressed; the source base of the cell maps.
uint32_t load_entry_screen_pictures(uint32_t load_list, uint32_t block_list);
// The cell maps of the name entry and best-times screens from the pictures at base (course title
// by course in game_mode 2); the go-on prompt with last_base.
void draw_entry_screen_maps(uint32_t base, uint32_t last_base);
void f_06031c88();  // best-times screen set-up
void f_06031e40();  // the best-times screen loop: rows, scroll in, choice, long-list scroll, fade out

}  // namespace kelvarn::game
