// The car code's fixed-point helpers: vectors, lengths, angles, pair builders, matrix rotations
// and transforms, read back from guest memory.
#include <gtest/gtest.h>

#include <cmath>

#include "game/call_guest.h"
#include "game/port/page_0600b000.h"
#include "game/port/page_0600c000.h"
#include "game/port_registry.h"
#include "game/car_bench_fixture.h"
#include "support/maths_reference.h"
#include "support/mini_course.h"

namespace kelvarn::game {
namespace {

using test::fx;

// Scratch areas in guest memory: 16 bytes for each vector of three words, and four words at kPair
// for two sine and cosine pairs.
constexpr uint32_t kA = 0x06080000, kB = 0x06080010, kOut = 0x06080020, kPair = 0x06080040;
constexpr uint32_t kMatrix = 0x06080100;

class CarMathsTest : public CarBenchTest {
 protected:
  // Lays the matrix out as the routines read it: 16 bytes a row, three rotation words and then the
  // row's translation.
  void put_matrix(const std::array<std::array<int32_t, 4>, 3>& rows) {
    for (uint32_t i = 0; i < 3; ++i)
      for (uint32_t j = 0; j < 4; ++j) m.write32(kMatrix + 16 * i + 4 * j, uint32_t(rows[i][j]));
  }
  void put_identity() { put_matrix({{{0x10000, 0, 0, 0}, {0, 0x10000, 0, 0}, {0, 0, 0x10000, 0}}}); }
  std::array<uint32_t, 4> pair_at(uint32_t at) {
    return {m.read32(at), m.read32(at + 4), m.read32(at + 8), m.read32(at + 12)};
  }
};

// Angles are 16.16 radians, with pi as 205887 and a whole turn as 411774. Both ends of the range
// wrap, so pi and -pi change places. At most one turn is added or taken off, which leaves the two
// extreme inputs still far outside the range.
TEST_F(CarMathsTest, ScalarEdgeCases) {
  struct Case {
    const char* name;
    uint32_t (*fn)(uint32_t);
    uint32_t in, out;
  };
  const Case cases[] = {
      {"wrap at pi", f_0600bf58, 205887, uint32_t(205887 - 411774)},
      {"below pi unchanged", f_0600bf58, 205886, 205886},
      {"wrap at -pi", f_0600bf58, uint32_t(-205887), 205887},
      {"above -pi unchanged", f_0600bf58, uint32_t(-205886), uint32_t(-205886)},
      {"wrap of the largest angle", f_0600bf58, 0x7FFFFFFF, 0x7FFFFFFFu - 411774},
      {"wrap of the smallest angle", f_0600bf58, 0x80000000, 0x80000000u + 411774},
      {"asin of 1.0", f_0600bf78, 0x10000, 0x1921F},
      {"asin of -1.0", f_0600bf78, 0xFFFF0000, 0xFFFE6DE1},
      {"asin beyond 1.0", f_0600bf78, 0x10001, 0},
      {"asin beyond -1.0", f_0600bf78, 0xFFFEFFFF, 0},
      {"asin of 0", f_0600bf78, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.fn(c.in), c.out) << c.name;
  // Inside the range the arcsine: 0.5 gives pi / 6, -0.5 its negation.
  EXPECT_NEAR(int32_t(f_0600bf78(0x8000)) / 65536.0, std::asin(0.5), 0.001);
  EXPECT_NEAR(int32_t(f_0600bf78(0xFFFF8000)) / 65536.0, -std::asin(0.5), 0.001);
  // Close to 1.0 the arcsine is steep: here one unit of input moves the result by about 45, hence
  // the doubled tolerance.
  EXPECT_NEAR(int32_t(f_0600bf78(0xFFF0)) / 65536.0, std::asin(0xFFF0 / 65536.0), 0.002);
}

TEST_F(CarMathsTest, WideSquareRootOnBothSidesOfItsSwitch) {
  EXPECT_EQ(wide_sqrt(0x7FFFFFFFFFFFull), uint32_t(test::ref_sqrt(0x7FFFFFFF)));
  // Above the switch the root is taken of the high word, which is 2^16 times coarser than the
  // middle bits used below it, so it is scaled by 256. The 127 puts the result mid-step: sqrt(0.5)
  // is about 46340, giving about 11863167 where the true root is about 11863283.
  EXPECT_EQ(wide_sqrt(0x800000000000ull), uint32_t(test::ref_sqrt(0x8000)) * 256 + 127);
  // Through a vector: 11863283^2 is just below the switch, 11863284^2 just above.
  for (uint32_t x : {11863283u, 11863284u}) {
    write_vec3(kA, {int32_t(x), 0, 0});
    const uint64_t s = uint64_t(x) * x;
    const uint32_t expected = s <= 0x7FFFFFFFFFFFull ? uint32_t(test::ref_sqrt(int32_t(s >> 16)))
                                                     : uint32_t(test::ref_sqrt(int32_t(s >> 32))) * 256 + 127;
    EXPECT_EQ(f_0600bcbc(kA), expected) << x;
    // Measured from the origin to -x, the distance has the same square as the vector's length, so
    // both routines must switch at the same point.
    write_vec3(kB, {-int32_t(x), 0, 0});
    write_vec3(kA, {0, 0, 0});
    EXPECT_EQ(f_0600bc7c(kA, kB), expected) << x;
  }
  // Three full-range components sum past 2^63: the root of the then negative high word is the
  // square root's 0xFFFF0000, scaled like any other.
  write_vec3(kA, {INT32_MIN, INT32_MIN, INT32_MIN});
  // Each square is 2^62, so the sum is 3 x 2^62 and its high word 3 << 30, or 0xC0000000.
  EXPECT_EQ(f_0600bcbc(kA), uint32_t(test::ref_sqrt(int32_t(uint64_t(3) << 30))) * 256 + 127);
  write_vec3(kA, {fx(1), fx(2), fx(3)});
  write_vec3(kB, {fx(4), fx(6), fx(3)});
  EXPECT_EQ(f_0600bc7c(kA, kB), uint32_t(fx(5)));
}

TEST_F(CarMathsTest, CrossProductInThePlane) {
  // The middle components, 99 and 77, must not affect the result, which is a.z x b.x - a.x x b.z.
  write_vec3(kA, {fx(1), 99, fx(2)});
  write_vec3(kB, {fx(3), 77, fx(4)});
  EXPECT_EQ(f_0600bc68(kA, kB), uint32_t(fx(2)));  // 2 x 3 - 1 x 4
  write_vec3(kA, {0, 0, 1});
  write_vec3(kB, {-1, 0, 0});
  EXPECT_EQ(f_0600bc68(kA, kB), 0xFFFFFFFFu);  // -1 >> 16 floors
  EXPECT_EQ(dot3_wide(kA, kB), 0u);
  // Two squares of 2^62 make 2^63, and 2 x 3 adds 6 in the lowest bits, which shows that the wide
  // product is not shifted down.
  write_vec3(kA, {INT32_MIN, INT32_MIN, 2});
  write_vec3(kB, {INT32_MIN, INT32_MIN, 3});
  EXPECT_EQ(dot3_wide(kA, kB), uint64_t(1) << 63 | 6);  // wraps at 64 bits
}

// Each result is two sine and cosine pairs: x and z over the horizontal length, then y and the
// horizontal length over the full length. For (3, 0, 4) that is 3 / 5 = 0x9999 and 4 / 5 = 0xCCCC,
// then 0 and 1.0. A zero divisor saturates by the sign of the dividend, with 0 counting as
// positive. A y of 1 is too short to measure, so its second pair saturates as well.
TEST_F(CarMathsTest, PairBuildersSaturateForVerticalAndZeroDirections) {
  struct Case {
    Vec3 d;
    std::array<uint32_t, 4> up, down;  // f_0600bd24, f_0600bde4
  };
  const Case cases[] = {
      {{0, fx(5), 0}, {0x7FFFFFFF, 0x7FFFFFFF, 0x10000, 0}, {0x80000001, 0x7FFFFFFF, 0xFFFF0000, 0}},
      {{0, 1, 0}, {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}, {0x80000001, 0x7FFFFFFF, 0x80000001, 0x7FFFFFFF}},
      {{0, -1, 0}, {0x7FFFFFFF, 0x7FFFFFFF, 0x80000000, 0x7FFFFFFF}, {0x80000001, 0x7FFFFFFF, 0x80000000, 0x7FFFFFFF}},
      {{fx(3), 0, fx(4)}, {0x9999, 0xCCCC, 0, 0x10000}, {0xFFFF6667, 0xCCCC, 0, 0x10000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d.y);
    write_vec3(kA, c.d);
    f_0600bd24(kA, kPair);
    EXPECT_EQ(pair_at(kPair), c.up);
    // The second builder negates sines after the division: 0x7FFFFFFF becomes 0x80000001, while
    // 0x80000000 negates to itself.
    f_0600bde4(kA, kPair);
    EXPECT_EQ(pair_at(kPair), c.down);
  }
}

// The two frame builders are checked as inverses: one turns the direction onto the z axis, the
// other turns a z vector of the same length back into the direction. The list covers the axes both
// ways, the verticals, where the horizontal length is 0, and slanted directions of mixed sign.
TEST_F(CarMathsTest, DirectionFramesRoundTrip) {
  const Vec3 directions[] = {{0, 0, fx(1)},        {fx(1), 0, 0},     {fx(-1), 0, 0},
                             {0, 0, fx(-1)},       {fx(0.7), 0, fx(0.7)}, {fx(-0.6), 0, fx(0.8)},
                             {fx(0.3), fx(0.4), fx(-0.5)}, {fx(-0.577), fx(0.577), fx(-0.577)},
                             {0, fx(1), 0},        {0, fx(-1), 0},    {fx(0.9), fx(0.1), fx(-0.05)}};
  const uint32_t saved_stack = m.port_stack_pointer;
  for (const Vec3& d : directions) {
    SCOPED_TRACE(testing::Message() << d.x << " " << d.y << " " << d.z);
    write_vec3(kA, d);
    // The directions are not exactly of unit length, so the measured length is what has to appear
    // on the z axis.
    const int32_t length = int32_t(f_0600bcbc(kA));
    put_identity();
    f_0600bd0c(kMatrix, kA);
    const Vec3 to_frame = f_0600c04c(kMatrix, kA);
    EXPECT_NEAR(to_frame.x, 0, 2);
    EXPECT_NEAR(to_frame.y, 0, 2);
    EXPECT_NEAR(to_frame.z, length, 2);
    // The builders turn the matrix they are given, so the inverse must start from the identity and
    // not from the first frame.
    put_identity();
    f_0600bcf0(kMatrix, kA);
    write_vec3(kB, {0, 0, length});
    const Vec3 back = f_0600c04c(kMatrix, kB);
    EXPECT_NEAR(back.x, d.x, 2);
    EXPECT_NEAR(back.y, d.y, 2);
    EXPECT_NEAR(back.z, d.z, 2);
    EXPECT_EQ(m.port_stack_pointer, saved_stack);
  }
}

TEST_F(CarMathsTest, ColumnRotationsTurnOnlyTheirColumns) {
  put_matrix({{{fx(1), fx(2), fx(3), 11}, {fx(4), fx(5), fx(6), 12}, {fx(7), fx(8), fx(9), 13}}});
  // A quarter turn each: sine 1.0, cosine 0.
  m.write32(kPair, 0x10000);
  m.write32(kPair + 4, 0);
  m.write32(kPair + 8, 0x10000);
  m.write32(kPair + 12, 0);
  // Sine and cosine of 1.0 and 0 turn the rotation into a swap of two columns with one sign
  // change, so the results are exact. The small fourth words, 11 to 13, show that the translation
  // is left alone.
  f_0600bea8(kMatrix, kPair);  // c0' = -c2, c2' = c0
  EXPECT_EQ(int32_t(m.read32(kMatrix)), fx(-3));
  EXPECT_EQ(int32_t(m.read32(kMatrix + 4)), fx(2));
  EXPECT_EQ(int32_t(m.read32(kMatrix + 8)), fx(1));
  EXPECT_EQ(m.read32(kMatrix + 12), 11u);
  // Works on the already turned matrix: row 1 went from 4, 5, 6 to -6, 5, 4, and now becomes -6,
  // -4, 5.
  f_0600bf00(kMatrix, kPair);  // c1' = -c2, c2' = c1
  EXPECT_EQ(int32_t(m.read32(kMatrix + 16)), fx(-6));
  EXPECT_EQ(int32_t(m.read32(kMatrix + 20)), fx(-4));
  EXPECT_EQ(int32_t(m.read32(kMatrix + 24)), fx(5));
  EXPECT_EQ(m.read32(kMatrix + 28), 12u);
}

TEST_F(CarMathsTest, TransformsAndFramePairs) {
  put_matrix({{{fx(1), fx(2), fx(3), fx(10)}, {fx(4), fx(5), fx(6), fx(-20)}, {fx(7), fx(8), fx(-9), 1}}});
  const Vec3 v{fx(1), fx(-1), fx(2)};
  // Row 0 gives 1 - 2 + 6 + 10 = 15, row 1 gives 4 - 5 + 12 - 20 = -9 and row 2 gives 7 - 8 - 18 =
  // -19. The last translation is a single raw unit, so it is lost if the translation is scaled or
  // rounded.
  const Vec3 expected{fx(15), fx(-9), fx(-19) + 1};
  const uint32_t saved_stack = m.port_stack_pointer;
  write_vec3(kA, v);
  EXPECT_EQ(f_0600c04c(kMatrix, kA), expected);
  EXPECT_EQ(f_0600c038(uint32_t(v.x), uint32_t(v.y), uint32_t(v.z), kMatrix), expected);
  // A single matrix row serves as a plane: three factors and an offset, here row 1.
  EXPECT_EQ(plane_dot(kMatrix + 16, kA), expected.y);
  write_vec3(kOut, {});
  EXPECT_EQ(f_0600bff0(kMatrix, kA, kOut), expected);
  EXPECT_EQ(read_vec3(kOut), expected);
  // Cleared so that the result of the previous call cannot pass for this one's.
  write_vec3(kOut, {});
  f_0600bfdc(uint32_t(v.x), uint32_t(v.y), uint32_t(v.z), kMatrix, kOut);
  EXPECT_EQ(read_vec3(kOut), expected);

  // The pair is the transform without its middle row: across from row 0, along from row 2.
  const FramePair pair{expected.x, expected.z};
  EXPECT_EQ(f_0600c0a0(kMatrix, kA), pair);
  EXPECT_EQ(f_0600c08c(uint32_t(v.x), uint32_t(v.y), uint32_t(v.z), kMatrix), pair);
  write_vec3(kOut, {7, 7, 7});
  f_0600c0e4(kMatrix, kA, kOut);
  EXPECT_EQ(read_vec3(kOut), (Vec3{pair.across, 7, pair.along}));  // row 1 is skipped
  write_vec3(kOut, {7, 7, 7});
  f_0600c0ce(uint32_t(v.x), uint32_t(v.y), uint32_t(v.z), kMatrix, kOut);
  EXPECT_EQ(read_vec3(kOut), (Vec3{pair.across, 7, pair.along}));
  EXPECT_EQ(m.port_stack_pointer, saved_stack);

  // Through the registry the point and pair routines give 0; the value routines their value.
  register_port_handlers(m);
  EXPECT_EQ(call_guest(0x0600c04c, kMatrix, kA), 0u);
  EXPECT_EQ(call_guest(0x0600c0a0, kMatrix, kA), 0u);
  write_vec3(kOut, {});
  // The return value is 0, but the point still has to arrive in guest memory.
  EXPECT_EQ(call_guest(0x0600bff0, kMatrix, kA, kOut), 0u);
  EXPECT_EQ(read_vec3(kOut), expected);
  EXPECT_EQ(call_guest(0x0600bf78, 0x10000), 0x1921Fu);
}

TEST_F(CarMathsTest, NormaliseGivesAUnitVector) {
  write_vec3(kA, {});
  f_0600c118(kA, kOut);
  // A zero vector has no direction, so the z axis stands in for it and nothing is divided by 0.
  EXPECT_EQ(read_vec3(kOut), (Vec3{0, 0, 0x10000}));
  write_vec3(kA, {fx(-3), 0, fx(4)});
  f_0600c118(kA, kOut);
  // -3 / 5 is -39321.6 in 16.16, which a flooring division would make -39322.
  EXPECT_EQ(read_vec3(kOut), (Vec3{-39321, 0, 52428}));  // truncated toward zero
  const uint32_t saved_stack = m.port_stack_pointer;
  EXPECT_EQ(normalise_on_stack(kA), (Vec3{-39321, 0, 52428}));
  EXPECT_EQ(m.port_stack_pointer, saved_stack);
  // A vector too short to measure has length 0.
  write_vec3(kA, {0, 1, 0});
  // The square of 1 is lost in the shift by 16, so this takes the same z axis fallback as the zero
  // vector.
  EXPECT_EQ(normalise_on_stack(kA), (Vec3{0, 0, 0x10000}));
}

TEST_F(CarMathsTest, HalfStepScaleSplitsAWholeStepScale) {
  // In 16.16 these are v = 16.0, b = 0.5, c = 0.75 and a = 0.375, so a whole step gives 16 x 0.375
  // = 6.0. A b of -1 means there is no second factor; the scale is then c alone, giving 12.0.
  const int32_t v = 0x100000, b = 0x8000, c = 0xC000, a = 0x6000;  // a = (c b) >> 16
  EXPECT_EQ(half_step_scale2(a, b, c, v), 0x60000);
  EXPECT_EQ(half_step_scale2(c, -1, c, v), 0xC0000);
  m.one_field = true;
  m.full_step = false;
  m.whole_step = false;
  for (auto [bb, aa] : {std::pair{b, a}, std::pair{-1, c}}) {
    SCOPED_TRACE(bb);
    m.sub = false;
    // The second half step takes the first one's result as its input, as a value kept between
    // steps would be, and the two together must match one whole step to within rounding.
    const int32_t first = half_step_scale2(aa, bb, c, v);
    m.sub = true;
    const int32_t second = half_step_scale2(aa, bb, c, first);
    EXPECT_NEAR(second, orv::fx_mul(v, aa), 4);
    // The second call must still shrink the value; applying the whole scale in the first would
    // leave the two equal.
    EXPECT_GT(first, second);
  }
  m.one_field = false;
}

}  // namespace
}  // namespace kelvarn::game
