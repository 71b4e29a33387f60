#pragma once
// page_06033000: routines at 0x06033000-0x06033fff: the options screen's states, line scroll,
// sound test and page drawings.
#include <cstdint>

namespace kelvarn::game {

// ----- the options screen's states, run once a frame (the pages given the menus' pad word) -----
void f_06033110();              // 0: the first page drawn, its slide in started
void f_0603312c(uint32_t pad);  // 1: the first page
void f_060332ec(uint32_t pad);  // 2: the second page
void f_060334aa(uint32_t pad);  // 3: leaving: the fade out, then the save
void f_060334f8();              // 4: the page slides out
void f_060335da();              // 5: the next page slides in
void f_060336e4(uint32_t pad);  // 6: the pad page
void f_0603379a();              // 7: the pad page slides in
void f_060337da();              // 8: the pad page slides out
void f_06033894();              // 9: the pad page fades in
void f_060338c4();              // 10: the pad page fades out

// The sliding page's line scroll: its rows from the offset on, the offset growing by the step.
void f_06033614(uint32_t step, uint32_t offset);
// The pad page's 21 line-scroll words from 0x25E7FE6C down := value << 16.
void f_0603382a(uint32_t value);
void f_06033970();  // the screen's pictures, colours and registers

// The second page's sound test rows: the song, the sound and the sound setting.
void f_06033a60();
void f_06033b52();
void f_06033c5e();

// A placement of the screen's tables written as 16-bit or 32-bit cells with a cell base.
void place_options_cells16(uint32_t placement, uint32_t base);
void place_options_cells32(uint32_t placement, uint32_t base);

void f_06033e7c();  // the row marks of the current row
void f_06033ecc();  // draws the first page
void f_06033f4c();  // draws the second page

}  // namespace kelvarn::game
