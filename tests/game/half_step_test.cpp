// The 60 Hz half-step rules, the per-half-step factors and the SH-2 divider.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "game/half_step.h"
#include "port_test_support.h"

namespace kelvarn::game {
namespace {

using HalfStepTest = PortTest;

// An increment for a whole step and the parts expected in the first and second half step. The two
// parts add up to a exactly.
struct Halves {
  int32_t a, first, second;
};

TEST_F(HalfStepTest, IncrementsSplitIntoHalvesThatAddUp) {
  // Half steps need this flag. Without it half_step returns the full increment in both halves.
  m.one_field = true;
  // The first half rounds down and the second takes the rest: 7 splits into 3 and 4, -7 into -4
  // and -3. An odd increment thus loses nothing over the two halves.
  const Halves cases[] = {{2048, 1024, 1024}, {7, 3, 4},   {-7, -4, -3},
                          {1, 0, 1},          {-1, -1, 0}, {INT32_MIN, INT32_MIN / 2, INT32_MIN / 2},
                          {INT32_MAX, 0x3FFFFFFF, 0x40000000}};
  for (const Halves& c : cases) {
    m.sub = false;
    EXPECT_EQ(half_step(c.a), c.first) << c.a;
    // The first half counts as the whole step, so work guarded by is_whole_step runs once in a
    // pair of half steps.
    EXPECT_TRUE(is_whole_step());
    EXPECT_EQ(second_half(), 0u);
    m.sub = true;
    EXPECT_EQ(half_step(c.a), c.second) << c.a;
    EXPECT_FALSE(is_whole_step());
    EXPECT_EQ(second_half(), 1u);
  }
}

TEST_F(HalfStepTest, WholeStepsWhenHalfSteppingIsNotActive) {
  struct Rate {
    bool one_field, full_step, whole_step;
  };
  // Half stepping takes one_field set with full_step and whole_step both clear; each row breaks
  // one of these conditions. The sub flag must then have no effect.
  for (const Rate r : {Rate{false, false, false}, Rate{true, true, false}, Rate{true, false, true}}) {
    m.one_field = r.one_field, m.full_step = r.full_step, m.whole_step = r.whole_step;
    for (bool sub : {false, true}) {
      m.sub = sub;
      EXPECT_FALSE(half_stepping());
      EXPECT_EQ(half_step(-7), -7);
      EXPECT_TRUE(is_whole_step());
      EXPECT_EQ(second_half(), 0u);
    }
  }
  m.one_field = true, m.full_step = false, m.whole_step = false;
  EXPECT_TRUE(half_stepping());
}

TEST_F(HalfStepTest, AWholeStepScopeRestoresTheFlagOnEveryExit) {
  m.one_field = true;
  {
    WholeStepScope whole;
    EXPECT_TRUE(m.whole_step);
    EXPECT_FALSE(half_stepping());
    {
      // The inner scope has to put back the value it found. If it simply cleared the flag, the
      // outer scope would lose its whole step here.
      WholeStepScope nested;
    }
    EXPECT_TRUE(m.whole_step);
  }
  EXPECT_FALSE(m.whole_step);
  // The exception leaves the block early, so the flag can be restored only by the scope's
  // destructor.
  EXPECT_THROW(
      {
        WholeStepScope whole;
        throw orv::Machine::StopRun{};
      },
      orv::Machine::StopRun);
  EXPECT_FALSE(m.whole_step);
}

TEST_F(HalfStepTest, FactorTables) {
  // Factors are fixed point with 32 fraction bits, while the input c has 16, so 65536 stands for
  // 1.0.
  constexpr int64_t kOne = int64_t{1} << 32;
  struct Factor {
    int32_t c;
    int64_t decay, scale;
  };
  // Scale is sqrt(c) and decay is 1 - sqrt(1 - c). For c = 4.0 the scale is 2.0, while decay stays
  // at 1.0 from c = 1.0 upward. Zero and negative inputs give 0 for both.
  const Factor cases[] = {
      {32768, 1257966796, 3037000500},  // 1 - sqrt(0.5); sqrt(0.5)
      {65536, kOne, kOne},
      {262144, kOne, 2 * kOne},
      {INT32_MAX, kOne, 777472127813},
      {0, 0, 0},
      {-5, 0, 0},
      {INT32_MIN, 0, 0},
  };
  for (const Factor& f : cases) {
    EXPECT_EQ(half_step_decay_factor(f.c), f.decay) << f.c;
    EXPECT_EQ(half_step_scale_factor(f.c), f.scale) << f.c;
    // Asks again for the same input: a remembered result must equal the one first computed, also
    // after the scale call in between.
    EXPECT_EQ(half_step_decay_factor(f.c), f.decay) << f.c << " remembered";
  }
}

TEST_F(HalfStepTest, ApplyingAFactorTwiceMatchesOneWholeStep) {
  // Scale 4.0 once a step is 2.0 per half step; the split product keeps the extremes exact.
  const int64_t two = half_step_scale_factor(262144);
  EXPECT_EQ(apply_half_step_factor(1000, two), 2000);
  EXPECT_EQ(apply_half_step_factor(-1000, two), -2000);
  EXPECT_EQ(apply_half_step_factor(INT32_MIN, two), 0);  // -2^32 cut to 32 bits
  EXPECT_EQ(apply_half_step_factor(INT32_MAX, int64_t{1} << 32), INT32_MAX);
  // 49152 is 0.75, so the factor is 1 - sqrt(0.25) = 0.5. Taking away half of a difference twice
  // leaves a quarter, as one whole step would.
  const int64_t half = half_step_decay_factor(49152);  // removes 3/4 of a difference a step
  EXPECT_EQ(apply_half_step_factor(1 << 20, half), 1 << 19);
  EXPECT_EQ(apply_half_step_factor(-(1 << 20), half), -(1 << 19));
}

TEST_F(HalfStepTest, DivisionSaturatesAsTheSh2DividerDoes) {
  struct Division {
    int64_t dividend;
    int32_t divisor;
    int32_t q;
  };
  constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
  // With a zero divisor the sign of the dividend picks the limit, and 0 / 0 gives the positive
  // one. The smallest dividend over -1 has no 64-bit quotient, so a plain divide could not handle
  // it.
  const Division cases[] = {
      {10, 3, 3},
      {-10, 3, -3},
      {int64_t{1} << 40, 2, INT32_MAX},
      {-(int64_t{1} << 40), 2, INT32_MIN},
      {5, 0, INT32_MAX},
      {-5, 0, INT32_MIN},
      {0, 0, INT32_MAX},
      {kMin64, -1, INT32_MAX},
      {kMin64, 1, INT32_MIN},
      {int64_t{INT32_MIN}, -1, INT32_MAX},
      {int64_t{INT32_MIN}, 1, INT32_MIN},
  };
  for (const Division& d : cases) EXPECT_EQ(div_saturate(d.dividend, d.divisor), d.q) << d.dividend << " / " << d.divisor;
}

// Dividends a step either side of exact multiples, where a rounded quotient would truncate to
// the wrong side, and up to the largest magnitudes, against the plain 64-bit divide.
TEST_F(HalfStepTest, DivisionIsExactNextToMultiplesOfTheDivisor) {
  // The reference result: a plain truncating divide, then the clamp. It needs no guard, as the
  // divisors below are never 0 and no dividend built for -1 reaches the 64-bit minimum.
  const auto saturated = [](int64_t n, int32_t d) {
    const int64_t q = n / d;
    return int32_t(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
  };
  const int32_t divisors[] = {1, 3, 255, 0x10000, 0x123457, 0x7FFFFFFF, -1, -3, -0x123457, INT32_MIN};
  const int64_t quotients[] = {0, 1, 7, 0xFFFF, 0x1FFFFF, 0x200000, 0x7FFFFFFF, 0x80000000, int64_t{1} << 36, (int64_t{1} << 52) - 1};
  for (const int32_t d : divisors)
    for (const int64_t k : quotients)
      for (const int64_t step : {-1, 0, 1})
        for (const int64_t sign : {1, -1}) {
          // The product can need more than 64 bits, for example (2^52 - 1) * 0x7FFFFFFF, so it is
          // formed in 128 bits and skipped when it does not fit. For k = 7 and d = 3 the dividends
          // 20, 21, 22 must give 6, 7, 7.
          const __int128 wide = __int128(k) * d * sign + step;
          if (wide > INT64_MAX || wide < INT64_MIN) continue;
          const auto n = int64_t(wide);
          EXPECT_EQ(div_saturate(n, d), saturated(n, d)) << n << " / " << d;
        }
}

}  // namespace
}  // namespace kelvarn::game
