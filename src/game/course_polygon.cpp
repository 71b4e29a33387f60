#include "game/course_polygon.h"

#include "game/fixed_point.h"
#include "game/guest_span.h"

namespace kelvarn::game {
namespace {

// -1, 0 or 1: the sign of the edge test from vertex i to vertex j of the (x, z) pairs.
int edge_sign(const GuestRecord& vertices, uint32_t i, uint32_t j, uint32_t x, uint32_t z) {
  const uint32_t ix = vertices.read32(8 * i), iz = vertices.read32(8 * i + 4);
  const uint32_t jx = vertices.read32(8 * j), jz = vertices.read32(8 * j + 4);
  const int64_t sum = int64_t(mac_term(int32_t(jz - z), int32_t(ix - x)) + mac_term(int32_t(x - jx), int32_t(iz - z)));
  return sum < 0 ? -1 : sum > 0 ? 1 : 0;
}

}  // namespace

// The corners are read through their host bytes when they all lie in one RAM image, else through
// the bus.
PolygonSide point_side(uint32_t vertices, uint32_t x, uint32_t z, bool triangle) {
  const uint32_t bytes = triangle ? 24 : 32;
  const GuestRecord v = GuestSpan(vertices, bytes).record(vertices, bytes);
  const int signs[4] = {edge_sign(v, 0, 1, x, z), edge_sign(v, 1, 2, x, z),
                        triangle ? edge_sign(v, 2, 0, x, z) : edge_sign(v, 2, 3, x, z),
                        triangle ? 0 : edge_sign(v, 3, 0, x, z)};
  int negative = 0;
  for (int s : signs) negative += s < 0;
  if (negative == 0) return PolygonSide::inside;
  return negative == 4 ? PolygonSide::reversed : PolygonSide::outside;
}

}  // namespace kelvarn::game
