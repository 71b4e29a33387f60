#pragma once
// The 60 Hz logic rate: each 30 Hz step of the game split into two half steps, one per field,
// that land exactly where the 30 Hz game would after two fields. The Machine's rate bytes
// (tick, full_step, one_field, sub, whole_step) say which half the current field is.

#include <cstdint>
#include <limits>

namespace kelvarn::game {

// one_field set, full_step and whole_step clear.
bool half_stepping();
// Half-stepping is not active, or this is the first half: work done once per 30 Hz step runs now.
bool is_whole_step();
// 1 on the second half of a half-stepped pair, else 0.
uint32_t second_half();

// This field's share of an increment: a >> 1 on the first half, the rest on the second, a when
// not half-stepping; the two halves always add up to a.
int32_t half_step(int32_t a);

// Per-half-step forms (32.32 fixed point) of the game's 16.16 factors, remembered per value:
// a decay that removes the fraction c of a difference once a step, and a scale by c once a step.
int64_t half_step_decay_factor(int32_t c);
int64_t half_step_scale_factor(int32_t c);

// x scaled by a 32.32 factor, split so that neither product overflows 64 bits:
// x * (F >> 32) + ((x * (F mod 2^32)) >> 32), cut to 32 bits.
int32_t apply_half_step_factor(int32_t x, int64_t f);

// Runs its scope as a whole step (a car routine not written for half steps): sets the Machine's
// whole_step and puts its previous value back on every exit, also when an exception passes.
class WholeStepScope {
 public:
  WholeStepScope();
  ~WholeStepScope();
  WholeStepScope(const WholeStepScope&) = delete;
  WholeStepScope& operator=(const WholeStepScope&) = delete;

 private:
  bool saved_;
};

namespace detail {

inline constexpr int64_t kExactInDouble = int64_t(1) << 52;

// n / d truncated toward zero, for d > 0 and |n| < 2^52, without a 64-bit divide (tens of cycles):
// the double quotient is within a quarter of the true one, so its truncation is off by at most
// one, and the remainder tells which way.
inline int64_t quotient_by_double(int64_t n, int32_t d) {
  int64_t q = int64_t(double(n) / double(d));
  const int64_t r = n - q * d;
  if (n >= 0) return r < 0 ? q - 1 : r >= d ? q + 1 : q;
  return r > 0 ? q + 1 : r <= -int64_t(d) ? q - 1 : q;
}

}  // namespace detail

// The SH-2 division unit: the quotient truncated toward zero and clamped to the int32 range;
// a zero divisor gives 0x7FFFFFFF, or 0x80000000 for a negative dividend. Inline: the vertex
// transforms divide once a vertex.
inline int32_t div_saturate(int64_t dividend, int32_t divisor) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  if (divisor == 0) [[unlikely]] return dividend < 0 ? kMin : kMax;
  // deviation: INT64_MIN / -1 has no 64-bit quotient; it saturates like every other overflow.
  if (dividend == std::numeric_limits<int64_t>::min() && divisor == -1) [[unlikely]] return kMax;
  const bool by_double =
      divisor > 0 && dividend > -detail::kExactInDouble && dividend < detail::kExactInDouble;
  const int64_t q = by_double ? detail::quotient_by_double(dividend, divisor) : dividend / divisor;
  return q > kMax ? kMax : q < kMin ? kMin : int32_t(q);
}

}  // namespace kelvarn::game
