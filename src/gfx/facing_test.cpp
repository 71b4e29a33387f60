/*
 * Computes the cross product of a polygon's first three screen points, in wrapping integers or in
 * doubles, and judges its sign.
 */
#include "gfx/facing_test.h"

namespace kelvarn::gfx {

int32_t screen_cross(const std::array<int16_t, 3>& x, const std::array<int16_t, 3>& y) {
  // 30000 minus -30000 becomes -5536 here. Unsigned results let the products and sum wrap without
  // signed overflow.
  const auto diff = [](int16_t a, int16_t b) { return uint32_t(int32_t(int16_t(uint16_t(a - b)))); };
  return int32_t(diff(y[0], y[1]) * diff(x[2], x[1]) + diff(x[1], x[0]) * diff(y[2], y[1]));
}

double float_facing_cross(const std::array<std::array<double, 3>, 3>& corners, double focal) {
  double sx[3], sy[3];
  for (int k = 0; k < 3; ++k) {
    sx[k] = corners[k][0] * focal / corners[k][2];
    sy[k] = -corners[k][1] * focal / corners[k][2];
  }
  return (sy[0] - sy[1]) * (sx[2] - sx[1]) + (sx[1] - sx[0]) * (sy[2] - sy[1]);
}

bool faces_away(double cross, uint16_t sign_test) { return sign_test == kCullAboveZero ? cross > 0 : cross >= 0; }

}  // namespace kelvarn::gfx
