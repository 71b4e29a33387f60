#include "game/course_polygon.h"

#include "game/fixed_point.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

// -1, 0 or 1: the sign of the edge test from vertex i to vertex j.
int edge_sign(const uint32_t (&vx)[4], const uint32_t (&vz)[4], int i, int j, uint32_t x, uint32_t z) {
  const int64_t sum = int64_t(mac_term(int32_t(vz[j] - z), int32_t(vx[i] - x)) +
                              mac_term(int32_t(x - vx[j]), int32_t(vz[i] - z)));
  return sum < 0 ? -1 : sum > 0 ? 1 : 0;
}

}  // namespace

PolygonSide point_side(uint32_t vertices, uint32_t x, uint32_t z, bool triangle) {
  // Each vertex is read once; a triangle's fourth vertex is never read.
  orv::Machine& m = orv::Machine::instance();
  const int count = triangle ? 3 : 4;
  uint32_t vx[4] = {}, vz[4] = {};
  for (int i = 0; i < count; ++i) {
    vx[i] = m.read32(vertices + 8 * uint32_t(i));
    vz[i] = m.read32(vertices + 8 * uint32_t(i) + 4);
  }
  int negative = 0;
  for (int i = 0; i < count; ++i) negative += edge_sign(vx, vz, i, (i + 1) % count, x, z) < 0;
  if (negative == 0) return PolygonSide::inside;
  return negative == 4 ? PolygonSide::reversed : PolygonSide::outside;
}

}  // namespace kelvarn::game
