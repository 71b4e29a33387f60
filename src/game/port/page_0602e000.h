#pragma once
// page_0602e000: routines at 0x0602e000-0x0602efff: the line-scroll message slides.
#include <cstdint>

namespace kelvarn::game {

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

}  // namespace kelvarn::game
