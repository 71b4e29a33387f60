#include "gfx/clip_cut.h"

namespace kelvarn::gfx {
namespace {

int32_t wrap16(int32_t v) { return int16_t(uint16_t(uint32_t(v))); }

// from + delta x span / divisor, each difference wrapped to 16 bits first. The game's divider
// gives -1 for a zero divisor when the product is 0 or more, else 0.
int32_t interpolate(int32_t from, int32_t delta, int32_t span, int32_t divisor) {
  const int32_t product = wrap16(delta) * wrap16(span);  // at most 2^30 in size
  const int32_t d = wrap16(divisor);
  const int32_t quotient = d != 0 ? product / d : (product >= 0 ? -1 : 0);
  return wrap16(from + quotient);
}

}  // namespace

uint8_t outcode_x(uint32_t point, int32_t wx) {
  const int32_t x = point_x(point);
  return (x > wx ? kOutRight : 0) | (x < -wx ? kOutLeft : 0);
}

uint8_t outcode(uint32_t point, int32_t wx, int32_t wy) {
  const int32_t y = point_y(point);
  return outcode_x(point, wx) | (y > wy ? kOutBelow : 0) | (y < -wy ? kOutAbove : 0);
}

uint32_t cut_at_y(uint32_t p, uint32_t q, int32_t edge) {
  const uint32_t low = point_y(q) < point_y(p) ? q : p;
  const uint32_t high = low == p ? q : p;
  const int32_t xl = point_x(low), yl = point_y(low);
  return pack_point(interpolate(xl, xl - point_x(high), edge - yl, yl - point_y(high)), edge);
}

uint32_t cut_at_x(uint32_t p, uint32_t q, int32_t edge) {
  const uint32_t low = int32_t(q) < int32_t(p) ? q : p;
  const uint32_t high = low == p ? q : p;
  const int32_t xl = point_x(low), yl = point_y(low);
  return pack_point(edge, interpolate(yl, edge - xl, yl - point_y(high), xl - point_x(high)));
}

}  // namespace kelvarn::gfx
