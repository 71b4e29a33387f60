#pragma once
// Where a point lies against one of the course's polygons: the edge test that the ground, section
// and track searches share.
#include <cstdint>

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
struct PolygonCorners {
  uint32_t vx[4], vz[4];  // a triangle's fourth corner 0
  bool triangle;
};
PolygonCorners read_polygon_corners(uint32_t vertices, bool triangle);
PolygonSide point_side(const PolygonCorners& corners, uint32_t x, uint32_t z);

}  // namespace kelvarn::game
