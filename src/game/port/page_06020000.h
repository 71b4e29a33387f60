#pragma once
// page_06020000: routines at 0x06020000-0x06020fff: the car select and the course select's
// set-up, loop and first states.
#include <cstdint>

#include "game/guest_entry.h"

namespace kelvarn::game {

// ----- car select -----
void f_06020010();  // set-up
void f_0602015c();  // loop
void f_060202c8();  // state: opening fade
void f_06020308();  // the hidden combination
void f_06020336();  // state: choosing
void f_0602051c();  // confirm: the blink of the item
// The item moved by a step (f_0602064c) or set (f_060206bc), clamped, and its handler called.
void f_0602064c(int32_t step);
void f_060206bc(int32_t item);
// Item handlers of items -1, 0, 1, 2, 3, 4.
void f_06020720();
void f_06020804();
void f_060208e8();
void f_060209d0();
void f_06020ab8();
void f_06020ba0();
// The common body of the item handlers: the choice words, the other items' frames cleared and
// the item's frame drawn from its list.
struct CarItem {
  int32_t item;
  uint8_t car, transmission, view0_kind, view3_kind;
  uint32_t cleared[3];
  uint32_t list;
};
void select_car_item(const CarItem& choice);
void f_06020c88();  // the cursor block
void f_06020cb6();  // the item kept for the title choice
void f_06020d04();  // the item kept for the title choice, stored

// ----- course select -----
uint32_t f_06020d34();   // set-up
GuestWord f_06020ea4();  // loop: the next mode
uint32_t f_06020f68();   // state: opening fade
GuestWord f_06020fa8();  // state: choosing

// The cell offset of the select screens' pictures: 0xFDE40200 when they come from disc files.
uint32_t select_cell_offset();

}  // namespace kelvarn::game
