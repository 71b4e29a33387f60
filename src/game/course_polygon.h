#pragma once
// Where a point lies against one of the course's polygons: the edge test that the ground, section
// and track searches share.
#include <cstdint>

#include "game/fixed_point.h"

namespace kelvarn::game {

enum class PolygonSide {
  inside,    // every edge test is not negative (a point on an edge or vertex is inside)
  reversed,  // all four edge tests are negative: the polygon's vertices run the other way
  outside,
};

// The point (x, z) against the four (x, z) s32 vertices at `vertices`. For the edge from vertex
// i to vertex j the test is the sign of (vj.z - z)(vi.x - x) + (x - vj.x)(vi.z - z), a 64-bit sum
// of 64-bit products of wrapped 32-bit differences. A triangle tests 0-1, 1-2 and 2-0 and counts
// its fourth test as 0, so it is never reversed.
PolygonSide point_side(uint32_t vertices, uint32_t x, uint32_t z, bool triangle);

// A polygon's corners read once, for testing several points against them.
struct CoursePolygonCorners {
  uint32_t vx[4], vz[4];  // a triangle's fourth corner 0
  bool triangle;
};
CoursePolygonCorners read_polygon_corners(uint32_t vertices, bool triangle);

namespace detail {
// Whether the edge test from corner i to corner j is negative.
inline bool edge_negative(const CoursePolygonCorners& c, int i, int j, uint32_t x, uint32_t z) {
  return int64_t(mac_term(int32_t(c.vz[j] - z), int32_t(c.vx[i] - x)) +
                 mac_term(int32_t(x - c.vx[j]), int32_t(c.vz[i] - z))) < 0;
}
}  // namespace detail

// Inline for the ground walks, which test every point against several polygons of its cell: the
// edges are tested in order until one negative and one other sign make the point outside whatever
// follows (a triangle is never reversed: its first negative edge settles it).
inline PolygonSide point_side(const CoursePolygonCorners& c, uint32_t x, uint32_t z) {
  using detail::edge_negative;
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

}  // namespace kelvarn::game
