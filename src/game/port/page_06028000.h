#pragma once
// page_06028000: routines at 0x06028000-0x06028fff.
#include <cstdint>

namespace kelvarn::game {

// ----- the car-setting screen -----
void f_0602806c();  // its ColourCycle record
void f_0602808e();  // the colour work of a frame
void f_060280e6();  // the previous and current entry texts of the stage
void f_06028460();  // the new-setup texts
void f_060284a8();  // the slot list's texts
void f_060284ca();  // the previous and current value of the row

}  // namespace kelvarn::game
