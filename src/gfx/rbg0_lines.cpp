/*
 * Decodes a rotation parameter table from big-endian video RAM into signed fixed-point values,
 * evaluates the rotation for each display line in 64-bit integers and stores the results as
 * 16-byte little-endian records. ParameterTable extracts the fields, rbg0_line_tables does the
 * arithmetic, and rbg0_line reads one record back. No state is kept here, so the caller's table
 * must be filled before a record is read.
 */
#include "gfx/rbg0_lines.h"

#include "machine/guest_math.h"

namespace kelvarn::gfx {
namespace {

using orv::load_be16;
using orv::load_be32;

// Bits hi..lo of v, sign-extended from bit hi.
int64_t signed_bits(uint32_t v, int hi, int lo) {
  const int width = hi - lo + 1;
  const uint64_t field = (uint64_t(v) >> lo) & ((uint64_t(1) << width) - 1);
  const uint64_t sign = uint64_t(1) << (width - 1);
  // Flipping the sign bit and subtracting it extends the sign: bits 18..6 all set give 0x1FFF,
  // then 0xFFF - 0x1000 = -1.
  return int64_t(field ^ sign) - int64_t(sign);
}

struct ParameterTable {
  const uint8_t* vram;
  uint32_t base;
  // The mask wraps the address within 512 KB and aligns it to 4 bytes.
  uint32_t word(uint32_t offset) const { return load_be32(vram + ((base + offset) & 0x7FFFC)); }
  uint32_t half(uint32_t offset) const { return load_be16(vram + ((base + offset) & 0x7FFFE)); }
  int64_t start(uint32_t offset) const { return signed_bits(word(offset), 28, 6); }
  int64_t delta(uint32_t offset) const { return signed_bits(word(offset), 18, 6); }
  int64_t matrix(uint32_t offset) const { return signed_bits(word(offset), 19, 6); }
  // Whole numbers, scaled by 1024 to match the 10 fraction bits of the start, delta, matrix and
  // shift fields.
  int64_t point(uint32_t offset) const { return signed_bits(half(offset), 13, 0) * 1024; }
  int64_t shift(uint32_t offset) const { return signed_bits(word(offset), 29, 6); }
  int64_t scale(uint32_t offset) const { return signed_bits(word(offset), 23, 0); }
};

void store_le32(uint8_t* p, int64_t v) {
  const uint32_t u = uint32_t(uint64_t(v));
  p[0] = uint8_t(u);
  p[1] = uint8_t(u >> 8);
  p[2] = uint8_t(u >> 16);
  p[3] = uint8_t(u >> 24);
}

int32_t load_le32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

}  // namespace

void rbg0_line_tables(const uint8_t* kex2_regs, const uint8_t* kex2_vram, uint8_t* table, bool table_b) {
  const uint32_t address = ((uint32_t(kex2_regs[0xBD] & 7) << 16 | (load_be16(kex2_regs + 0xBE) & 0xFFFE)) * 2);
  // Bit 7 of the byte address selects the table, so B lies 128 bytes after A.
  const ParameterTable t{kex2_vram, table_b ? (address | 0x80) : (address & ~0x80u)};
  const int64_t xst = t.start(0x00), yst = t.start(0x04), zst = t.start(0x08);
  const int64_t dxst = t.delta(0x0C), dyst = t.delta(0x10);
  const int64_t dx = t.delta(0x14), dy = t.delta(0x18);
  const int64_t a = t.matrix(0x1C), b = t.matrix(0x20), c = t.matrix(0x24);
  const int64_t d = t.matrix(0x28), e = t.matrix(0x2C), f = t.matrix(0x30);
  const int64_t px = t.point(0x34), py = t.point(0x36), pz = t.point(0x38);
  const int64_t cx = t.point(0x3C), cy = t.point(0x3E), cz = t.point(0x40);
  const int64_t mx = t.shift(0x44), my = t.shift(0x48);
  const int64_t kx = t.scale(0x4C), ky = t.scale(0x50);

  // The first shift brings the product back to 10 fraction bits; kx has 16, so the second leaves
  // 16. With a = dx = 1024, b = 0 and kx = 65536, the step is 65536, or 1.0.
  const int64_t x_step = (kx * ((a * dx + b * dy) >> 10)) >> 10;
  const int64_t y_step = (ky * ((d * dx + e * dy) >> 10)) >> 10;
  // This part is not scaled by kx: the shift takes 20 fraction bits to 16, and 64 lifts mx and cx
  // from 10 to 16.
  const int64_t x_base = ((a * (px - cx) + b * (py - cy) + c * (pz - cz)) >> 4) + 64 * mx + 64 * cx;
  const int64_t y_base = ((d * (px - cx) + e * (py - cy) + f * (pz - cz)) >> 4) + 64 * my + 64 * cy;
  for (uint32_t n = 0; n < kRbg0LineRecords; ++n) {
    const int64_t xs = xst - px + int64_t(n) * dxst;
    const int64_t ys = yst - py + int64_t(n) * dyst;
    const int64_t zs = zst - pz;
    uint8_t* record = table + n * 16;
    store_le32(record + 0, x_base + ((kx * ((a * xs + b * ys + c * zs) >> 10)) >> 10));
    store_le32(record + 4, y_base + ((ky * ((d * xs + e * ys + f * zs) >> 10)) >> 10));
    store_le32(record + 8, x_step);
    store_le32(record + 12, y_step);
  }
}

Rbg0Line rbg0_line(const uint8_t* table, uint32_t n) {
  const uint8_t* r = table + n * 16;
  return {load_le32(r), load_le32(r + 4), load_le32(r + 8), load_le32(r + 12)};
}

}  // namespace kelvarn::gfx
