#include "game/course_polygon.h"

#include "game/guest_span.h"

namespace kelvarn::game {

// Each corner is read once, through its host bytes when all of them lie in one of the images
// near_record knows, else through the bus; a triangle's fourth corner is never read.
CoursePolygonCorners read_polygon_corners(uint32_t vertices, bool triangle) {
  const int count = triangle ? 3 : 4;
  const GuestRecord v = near_record(vertices, 8 * uint32_t(count));
  CoursePolygonCorners c{{}, {}, triangle};
  for (int i = 0; i < count; ++i) {
    c.vx[i] = v.read32(8 * uint32_t(i));
    c.vz[i] = v.read32(8 * uint32_t(i) + 4);
  }
  return c;
}

PolygonSide point_side(uint32_t vertices, uint32_t x, uint32_t z, bool triangle) {
  return point_side(read_polygon_corners(vertices, triangle), x, z);
}

}  // namespace kelvarn::game
