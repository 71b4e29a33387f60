/*
 * Checks the helpers that reproduce 32-bit guest register arithmetic on the host: big-endian loads
 * and stores, sign extension, wrapping sums and products, shifts and the high parts of 64-bit
 * products. Each is a pure function tried at the edges of its range.
 */
#include "machine/guest_math.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kelvarn::orv {
namespace {

TEST(GuestMathTest, BigEndianBytes) {
  uint8_t b[4] = {};
  store_be32(b, 0x80FF0102);
  EXPECT_EQ(b[0], 0x80);
  EXPECT_EQ(b[3], 0x02);
  EXPECT_EQ(load_be32(b), 0x80FF0102u);
  EXPECT_EQ(load_be16(b + 1), 0xFF01u);
  store_be16(b, 0x12345);  // the low 16 bits only
  EXPECT_EQ(load_be16(b), 0x2345u);
}

// Only the low 8 or 16 bits count: 0x7FFF has the low byte 0xFF, so it gives -1 as a byte but
// 32767 as a word.
TEST(GuestMathTest, SignExtension) {
  struct Case {
    uint32_t v;
    int32_t s8, s16;
  };
  const Case cases[] = {
      {0x00000000, 0, 0},         {0x0000007F, 127, 127},     {0x00000080, -128, 128},
      {0x00007FFF, -1, 32767},    {0x00008000, 0, -32768},    {0xFFFFFFFF, -1, -1},
      {0x12345678, 0x78, 0x5678},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sext8(c.v), c.s8) << std::hex << c.v;
    EXPECT_EQ(sext16(c.v), c.s16) << std::hex << c.v;
  }
}

TEST(GuestMathTest, RegisterArithmeticWraps) {
  EXPECT_EQ(add32(0x7FFFFFFF, 1), 0x80000000u);
  EXPECT_EQ(add32(0xFFFFFFFF, 2), 1u);
  EXPECT_EQ(sub32(0, 1), 0xFFFFFFFFu);
  EXPECT_EQ(neg32(0x80000000), 0x80000000u);
  EXPECT_EQ(neg32(1), 0xFFFFFFFFu);
  EXPECT_EQ(mul32(0xFFFFFFFF, 0xFFFFFFFF), 1u);
  EXPECT_EQ(mul32(0x10000, 0x10000), 0u);
}

// Counts of 32 or more are undefined for the plain C++ operators, so the helpers must define them:
// logical shifts give 0, the arithmetic one fills with the sign.
TEST(GuestMathTest, ShiftsByAnyCount) {
  EXPECT_EQ(shl32(0x80000001, 1), 2u);
  EXPECT_EQ(shl32(1, 31), 0x80000000u);
  EXPECT_EQ(shl32(1, 32), 0u);
  EXPECT_EQ(shr32(0x80000000, 31), 1u);
  EXPECT_EQ(shr32(0x80000000, 40), 0u);
  EXPECT_EQ(sar32(0x80000000, 4), 0xF8000000u);
  EXPECT_EQ(sar32(0x80000000, 32), 0xFFFFFFFFu);
  EXPECT_EQ(sar32(0x7FFFFFFF, 99), 0u);
}

TEST(GuestMathTest, WideProducts) {
  EXPECT_EQ(fx_mul(0x10000, 0x10000), 0x10000);       // 1.0 * 1.0
  EXPECT_EQ(fx_mul(-0x8000, 0x10000), -0x8000);       // -0.5 * 1.0
  EXPECT_EQ(fx_mul(-1, 1), -1);                        // rounds towards minus infinity
  EXPECT_EQ(fx_mul(INT32_MIN, INT32_MIN), 0);          // 2^62 >> 16 = 2^46: low 32 bits are 0
  EXPECT_EQ(fx_mul(0x7FFFFFFF, 0x7FFFFFFF), int32_t(0xFFFF0000));
  EXPECT_EQ(dmuls_hi(INT32_MIN, INT32_MIN), 0x40000000);
  EXPECT_EQ(dmuls_hi(-1, 1), -1);
  EXPECT_EQ(dmuls_hi(0x10000, 0x10000), 1);
  // A radian value to turn units: the high half of the product with 0x28BE60DB.
  EXPECT_EQ(dmuls_hi(411775, 0x28BE60DB), 0x10000);
}

}  // namespace
}  // namespace kelvarn::orv
