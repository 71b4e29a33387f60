// The fixed-point maths routines against the slow reference, their results read from guest memory.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>

#include "game/port/page_06017000.h"
#include "game/port/page_06018000.h"
#include "game/port/page_0601a000.h"
#include "game/port/page_0601b000.h"
#include "game/quirks.h"
#include "game/port_test_support.h"
#include "support/guest_image.h"
#include "support/maths_reference.h"
#include "support/temp_dir.h"

namespace kelvarn::game {
namespace {

using test::RefMatrix;
using test::RefTables;
using test::RefVec;

// The vector slots are 16 bytes apart and a vector fills 12. The output slot must also hold the
// four B-spline weights, which take all 16 bytes.
constexpr uint32_t kP = 0x06080000, kQ = 0x06080010, kOut = 0x06080020;
constexpr uint32_t kMatrix = 0x06080100;  // a matrix and the slot after it
constexpr int kSeeded = 10000;

// Every test here writes its operands to guest memory, runs the port's routine and compares the
// result with a host-side reference fed the same values. Comparison is exact, bit for bit, so a
// difference in rounding or wrapping counts as a failure.
class MathsTest : public PortTest {
 protected:
  void SetUp() override {
    // The base set-up must come first, since planting the 3D data needs the guest memory it
    // prepares.
    PortTest::SetUp();
    test::plant_3d_data();
    // Quirk state lives outside the fixture. It is cleared on both sides of a test because an
    // override left loaded would change a cross product in some later test.
    quirk_state() = QuirkState{};
  }
  void TearDown() override {
    quirk_state() = QuirkState{};
    PortTest::TearDown();
  }

  // Seeded operands: full-range words, small values around 0 and values near 1.0 and pi.
  int32_t operand() {
    // In 16.16 fixed point, case 1 spans -2.0 to just under 2.0 and case 2 spans -256.0 to just
    // under 256.0. The default picks 205887 (pi times 0x10000, rounded down) or 1.0 and moves it
    // by -0x80 to 0x7F. The remainder is cast to signed before the subtraction, so values below
    // zero come out negative.
    switch (rng() % 4) {
      case 0: return int32_t(rng());
      case 1: return int32_t(rng() % 0x40000) - 0x20000;
      case 2: return int32_t(rng() % 0x2000000) - 0x1000000;
      default: return int32_t(rng() % 0x100) - 0x80 + (rng() % 2 ? 205887 : 0x10000);
    }
  }
  RefVec vec() { return {operand(), operand(), operand()}; }
  RefMatrix matrix() {
    RefMatrix r;
    for (auto& row : r)
      for (auto& e : row) e = operand();
    return r;
  }

  // A vector is three consecutive words, x first. The casts keep the bit pattern, so negative
  // components survive the trip through unsigned memory.
  void put(uint32_t at, RefVec v) {
    m.write32(at, uint32_t(v.x));
    m.write32(at + 4, uint32_t(v.y));
    m.write32(at + 8, uint32_t(v.z));
  }
  RefVec get(uint32_t at) { return {int32_t(m.read32(at)), int32_t(m.read32(at + 4)), int32_t(m.read32(at + 8))}; }
  // A matrix is three rows of four words with 16 bytes to a row, so element [2][3] is at offset 44
  // and the whole takes 48 bytes. That is why the following slot is at kMatrix + 48.
  void put(uint32_t at, const RefMatrix& r) {
    for (uint32_t i = 0; i < 3; ++i)
      for (uint32_t j = 0; j < 4; ++j) m.write32(at + 16 * i + 4 * j, uint32_t(r[i][j]));
  }
  RefMatrix get_matrix(uint32_t at) {
    RefMatrix r;
    for (uint32_t i = 0; i < 3; ++i)
      for (uint32_t j = 0; j < 4; ++j) r[i][j] = int32_t(m.read32(at + 16 * i + 4 * j));
    return r;
  }

