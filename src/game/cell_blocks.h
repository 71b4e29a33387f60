#pragma once
// The game's cell-block writers: a rectangle of name-table cells (16 or 32 bits each) written row
// by row, each cell taken from a byte or word map or counted up from a start number.

#include <cstdint>

namespace kelvarn::game {

enum class CellValue : uint8_t {
  signed_word,  // base + the source word, sign-extended; the source advances 2 a cell
  byte,         // base + the source byte; the source advances 1 a cell
  double_byte,  // base + 2 x the source byte
  number,       // base + start + 2 x the cell's index in the block (row r starts at 2 x w x r)
};

struct CellBlock {
  CellValue value;
  uint32_t cell_bytes;  // 2 or 4; a 16-bit cell takes the low half of its value
  uint32_t pitch;       // bytes from one row's start to the next
};

// Writes h rows of w cells from destination; source is the map's address or the start number.
// Returns the last cell's 32-bit value. The guest loops count down after their bodies, so a
// width or height of 0 stops the run with a fatal error naming the routine.
uint32_t write_cells(uint32_t routine, CellBlock block, uint32_t source, uint32_t destination, uint32_t w,
                     uint32_t h, uint32_t base);

}  // namespace kelvarn::game
