#include "game/course_polygon.h"

#include "game/fixed_point.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

// -1, 0 or 1: the sign of the edge test from vertex i to vertex j.
int edge_sign(uint32_t vertices, uint32_t i, uint32_t j, uint32_t x, uint32_t z) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t ix = m.read32(vertices + 8 * i), iz = m.read32(vertices + 8 * i + 4);
  const uint32_t jx = m.read32(vertices + 8 * j), jz = m.read32(vertices + 8 * j + 4);
  const int64_t sum = int64_t(mac_term(int32_t(jz - z), int32_t(ix - x)) + mac_term(int32_t(x - jx), int32_t(iz - z)));
  return sum < 0 ? -1 : sum > 0 ? 1 : 0;
}

}  // namespace

PolygonSide point_side(uint32_t vertices, uint32_t x, uint32_t z, bool triangle) {
  const int signs[4] = {edge_sign(vertices, 0, 1, x, z), edge_sign(vertices, 1, 2, x, z),
                        triangle ? edge_sign(vertices, 2, 0, x, z) : edge_sign(vertices, 2, 3, x, z),
                        triangle ? 0 : edge_sign(vertices, 3, 0, x, z)};
  int negative = 0;
  for (int s : signs) negative += s < 0;
  if (negative == 0) return PolygonSide::inside;
  return negative == 4 ? PolygonSide::reversed : PolygonSide::outside;
}

}  // namespace kelvarn::game
