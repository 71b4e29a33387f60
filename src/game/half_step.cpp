#include "game/half_step.h"

#include <cmath>
#include <limits>
#include <unordered_map>

#include "machine/machine.h"

namespace kelvarn::game {
namespace {

constexpr double kOne32 = 4294967296.0;  // 2^32, 1.0 in 32.32

// Looks the factor up in its table and computes it on the first use of that value.
template <typename Compute>
int64_t memo_factor(std::unordered_map<int32_t, int64_t>& table, int32_t c, Compute compute) {
  auto [it, inserted] = table.try_emplace(c, 0);
  if (inserted) it->second = compute(c);
  return it->second;
}

}  // namespace

bool half_stepping() {
  const orv::Machine& m = orv::Machine::instance();
  return m.one_field && !m.full_step && !m.whole_step;
}

bool is_whole_step() { return !half_stepping() || !orv::Machine::instance().sub; }

uint32_t second_half() { return half_stepping() && orv::Machine::instance().sub ? 1 : 0; }

int32_t half_step(int32_t a) {
  if (!half_stepping()) return a;
  const int32_t first = a >> 1;  // arithmetic: rounds toward minus infinity
  return orv::Machine::instance().sub ? a - first : first;
}

int64_t half_step_decay_factor(int32_t c) {
  static std::unordered_map<int32_t, int64_t> table;
  return memo_factor(table, c, [](int32_t v) -> int64_t {
    if (v <= 0) return 0;
    if (v >= 65536) return int64_t{1} << 32;
    return std::llrint((1.0 - std::sqrt(1.0 - v / 65536.0)) * kOne32);
  });
}

int64_t half_step_scale_factor(int32_t c) {
  static std::unordered_map<int32_t, int64_t> table;
  return memo_factor(table, c, [](int32_t v) -> int64_t {
    if (v <= 0) return 0;
    return std::llrint(std::sqrt(v / 65536.0) * kOne32);
  });
}

int32_t apply_half_step_factor(int32_t x, int64_t f) {
  const int64_t whole = f >> 32;                      // arithmetic
  const int64_t fraction = int64_t(uint64_t(f) & 0xFFFFFFFFu);
  const uint64_t sum = uint64_t(int64_t(x) * whole) + uint64_t((int64_t(x) * fraction) >> 32);
  return int32_t(uint32_t(sum));
}

WholeStepScope::WholeStepScope() : saved_(orv::Machine::instance().whole_step) {
  orv::Machine::instance().whole_step = true;
}

WholeStepScope::~WholeStepScope() { orv::Machine::instance().whole_step = saved_; }

namespace {

constexpr int64_t kExactInDouble = int64_t(1) << 52;

// n / d truncated toward zero, for d > 0 and |n| < 2^52, without a 64-bit divide (tens of cycles):
// the double quotient is within a quarter of the true one, so its truncation is off by at most
// one, and the remainder tells which way.
int64_t quotient_by_double(int64_t n, int32_t d) {
  int64_t q = int64_t(double(n) / double(d));
  const int64_t r = n - q * d;
  if (n >= 0) return r < 0 ? q - 1 : r >= d ? q + 1 : q;
  return r > 0 ? q + 1 : r <= -int64_t(d) ? q - 1 : q;
}

}  // namespace

int32_t div_saturate(int64_t dividend, int32_t divisor) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  if (divisor == 0) return dividend < 0 ? kMin : kMax;
  // deviation: INT64_MIN / -1 has no 64-bit quotient; it saturates like every other overflow.
  if (dividend == std::numeric_limits<int64_t>::min() && divisor == -1) return kMax;
  const bool by_double = divisor > 0 && dividend > -kExactInDouble && dividend < kExactInDouble;
  const int64_t q = by_double ? quotient_by_double(dividend, divisor) : dividend / divisor;
  return q > kMax ? kMax : q < kMin ? kMin : int32_t(q);
}

}  // namespace kelvarn::game
