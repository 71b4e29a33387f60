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

// Each corner is read once, through its host bytes when all of them lie in one of the images
// near_record knows, else through the bus; a triangle's fourth corner is never read. The edges are
// tested in order until one negative and one other sign make the point outside whatever follows
// (a triangle is never reversed: its first negative edge settles it).
PolygonSide point_side(uint32_t vertices, uint32_t x, uint32_t z, bool triangle) {
  const int count = triangle ? 3 : 4;
  const uint32_t bytes = 8 * uint32_t(count);
  const GuestRecord v = near_record(vertices, bytes);
  uint32_t vx[4] = {}, vz[4] = {};
  for (int i = 0; i < count; ++i) {
    vx[i] = v.read32(8 * uint32_t(i));
    vz[i] = v.read32(8 * uint32_t(i) + 4);
  }
  bool negative = false, other = false;
  for (int i = 0; i < count; ++i) {
    (edge_sign(vx, vz, i, i + 1 == count ? 0 : i + 1, x, z) < 0 ? negative : other) = true;
    if (negative && (other || triangle)) return PolygonSide::outside;
  }
  return negative ? PolygonSide::reversed : PolygonSide::inside;
}

}  // namespace kelvarn::game
