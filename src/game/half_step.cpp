/*
 * Splits a 30 Hz increment or 16.16 factor over two fields. The Machine's rate flags decide
 * whether the split is active and sub picks the half. Factors are computed once per value through
 * memo_factor, then applied to a number on both halves.
 */
#include "game/half_step.h"

#include <cmath>
#include <unordered_map>

#include "machine/machine.h"

namespace kelvarn::game {
namespace {

constexpr double kOne32 = 4294967296.0;  // 2^32, 1.0 in 32.32

// Looks the factor up in its table and computes it on the first use of that value.
template <typename Compute>
int64_t memo_factor(std::unordered_map<int32_t, int64_t>& table, int32_t c, Compute compute) {
  // The inserted flag, not the stored value, marks a first use, so a cached factor of 0 is not
  // computed again.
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
  // For a = -5 the halves are -3 and -2: subtracting the first half keeps the odd unit.
  return orv::Machine::instance().sub ? a - first : first;
}

int64_t half_step_decay_factor(int32_t c) {
  static std::unordered_map<int32_t, int64_t> table;
  return memo_factor(table, c, [](int32_t v) -> int64_t {
    if (v <= 0) return 0;
    if (v >= 65536) return int64_t{1} << 32;
    // c = 0xC000 (0.75) gives 1 - sqrt(0.25) = 0.5; two halves leave 0.5 x 0.5 = 0.25 of the
    // difference, as one whole step would.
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
  // Unsigned addition wraps instead of overflowing. x = -3 with f = 1.5 gives -3 + -2 = -5.
  const uint64_t sum = uint64_t(int64_t(x) * whole) + uint64_t((int64_t(x) * fraction) >> 32);
  return int32_t(uint32_t(sum));
}

WholeStepScope::WholeStepScope() : saved_(orv::Machine::instance().whole_step) {
  orv::Machine::instance().whole_step = true;
}

// Restoring the saved value instead of clearing the flag lets scopes nest.
WholeStepScope::~WholeStepScope() { orv::Machine::instance().whole_step = saved_; }

}  // namespace kelvarn::game
