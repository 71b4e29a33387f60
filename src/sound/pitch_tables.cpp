/*
 * Builds each pitch table on its first call and returns the same static array from then on.
 */
#include "sound/pitch_tables.h"

#include <cmath>

namespace kelvarn::sound {

const std::array<uint16_t, 1536>& frequency_table() {
  static const std::array<uint16_t, 1536> table = [] {
    std::array<uint16_t, 1536> t{};
    // Entry 768, half an octave up, is 0.41421 x 1,024 rounded down to 424.
    for (uint32_t i = 0; i < t.size(); ++i) t[i] = uint16_t(std::floor((std::exp2(double(i) / 1536.0) - 1.0) * 1024.0));
    return t;
  }();
  return table;
}

const std::array<uint16_t, 128>& pitch_depth_table() {
  static const std::array<uint16_t, 128> table = [] {
    struct Point {
      uint32_t level, depth;
    };
    constexpr Point kPoints[] = {{0, 0}, {32, 1024}, {64, 3072}, {80, 5120}, {112, 13312}, {120, 17408}, {127, 24576}};
    std::array<uint16_t, 128> t{};
    for (uint32_t k = 0; k + 1 < std::size(kPoints); ++k) {
      const Point a = kPoints[k], b = kPoints[k + 1];
      // Both ends are included, so inner points are written twice with equal values; level 48
      // gives 1,024 + 2,048 x 16 / 32 = 2,048.
      for (uint32_t l = a.level; l <= b.level; ++l)
        t[l] = uint16_t(a.depth + (b.depth - a.depth) * (l - a.level) / (b.level - a.level));
    }
    t[127] = 24575;
    return t;
  }();
  return table;
}

}  // namespace kelvarn::sound
