#pragma once
// page_0602e000: routines at 0x0602e000-0x0602efff: the line-scroll message slides, the insertion
// of a time into a best-time list and the merged views of several lists.
#include <cstdint>

namespace kelvarn::game {

// ----- the records menu -----
void f_0602e11c(uint32_t pad);  // row 7
void f_0602e1f8();              // the table view built when requested, then the panels stepped
void f_0602e49c();              // one step of the table panels
void f_0602e53c(uint32_t step, uint32_t offset);  // the five panel rows of both line-scroll tables
void f_0602e754();              // the category grid

void f_0602e5f0();  // reset: state and counter 0, line scroll on, the first 32 lines cleared
void f_0602e638();  // the current state's step routine
// Step routines, called with the line-scroll address and the counter's address.
void f_0602e688(uint32_t table, uint32_t counter);
void f_0602e68e(uint32_t table, uint32_t counter);
void f_0602e6a8(uint32_t table, uint32_t counter);
void f_0602e6b0(uint32_t table, uint32_t counter);
void f_0602e6c8(uint32_t table, uint32_t counter);
void f_0602e6e8(uint32_t table, uint32_t counter);
void f_0602e6f6(uint32_t table, uint32_t counter);
void f_0602e702();  // line scroll off
// One slide step of n line pairs toward 256 x b: b x 256 while moving, 0 once at the limit.
uint32_t f_0602e70c(uint32_t entry, uint32_t limit, uint32_t pairs);

// Inserts the time at time_address into a list of count entries, the result written to the view
// (0x060A8CF0 + 5 x slot, slot 0 race or 8 lap): entries ahead << 16 | 0 inserted, 1 not.
uint32_t f_0602e8ea(uint32_t time_address, uint32_t list, uint32_t count, uint32_t slot);
void f_0602e8ac(uint32_t pair);  // two 16-entry lists (addresses at pair, pair + 4) into the view
// Five entries and the best lap from the 6-entry lists of the slot's three cars (slot + 16 x car).
void f_0602e968(uint32_t slot, uint32_t destination);
// The same from two 6-entry lists given by the addresses of their pointers.
void f_0602ea0e(uint32_t first, uint32_t second, uint32_t destination);
void f_0602ea62(uint32_t slot, uint32_t offset);  // view of slots a and a + d across the cars
void f_0602ea84(uint32_t slot);                   // view of one car's four lists
void f_0602eaac(uint32_t slot);                   // view of a course over cars, setups and transmissions
// Records-menu tables: kind 0-5 (the list at a pointer slot + offset, or the view); a kind
// outside them reaches the game's own case through its table.
void f_0602eb34(uint32_t kind, uint32_t offset);
// n rows of a list from the table's first row, equal times sharing a place; the address after them.
uint32_t f_0602ec3c(uint32_t list, uint32_t rows);
// One records-menu row: place (negative: none), time, letters and marks; flag above 0 for 32-bit
// cells, sign negative for the plain palette. The next entry.
uint32_t f_0602ec90(uint32_t entry, uint32_t cells, uint32_t place, uint32_t flag, uint32_t sign);
// The place of row i (0-based) of a table: 1 for the first row, the previous row's place for a
// time equal to the previous one, else its row number.
uint32_t table_place(uint32_t entry, uint32_t row, uint32_t previous_place);
// The three name letters of an info word (bytes 2, 1, 0) in a records row; the advanced cell address.
uint32_t f_0602ee68(uint32_t cells, uint32_t info, uint32_t flag, uint32_t sign);
// Rows of count cells of consecutive values (step 2): 16-bit cells 128 bytes a row, or 32-bit
// cells 256 bytes a row (the result 256).
void f_0602ef2e(uint32_t value, uint32_t cells, uint32_t count, uint32_t rows);
uint32_t f_0602ef4a(uint32_t value, uint32_t cells, uint32_t count, uint32_t rows);
// One colour-cycle step of a ColourCycle record: the phase's pair of palettes blended into the target.
void f_0602ef68(uint32_t record);

}  // namespace kelvarn::game
