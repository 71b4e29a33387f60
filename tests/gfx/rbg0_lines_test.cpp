/*
 * Checks the per-line records derived from a rotation parameter table in video RAM: start position
 * and per-dot step, 16 fraction bits each. A fixture writes the table address into a register
 * block and big-endian parameters into its own RAM, then runs the table builder and decodes its
 * records. The tests go from an identity table, through the choice between tables A and B, to a
 * table with a value in each field used, whose expected results are recomputed beside it in 64-bit
 * integers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gfx/rbg0_lines.h"
#include "machine/guest_math.h"

namespace kelvarn::gfx {
namespace {

// A register block pointing the rotation parameter table at `address` (a byte address in video RAM)
// and a video RAM holding the parameter words given by offset.
struct Rbg0Fixture {
  std::vector<uint8_t> regs = std::vector<uint8_t>(0x120, 0);
  std::vector<uint8_t> vram = std::vector<uint8_t>(0x80000, 0);
  uint32_t table = 0;

  // The registers hold the address in 16-bit words, split over a high byte and a big-endian half:
  // 0x4C000 becomes 0x26000, stored as 2 and 0x6000.
  explicit Rbg0Fixture(uint32_t address) : table(address) {
    const uint32_t word_address = address / 2;
    regs[0xBD] = uint8_t(word_address >> 16);
    orv::store_be16(&regs[0xBE], word_address & 0xFFFF);
  }
  // The mask aligns the write and wraps it within the 512 KB of RAM.
  void word(uint32_t offset, uint32_t v) { orv::store_be32(&vram[(table + offset) & 0x7FFFC], v); }
  void half(uint32_t offset, uint32_t v) { orv::store_be16(&vram[(table + offset) & 0x7FFFE], v); }
  std::vector<Rbg0Line> lines(bool table_b) const {
    // The 0xEE filling makes a record the builder leaves unwritten differ from the expected
    // values.
    std::vector<uint8_t> bytes(kRbg0TableBytes, 0xEE);
    rbg0_line_tables(regs.data(), vram.data(), bytes.data(), table_b);
    std::vector<Rbg0Line> out;
    for (uint32_t n = 0; n < kRbg0LineRecords; ++n) out.push_back(rbg0_line(bytes.data(), n));
    return out;
  }
};

// 0x00010000 is 1.0 here: both diagonal matrix terms, the line and dot increments and both scale
// factors are one, and the rest stays zero.
void identity(Rbg0Fixture& f) {
  for (uint32_t offset : {0x1Cu, 0x2Cu, 0x14u, 0x10u, 0x4Cu, 0x50u}) f.word(offset, 0x00010000);
}

TEST(Rbg0LineTables, IdentityTableWalksOneDotPerDotAndOneLinePerLine) {
  Rbg0Fixture f(0x20000);
  identity(f);
  const auto lines = f.lines(false);
  for (uint32_t n = 0; n < kRbg0LineRecords; ++n) {
    ASSERT_EQ(lines[n], (Rbg0Line{0, int32_t(n * 65536), 65536, 0})) << n;
  }
}

TEST(Rbg0LineTables, TableBIsBit7OfTheAddress) {
  // Table A at 0x20000 is the identity; table B at 0x20080 scales X by 2.
  Rbg0Fixture f(0x20000);
  identity(f);
  // The second fixture serves to write at 0x20080; its RAM starts as a copy of the first and is
  // copied back, so both hold both tables.
  Rbg0Fixture b(0x20080);
  b.vram = f.vram;
  b.word(0x1C, 0x00020000);
  b.word(0x2C, 0x00010000);
  b.word(0x14, 0x00010000);
  b.word(0x10, 0x00010000);
  b.word(0x4C, 0x00010000);
  b.word(0x50, 0x00010000);
  f.vram = b.vram;
  EXPECT_EQ(f.lines(false)[3], (Rbg0Line{0, 3 * 65536, 65536, 0}));
  EXPECT_EQ(f.lines(true)[3], (Rbg0Line{0, 3 * 65536, 2 * 65536, 0}));
  // An address with bit 7 already set reads table A with it cleared, table B as it is.
  b.regs = f.regs;
  // Only the low half needs writing, as both addresses share the high byte 1.
  orv::store_be16(&b.regs[0xBE], (0x20080 / 2) & 0xFFFF);
  EXPECT_EQ(b.lines(false), f.lines(false));
  EXPECT_EQ(b.lines(true), f.lines(true));
}

// Positions and matrix terms carry 10 fraction bits, the scale factors kx and ky 16. Negative
// values are cut to their field's width, so the sign must be extended from the field's own top
// bit.
TEST(Rbg0LineTables, EveryTermOfTheRotationMaths) {
  // Fields in their own units, placed in the words' bit ranges.
  constexpr int64_t xst = 2048, yst = -1024, zst = 512, dxst = 3, dyst = 1024, dx = 1024, dy = -256;
  constexpr int64_t a = 1024, b = 256, c = -128, d = -512, e = 1024, f = 64;
  constexpr int64_t px = 3 * 1024, py = -2 * 1024, pz = 1 * 1024, cx = 1 * 1024, cy = 2 * 1024, cz = -1 * 1024;
  constexpr int64_t mx = -5, my = 7, kx = 0x8000, ky = -0x20000;
  Rbg0Fixture t(0x4C000);
  auto field = [](int64_t v, int lo) { return uint32_t(uint64_t(v) << lo); };
  t.word(0x00, field(xst, 6) & 0x1FFFFFC0);
  t.word(0x04, (field(yst, 6) & 0x1FFFFFC0) | 0xE000003F);  // bits outside the field are ignored
  t.word(0x08, field(zst, 6));
  t.word(0x0C, field(dxst, 6));
  t.word(0x10, field(dyst, 6));
  t.word(0x14, field(dx, 6));
  t.word(0x18, field(dy, 6) & 0x7FFC0);
  t.word(0x1C, field(a, 6));
  t.word(0x20, field(b, 6));
  t.word(0x24, field(c, 6) & 0xFFFC0);
  t.word(0x28, field(d, 6) & 0xFFFC0);
  t.word(0x2C, field(e, 6));
  t.word(0x30, field(f, 6));
  t.half(0x34, 3);
  // Both 0xFFFE here and 0x3FFF below must read as negative (-2 and -1): the sign is bit 13 and
  // the two bits above it don't count.
  t.half(0x36, 0x3FFE | 0xC000);
  t.half(0x38, 1);
  t.half(0x3C, 1);
  t.half(0x3E, 2);
  t.half(0x40, 0x3FFF);
  t.word(0x44, field(mx, 6) & 0x3FFFFFC0);
  t.word(0x48, field(my, 6));
  t.word(0x4C, uint32_t(kx));
  t.word(0x50, uint32_t(ky) & 0xFFFFFF);

  constexpr int64_t x_step = (kx * ((a * dx + b * dy) >> 10)) >> 10;
  constexpr int64_t y_step = (ky * ((d * dx + e * dy) >> 10)) >> 10;
  // The products have 20 fraction bits, so >> 4 leaves 16; the factor 64 lifts the 10-bit mx and
  // cx to match.
  constexpr int64_t x_base = ((a * (px - cx) + b * (py - cy) + c * (pz - cz)) >> 4) + 64 * mx + 64 * cx;
  constexpr int64_t y_base = ((d * (px - cx) + e * (py - cy) + f * (pz - cz)) >> 4) + 64 * my + 64 * cy;
  static_assert(x_step == 30720 && y_step == 98304 && x_base == 114368 && y_base == -187968);
  const auto lines = t.lines(false);
  for (int64_t n : {0, 1, 200, 255}) {
    const int64_t xs = xst - px + n * dxst, ys = yst - py + n * dyst, zs = zst - pz;
    const int64_t x_start = x_base + ((kx * ((a * xs + b * ys + c * zs) >> 10)) >> 10);
    const int64_t y_start = y_base + ((ky * ((d * xs + e * ys + f * zs) >> 10)) >> 10);
    EXPECT_EQ(lines[n], (Rbg0Line{int32_t(x_start), int32_t(y_start), int32_t(x_step), int32_t(y_step)})) << n;
  }
  EXPECT_EQ(lines[0].x_start, 114368 + ((0x8000 * ((1024 * -1024 + 256 * 1024 + -128 * -512) >> 10)) >> 10));
}

}  // namespace
}  // namespace kelvarn::gfx
