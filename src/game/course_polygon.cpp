#include "game/course_polygon.h"

#include "game/fixed_point.h"
#include "game/guest_span.h"

namespace kelvarn::game {
namespace {

// Whether the edge test from vertex i to vertex j is negative.
bool edge_negative(const PolygonCorners& c, int i, int j, uint32_t x, uint32_t z) {
  return int64_t(mac_term(int32_t(c.vz[j] - z), int32_t(c.vx[i] - x)) +
                 mac_term(int32_t(x - c.vx[j]), int32_t(c.vz[i] - z))) < 0;
}

}  // namespace

// Each corner is read once, through its host bytes when all of them lie in one of the images
// near_record knows, else through the bus; a triangle's fourth corner is never read.
PolygonCorners read_polygon_corners(uint32_t vertices, bool triangle) {
  const int count = triangle ? 3 : 4;
  const GuestRecord v = near_record(vertices, 8 * uint32_t(count));
  PolygonCorners c{{}, {}, triangle};
  for (int i = 0; i < count; ++i) {
    c.vx[i] = v.read32(8 * uint32_t(i));
    c.vz[i] = v.read32(8 * uint32_t(i) + 4);
  }
  return c;
}

// The edges are tested in order until one negative and one other sign make the point outside
// whatever follows (a triangle is never reversed: its first negative edge settles it).
PolygonSide point_side(const PolygonCorners& c, uint32_t x, uint32_t z) {
  const bool first = edge_negative(c, 0, 1, x, z);
  if (c.triangle) {
    const bool outside = first || edge_negative(c, 1, 2, x, z) || edge_negative(c, 2, 0, x, z);
    return outside ? PolygonSide::outside : PolygonSide::inside;
  }
  if (edge_negative(c, 1, 2, x, z) != first || edge_negative(c, 2, 3, x, z) != first ||
      edge_negative(c, 3, 0, x, z) != first)
    return PolygonSide::outside;
  return first ? PolygonSide::reversed : PolygonSide::inside;
}

PolygonSide point_side(uint32_t vertices, uint32_t x, uint32_t z, bool triangle) {
  return point_side(read_polygon_corners(vertices, triangle), x, z);
}

}  // namespace kelvarn::game
