/*
 * Fills a rectangle of guest memory cell by cell, computing each value from a map or a running
 * number and storing it as 16 or 32 bits.
 */
#include "game/cell_blocks.h"

#include "game/port_stop.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

uint32_t cell_value(orv::Machine& m, CellValue kind, uint32_t source, uint32_t index, uint32_t base) {
  switch (kind) {
    case CellValue::signed_word: return base + uint32_t(orv::sext16(m.read16(source + 2 * index)));
    case CellValue::byte: return base + m.read8(source + index);
    case CellValue::double_byte: return base + 2 * m.read8(source + index);
    case CellValue::number: break;
  }
  // Here source is a number, not an address: base 0, source 0x100 and index 3 give 0x106.
  return base + source + 2 * index;
}

}  // namespace

uint32_t write_cells(uint32_t routine, CellBlock block, uint32_t source, uint32_t destination, uint32_t w,
                     uint32_t h, uint32_t base) {
  // deviation: a width or height of 0 would make the guest loop run 2^32 times; stop instead.
  if (w == 0 || h == 0) raise_port_fatal(routine, "cell block of width or height 0 (the SH-2 loop would not end)");
  orv::Machine& m = orv::Machine::instance();
  uint32_t value = 0;
  uint32_t index = 0;
  for (uint32_t row = 0; row < h; ++row, destination += block.pitch) {
    // The index runs on across rows while destination moves by pitch, so the map is packed: with w
    // 3, row 1 starts at source element 3.
    for (uint32_t cell = 0; cell < w; ++cell, ++index) {
      value = cell_value(m, block.value, source, index, base);
      const uint32_t at = destination + block.cell_bytes * cell;
      if (block.cell_bytes == 2) m.write16(at, value);
      else m.write32(at, value);
    }
  }
  return value;
}

}  // namespace kelvarn::game
