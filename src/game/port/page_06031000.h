#pragma once
// page_06031000: routines at 0x06031000-0x06031fff: the best-times screen's name letters.
#include <cstdint>

namespace kelvarn::game {

// Name letters as 2 x 2 glyphs of 16-bit cells; a letter 0 writes nothing and takes no place.
// The three letters of an info word (bytes 2, 1, 0), or one; the next cell address.
uint32_t f_0603120c(uint32_t cells, uint32_t info);
uint32_t f_06031230(uint32_t cells, uint32_t letter);
// The same in 32-bit cells, 8 bytes a written letter.
void f_060313e4(uint32_t cells, uint32_t info);
void f_06031408(uint32_t cells, uint32_t letter);

}  // namespace kelvarn::game
