#include "game/course_polygon.h"

#include "game/fixed_point.h"
#include "game/guest_span.h"

namespace kelvarn::game {
namespace {

// -1, 0 or 1: the sign of the edge test from vertex i to vertex j.
int edge_sign(const uint32_t (&vx)[4], const uint32_t (&vz)[4], int i, int j, uint32_t x, uint32_t z) {
  const int64_t sum = int64_t(mac_term(int32_t(vz[j] - z), int32_t(vx[i] - x)) +
                              mac_term(int32_t(x - vx[j]), int32_t(vz[i] - z)));
  return sum < 0 ? -1 : sum > 0 ? 1 : 0;
}

}  // namespace

// Each corner is read once, through its host bytes when all of them lie in one RAM image, else
// through the bus; a triangle's fourth corner is never read.
PolygonSide point_side(uint32_t vertices, uint32_t x, uint32_t z, bool triangle) {
  const int count = triangle ? 3 : 4;
  const uint32_t bytes = 8 * uint32_t(count);
  const GuestRecord v = GuestSpan(vertices, bytes).record(vertices, bytes);
  uint32_t vx[4] = {}, vz[4] = {};
  for (int i = 0; i < count; ++i) {
    vx[i] = v.read32(8 * uint32_t(i));
    vz[i] = v.read32(8 * uint32_t(i) + 4);
  }
  int negative = 0;
  for (int i = 0; i < count; ++i) negative += edge_sign(vx, vz, i, (i + 1) % count, x, z) < 0;
  if (negative == 0) return PolygonSide::inside;
  return negative == 4 ? PolygonSide::reversed : PolygonSide::outside;
}

}  // namespace kelvarn::game
