#pragma once
// The rotating background plane's per-line start points and per-dot steps, worked out on the CPU
// once per field from the rotation parameter table in KEX2 video RAM, as the console's rotation
// unit does at the start of every line.
#include <cstdint>

namespace kelvarn::gfx {

constexpr uint32_t kRbg0LineRecords = 256;
constexpr uint32_t kRbg0TableBytes = kRbg0LineRecords * 16;

// One line's record: 16.16 fixed-point plane position of dot 0 and its step per dot.
struct Rbg0Line {
  int32_t x_start = 0, y_start = 0, x_step = 0, y_step = 0;
  bool operator==(const Rbg0Line&) const = default;
};

// Fills `table` (kRbg0TableBytes) with 256 records of four little-endian int32 values
// {X start, Y start, X step, Y step}, record n for display line n, from parameter table A or B.
void rbg0_line_tables(const uint8_t* kex2_regs, const uint8_t* kex2_vram, uint8_t* table, bool table_b);

// Record n of a table made by rbg0_line_tables.
Rbg0Line rbg0_line(const uint8_t* table, uint32_t n);

}  // namespace kelvarn::gfx
