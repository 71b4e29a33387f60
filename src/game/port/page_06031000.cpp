// page_06031000.cpp: routines at 0x06031000-0x06031fff.
#include "game/port/page_06031000.h"

#include "machine/machine.h"

namespace kelvarn::game {
namespace {

struct GlyphCells {
  uint32_t cell_bytes, top, bottom;  // bottom: the first cell of the row below
};
constexpr GlyphCells kNarrow = {2, 270, 378};
constexpr GlyphCells kWide = {4, 0x00400938, 0x004009A4};

uint32_t write_letter(const GlyphCells& g, uint32_t cells, uint32_t letter) {
  if (letter == 0) return cells;
  orv::Machine& m = orv::Machine::instance();
  const uint32_t row = 64 * g.cell_bytes;
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t top = 4 * letter + g.top + 2 * i, bottom = 4 * letter + g.bottom + 2 * i;
    if (g.cell_bytes == 2) {
      m.write16(cells + 2 * i, top);
      m.write16(cells + row + 2 * i, bottom);
    } else {
      m.write32(cells + 4 * i, top);
      m.write32(cells + row + 4 * i, bottom);
    }
  }
  return cells + 2 * g.cell_bytes;
}

uint32_t write_letters(const GlyphCells& g, uint32_t cells, uint32_t info) {
  for (uint32_t shift : {16u, 8u, 0u}) cells = write_letter(g, cells, (info >> shift) & 0xFF);
  return cells;
}

}  // namespace

uint32_t f_0603120c(uint32_t cells, uint32_t info) { return write_letters(kNarrow, cells, info); }
uint32_t f_06031230(uint32_t cells, uint32_t letter) { return write_letter(kNarrow, cells, letter); }
void f_060313e4(uint32_t cells, uint32_t info) { write_letters(kWide, cells, info); }
void f_06031408(uint32_t cells, uint32_t letter) { write_letter(kWide, cells, letter); }

}  // namespace kelvarn::game