  // The seed is fixed and googletest builds a new fixture for each test, so a test's operands do
  // not depend on which tests ran before it.
  std::mt19937 rng{1403};
  const RefTables tables = RefTables::stand_ins();
};

TEST_F(MathsTest, ScalarRoutinesMatchTheReferenceOnSeededInputs) {
  for (int i = 0; i < kSeeded; ++i) {
    const int32_t a = operand(), b = operand();
    // Only a failure prints this trace. Under std::hex a negative operand shows as its two's
    // complement word, ready to feed back into the routine.
    SCOPED_TRACE(testing::Message() << std::hex << "a=" << a << " b=" << b);
    // ASSERT rather than EXPECT ends the test at the first mismatch, so one broken routine does
    // not report thousands of failures.
    ASSERT_EQ(int32_t(f_0601b6b4(uint32_t(a))), test::ref_poly_sine(tables, a));
    ASSERT_EQ(int32_t(f_0601b6b0(uint32_t(a))), test::ref_poly_cosine(tables, a));
    ASSERT_EQ(int32_t(f_0601b764(uint32_t(a))), test::ref_table_sine_radians(tables, a));
    ASSERT_EQ(int32_t(f_0601b76c(uint32_t(a))), test::ref_table_sine_turns(tables, uint32_t(a)));
    ASSERT_EQ(int32_t(f_0601b7c0(uint32_t(a), uint32_t(b))), test::ref_angle(tables, a, b));
    ASSERT_EQ(int32_t(f_0601b794(uint32_t(a), uint32_t(b))), test::ref_angle_radians(tables, a, b));
    ASSERT_EQ(int32_t(f_0601b8cc(uint32_t(a))), test::ref_sqrt(a));
    // This routine returns nothing: it stores the sine at the output address and the cosine in the
    // word after it.
    f_06018058(uint32_t(b), kOut);
    const auto [s, c] = test::ref_table_turns(tables, uint32_t(b));
    ASSERT_EQ(int32_t(m.read32(kOut)), s);
    ASSERT_EQ(int32_t(m.read32(kOut + 4)), c);
  }
}

TEST_F(MathsTest, VectorRoutinesMatchTheReferenceOnSeededInputs) {
  for (int i = 0; i < kSeeded; ++i) {
    const RefVec p = vec(), q = vec();
    const RefMatrix r = matrix();
    // The operands are stored once per iteration and shared by the calls below, while the
    // references use the host copies. A routine that overwrote its inputs would therefore make a
    // later comparison fail.
    put(kP, p);
    put(kQ, q);
    put(kMatrix, r);
    ASSERT_EQ(int32_t(f_0601b8a4(kP, kQ)), test::ref_distance(p, q));
    ASSERT_EQ(int32_t(f_0601b910(kP, kQ)), test::ref_dot(p, q));
    f_0601b924(kP, kQ, kOut);
    ASSERT_EQ(get(kOut), test::ref_cross(p, q));
    // The two matrix-times-vector routines share their inputs and differ only in the last argument
    // of the reference, true for this one and false for the next.
    f_0601b97c(kMatrix, kP, kOut);
    ASSERT_EQ(get(kOut), test::ref_apply(r, p, true));
    f_0601b9c4(kMatrix, kP, kOut);
    ASSERT_EQ(get(kOut), test::ref_apply(r, p, false));
    const int32_t t = operand();
    f_0601ba04(uint32_t(t), kOut);
    const auto w = test::ref_bspline(t);
    for (uint32_t k = 0; k < 4; ++k) ASSERT_EQ(int32_t(m.read32(kOut + 4 * k)), w[k]) << "weight " << k;
    const auto [heading, pitch] = test::ref_heading_pitch(tables, p, q);
    // One result comes back in the return value and the other through memory: the pitch is
    // returned and the heading is stored at the output address.
    ASSERT_EQ(int32_t(f_0601ba6c(kP, kQ, kOut)), pitch);
    ASSERT_EQ(int32_t(m.read32(kOut)), heading);
    // The port's stack pointer must be back at its top after each round, so a routine that took
    // stack space and did not release it fails here.
    ASSERT_EQ(m.port_stack_pointer, orv::kPortStackTop);
  }
}

TEST_F(MathsTest, MatrixRoutinesMatchTheReferenceOnSeededInputs) {
  using Step = std::function<void(uint32_t, int32_t)>;
  // Each row pairs a port routine, which edits the matrix in guest memory, with a reference that
  // takes the matrix by value and returns the result. Both get the same angle.
  struct Case {
    const char* name;
    Step port;
    std::function<RefMatrix(RefMatrix, int32_t)> ref;
  };
  auto table_turns_ref = [&](int axis) {
    // The axis is captured by copy because the returned lambda outlives the outer call's
    // parameter; a reference to it would dangle by the time the case runs.
    return [&, axis](RefMatrix r, int32_t a) {
      const auto [s, c] = test::ref_table_turns(tables, uint32_t(a));
      return test::ref_rotate(r, s, c, axis);
    };
  };
  auto table_radians_ref = [&](int axis) {
    return [&, axis](RefMatrix r, int32_t a) {
      const auto [s, c] = test::ref_table_radians(tables, a);
      return test::ref_rotate(r, s, c, axis);
    };
  };
  auto poly_ref = [&](int axis) {
    return [&, axis](RefMatrix r, int32_t a) {
      return test::ref_rotate(r, test::ref_poly_sine(tables, a), test::ref_poly_cosine(tables, a), axis);
    };
  };
  // For each axis 0 to 2 there are three entries: a table rotation taking radians, one taking
  // turns, and a polynomial one. The last case has no angle, and both of its lambdas ignore the
  // argument.
  const Case cases[] = {
      {"f_06017f70", [](uint32_t mm, int32_t a) { f_06017f70(mm, uint32_t(a)); }, table_radians_ref(0)},
      {"f_06017f76", [](uint32_t mm, int32_t a) { f_06017f76(mm, uint32_t(a)); }, table_turns_ref(0)},
      {"f_06017fbc", [](uint32_t mm, int32_t a) { f_06017fbc(mm, uint32_t(a)); }, table_radians_ref(1)},
      {"f_06017fc2", [](uint32_t mm, int32_t a) { f_06017fc2(mm, uint32_t(a)); }, table_turns_ref(1)},
      {"f_0601800c", [](uint32_t mm, int32_t a) { f_0601800c(mm, uint32_t(a)); }, table_radians_ref(2)},
      {"f_06018012", [](uint32_t mm, int32_t a) { f_06018012(mm, uint32_t(a)); }, table_turns_ref(2)},
      {"f_060180f8", [](uint32_t mm, int32_t a) { f_060180f8(mm, uint32_t(a)); }, poly_ref(0)},
      {"f_06018118", [](uint32_t mm, int32_t a) { f_06018118(mm, uint32_t(a)); }, poly_ref(1)},
      {"f_06018138", [](uint32_t mm, int32_t a) { f_06018138(mm, uint32_t(a)); }, poly_ref(2)},
      {"f_06017f34", [](uint32_t mm, int32_t) { f_06017f34(mm); }, [](RefMatrix r, int32_t) { return test::ref_mirror(r); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < kSeeded; ++i) {
      const RefMatrix r = matrix();
      const int32_t a = operand();
      // The routines work in place, so a new matrix is stored before each call. Otherwise each
      // round would start from the previous result and the reference would need the same history.
      put(kMatrix, r);
      c.port(kMatrix, a);
      ASSERT_EQ(get_matrix(kMatrix), c.ref(r, a)) << "angle " << a;
    }
  }
  for (int i = 0; i < kSeeded; ++i) {
    const RefMatrix r = matrix();
    const RefVec v = vec();
    const int32_t sx = operand(), sy = operand(), sz = operand();
    put(kMatrix, r);
    // The translation comes in two forms, three words as arguments here and the address of a
    // vector below. Both must agree with the same reference, so the matrix is restored in between.
    f_06017dbc(kMatrix, uint32_t(v.x), uint32_t(v.y), uint32_t(v.z));
    ASSERT_EQ(get_matrix(kMatrix), test::ref_translate(r, v.x, v.y, v.z));
    put(kMatrix, r);
    put(kP, v);
    f_06017dd0(kMatrix, kP);
    ASSERT_EQ(get_matrix(kMatrix), test::ref_translate(r, v.x, v.y, v.z));
    put(kMatrix, r);
    f_06017ebc(kMatrix, uint32_t(sx), uint32_t(sy), uint32_t(sz));
    ASSERT_EQ(get_matrix(kMatrix), test::ref_scale(r, sx, sy, sz));
  }
}

TEST_F(MathsTest, MatrixCopiesAndIdentity) {
  const RefMatrix a = matrix(), b = matrix();
  put(kMatrix, a);
  f_06017d4c(kMatrix);  // push: the next slot gets a copy
  EXPECT_EQ(get_matrix(kMatrix + 48), a);
  put(kMatrix + 0x100, b);
  // The second argument is the source and the destination is the slot after the first argument;
  // the matrix at the first address must stay as it was.
  f_06017d4e(kMatrix, kMatrix + 0x100);
  EXPECT_EQ(get_matrix(kMatrix + 48), b);
  EXPECT_EQ(get_matrix(kMatrix), a);
  // Here the order is the other way round: the first argument is the source and the second the
  // destination.
  f_06017d88(kMatrix, kMatrix + 0x200);
  EXPECT_EQ(get_matrix(kMatrix + 0x200), a);
  f_06017d24(kMatrix);
  EXPECT_EQ(get_matrix(kMatrix), test::ref_identity());
  // The view matrix of the running CPU.
  put(0x060D1000, a);
  put(0x060D1800, b);
  // The routine picks a matrix by the running CPU, resets it to identity and returns its address.
  // With bit 15 of the halfword at 0xFFFFFFE2 clear it is the one at 0x060D1000, and the other
  // CPU's matrix must keep its contents.
  EXPECT_EQ(f_06017d18(), 0x060D1000u);
  EXPECT_EQ(get_matrix(0x060D1000), test::ref_identity());
  EXPECT_EQ(get_matrix(0x060D1800), b);
  m.write16(0xFFFFFFE2, 0x8000);
  EXPECT_EQ(f_06017d18(), 0x060D1800u);
  EXPECT_EQ(get_matrix(0x060D1800), test::ref_identity());
}

TEST_F(MathsTest, TableSineAndCosineToMemory) {
  // A full turn is 0x10000 and a table entry covers 16 units. So 0x4000 selects entry 1024, 0x8010
  // is one entry past the half turn, 0xFFFF falls in the last entry and 0x12345 lies beyond one
  // turn.
  for (uint32_t turns : {0u, 0x4000u, 0x12345u, 0xFFFFu, 0x8010u}) {
    f_06018058(turns, kOut);
    const auto [s, c] = test::ref_table_turns(tables, turns);
    EXPECT_EQ(int32_t(m.read32(kOut)), s) << turns;
    EXPECT_EQ(int32_t(m.read32(kOut + 4)), c) << turns;
  }
}

TEST_F(MathsTest, LightVectorOfTheRunningCpu) {
  for (uint16_t bcr1 : {uint16_t(0), uint16_t(0x8000)}) {
    SCOPED_TRACE(bcr1);
    m.write16(0xFFFFFFE2, bcr1);
    const uint32_t light = bcr1 ? 0x060D1C50 : 0x060D1450;
    const uint32_t other = bcr1 ? 0x060D1450 : 0x060D1C50;
    // Marks the other CPU's vector so that the check at the end of the round can tell whether any
    // of the three routines wrote to the wrong one.
    put(other, RefVec{7, 8, 9});
    EXPECT_EQ(f_0601a6ec(0x12345), light);
    // The argument arrives in z shifted left by four bits, 0x12345 becoming 0x123450, with x and y
    // set to 0.
    EXPECT_EQ(get(light), (RefVec{0, 0, 0x123450}));
    const RefMatrix r = matrix();
    put(kMatrix, r);
    // The vector is transformed in place: the expected value starts from the vector stored by the
    // previous call, so the order of these calls matters.
    f_0601a718(kMatrix);
    EXPECT_EQ(get(light), test::ref_apply(r, {0, 0, 0x123450}, false));
    // This call has two outputs, the light vector and the running CPU's matrix. Its expected
    // values depend on the three angles alone, not on what the calls above left behind.
    f_0601a750(0x1234, 0x4567, 0xF00F);
    const auto [expected, slot0] = test::ref_light_from_angles(tables, 0x1234, 0x4567, 0xF00F);
    EXPECT_EQ(get(light), expected);
    EXPECT_EQ(get_matrix(bcr1 ? 0x060D1800 : 0x060D1000), slot0);
    EXPECT_EQ(get(other), (RefVec{7, 8, 9}));
    EXPECT_EQ(m.port_stack_pointer, orv::kPortStackTop);
  }
}

TEST_F(MathsTest, SquareRootOnItsEdges) {
  // Zero, negative words down to the smallest, the largest positive word and a value just above
  // 1.0; the loop after it adds every input from 1 to 1.0.
  std::vector<int32_t> inputs = {0, -1, -0x10000, INT32_MIN, 0x7FFFFFFF, 0x7FFF0000, 0x10001};
  for (int32_t a = 1; a <= 0x10000; ++a) inputs.push_back(a);
  for (int64_t k = 1; k < 0xB505; k += 7) {
    const int32_t square = int32_t((k * k) >> 16);
    for (int32_t d : {-1, 0, 1}) inputs.push_back(square + d);
  }
  for (int32_t a : inputs) ASSERT_EQ(int32_t(f_0601b8cc(uint32_t(a))), test::ref_sqrt(a)) << a;
}

TEST_F(MathsTest, DistanceWithSumsNearTwoToThe31) {
  // A difference d gives s = d^2 >> 16; from s = 0x7FFF0000 the guest's signed step wraps, and from
  // 2^31 the sum is negative.
  for (int64_t d = 0xB504F0; d <= 0xB50500; ++d) {
    // The second component nudges the sum: 0x100 squared and shifted right by 16 adds 1, and
    // 0x8000 adds 0x4000. The range of d crosses 2^31 on its own between 0xB504F3 and 0xB504F4.
    for (int64_t e : {0, 1, 0x100, 0x8000}) {
      const RefVec p{int32_t(d), int32_t(e), 0}, q{0, 0, 0};
      put(kP, p);
      put(kQ, q);
      ASSERT_EQ(int32_t(f_0601b8a4(kP, kQ)), test::ref_distance(p, q)) << d << " " << e;
    }
  }
  put(kP, RefVec{0xB50000, 0, 0});  // s = 0x7FFDF000: exact
  put(kQ, RefVec{});
  EXPECT_EQ(f_0601b8a4(kP, kQ), uint32_t(test::ref_distance({0xB50000, 0, 0}, {})));
  put(kP, RefVec{0xC00000, 0, 0});  // s = 0x90000000, past 2^31: negative
  // This is the same value the square root routine gives for -1.
  EXPECT_EQ(f_0601b8a4(kP, kQ), 0xFFFF0000u);
  put(kP, RefVec{5, 0, 0});
  put(kQ, RefVec{5, 0, 0});
  EXPECT_EQ(f_0601b8a4(kP, kQ), 0u);
}

TEST_F(MathsTest, AngleInEveryOctantOnTheAxesAndAtTheExtremes) {
  const int32_t big = 0x123456, small = 0x4321;
  // One point per octant, then the axes, the diagonals and the extremes. INT32_MIN matters because
  // its negation does not fit in 32 bits, so taking an absolute value cannot work as it does
  // elsewhere.
  const std::pair<int32_t, int32_t> inputs[] = {
      {big, small},   {small, big},   {-small, big},  {-big, small}, {-big, -small}, {-small, -big},
      {small, -big},  {big, -small},  {1, 0},         {0, 1},        {-1, 0},        {0, -1},
      {big, big},     {-big, big},    {-big, -big},   {big, -big},   {INT32_MIN, 0}, {0, INT32_MIN},
      {INT32_MIN, 5}, {5, INT32_MIN}, {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX},
      {0, 0}};
  for (auto [x, y] : inputs) {
    EXPECT_EQ(int32_t(f_0601b7c0(uint32_t(x), uint32_t(y))), test::ref_angle(tables, x, y)) << x << ", " << y;
    EXPECT_EQ(int32_t(f_0601b794(uint32_t(x), uint32_t(y))), test::ref_angle_radians(tables, x, y)) << x << ", " << y;
  }
  // Equal components lie on the diagonals; the extremes are exact.
  EXPECT_EQ(f_0601b7c0(uint32_t(INT32_MIN), 0), 0x8000u);
  // Angles are signed 32-bit words with 0x10000 to a turn. Half a turn is +0x8000, but three
  // quarters is -0x4000, and the diagonal with both components negative is -0x6000, not 0xA000.
  EXPECT_EQ(f_0601b7c0(0, uint32_t(INT32_MIN)), uint32_t(-0x4000));
  EXPECT_EQ(f_0601b7c0(uint32_t(INT32_MIN), uint32_t(INT32_MIN)), uint32_t(-0x6000));
  EXPECT_EQ(f_0601b7c0(uint32_t(big), uint32_t(big)), 0x2000u);
}

TEST_F(MathsTest, EdgeValues) {
  struct Case {
    const char* what;
    uint32_t got, expected;
  };
  // 102944 and 411775 are pi/2 and 2 pi times 0x10000, rounded to the nearest integer. In the last
  // row the low 16 bits of the argument are 0xFFFF, which belongs to the same entry as 0xFFF0.
  const Case cases[] = {
      {"angle of (1, 0)", f_0601b7c0(1, 0), 0},
      {"angle of (0, 1)", f_0601b7c0(0, 1), 0x4000},
      {"angle of (-1, 0)", f_0601b7c0(uint32_t(-1), 0), 0x8000},
      {"angle of (0, -1)", f_0601b7c0(0, uint32_t(-1)), uint32_t(-0x4000)},
      {"angle of (0, 0)", f_0601b7c0(0, 0), 0},
      {"root of 1.0", f_0601b8cc(0x10000), 0x10000},
      {"root of 4.0", f_0601b8cc(0x40000), 0x20000},
      {"root of -1", f_0601b8cc(uint32_t(-1)), 0xFFFF0000},
      {"root of 0", f_0601b8cc(0), 0},
      {"sine of pi/2", f_0601b6b4(102944), 0x10000},
      {"sine of 0", f_0601b6b4(0), 0},
      {"cosine of -pi/2", f_0601b6b0(uint32_t(-102944)), 0},
      {"table sine of 2 pi is entry 0", f_0601b764(411775), f_0601b764(0)},
      {"table sine of a quarter turn", f_0601b76c(0x4000), 0x10000},
      {"table sine of -1 turn unit wraps to the last entry", f_0601b76c(0xFFFFFFFF),
       uint32_t(test::ref_table_sine_turns(tables, 0xFFF0))},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;

  // A quarter turn about z from identity, with sine 1.0 and cosine 0 at entry 1024.
  f_06017d24(kMatrix);
  f_06018012(kMatrix, 0x4000);
  // The sine lands at [0][1] and its negative at [1][0]. A transposed result or a rotation in the
  // opposite sense would swap these two signs.
  const RefMatrix turned = {{{0, 0x10000, 0, 0}, {-0x10000, 0, 0, 0}, {0, 0, 0x10000, 0}}};
  EXPECT_EQ(get_matrix(kMatrix), turned);
  // 2 pi selects entry 0 in the radian rotations too.
  f_06017d24(kMatrix);
  f_0601800c(kMatrix, 411775);
  EXPECT_EQ(get_matrix(kMatrix), test::ref_identity());

  f_0601ba04(0, kOut);
  // At 0 the weights are 1/6, 4/6, 1/6 and 0 in 16.16, each rounded down, so they add up to 0xFFFE
  // and not quite to 1.0.
  EXPECT_EQ(m.read32(kOut), 0x2AAAu);
  EXPECT_EQ(m.read32(kOut + 4), 0xAAAAu);
  EXPECT_EQ(m.read32(kOut + 8), 0x2AAAu);
  EXPECT_EQ(m.read32(kOut + 12), 0u);
}

TEST_F(MathsTest, CoefficientsAndTablesAreReadOnEveryCall) {
  const uint32_t before = f_0601b6b4(50000);
  m.write32(0x0601B760, m.read32(0x0601B760) + 0x100000);  // the h^4 coefficient
  EXPECT_NE(f_0601b6b4(50000), before);
  // The changed word is entry 1024, the one a quarter turn selects. The result is the stored word
  // shifted right by 14: 0x12340000 gives 0x48D0.
  m.write32(0x060A15A0 + 4 * 1024, 0x12340000);
  EXPECT_EQ(f_0601b76c(0x4000), 0x1234u << 2);
  // Equal components use entry 512 of the 16-bit angle table, so changing it moves the diagonal
  // from 0x2000 to 0x1FF0.
  m.write16(0x060A55A0 + 2 * 512, 0x1FF0);
  EXPECT_EQ(f_0601b7c0(5, 5), 0x1FF0u);
}

TEST_F(MathsTest, AQuirkReplacesOneComponentOfOneCrossProduct) {
  // The override is tied to a frame, so the counter must hold 0x1A, the frame named in the file,
  // before the cross products run.
  m.write32(kRaceFrameCounter, 0x1A);
  const test::TempDir dir;
  {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // when read_quirks opens it.
    std::ofstream(dir / "quirks.txt") << "# the third cross product of frame 0x1a, its z component\n1 1a 3 2 30000\n";
  }
  std::string error;
  ASSERT_TRUE(read_quirks((dir / "quirks.txt").string(), error)) << error;
  const RefVec u{0x10000, 0x20000, 0x30000}, v{0x40000, 0x50000, 0x60000};
  put(kP, u);
  put(kQ, v);
  // Four calls in one frame: the first two show that the override waits for its turn, and the
  // fourth that it does not stick.
  for (int call = 1; call <= 4; ++call) {
    f_0601b924(kP, kQ, kOut);
    const RefVec expected = call == 3 ? test::ref_cross(u, v, {std::nullopt, std::nullopt, 0x30000}) : test::ref_cross(u, v);
    EXPECT_EQ(get(kOut), expected) << "call " << call;
  }
  // Guards the test itself. If the override equalled the true z, the third call would prove
  // nothing. By the usual formula z is 1*5 - 2*4 = -3.0, and the override is 3.0.
  EXPECT_NE(test::ref_cross(u, v, {std::nullopt, std::nullopt, 0x30000}), test::ref_cross(u, v));
}

}  // namespace
}  // namespace kelvarn::game
