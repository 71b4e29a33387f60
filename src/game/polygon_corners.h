#pragma once
// The ScreenVertex slots of a polygon's first corners as its work record names them, with their
// packed screen points and z words, read once for the steps of one polygon's emission: the facing
// test, the depth, the near drop, the points and the clip decision change neither the slots nor
// the work's corner addresses (the 2D clip drivers put theirs back).
#include <array>
#include <cstdint>

#include "game/geometry_records.h"
#include "game/polygon_work.h"
#include "machine/machine.h"

namespace kelvarn::game {

struct PolygonCorners {
  uint32_t n;  // 3 or 4: only the first n entries are read
  std::array<uint32_t, 4> slot, point, z;
};

// The corners at the given slots.
inline PolygonCorners corners_at(const std::array<uint32_t, 4>& slot, uint32_t n) {
  PolygonCorners c{n, slot, {}, {}};
  for (uint32_t k = 0; k < n; ++k) {
    const GuestRecord vertex = near_record(slot[k], ScreenVertex::kZ + 4);
    c.point[k] = vertex.read32(ScreenVertex::kPoint);
    c.z[k] = vertex.read32(ScreenVertex::kZ);
  }
  return c;
}

// The corners the work record names.
inline PolygonCorners polygon_corners(uint32_t work, uint32_t n) {
  const GuestRecord w = work_record(work);
  std::array<uint32_t, 4> slot{};
  for (uint32_t k = 0; k < n; ++k) slot[k] = w.read32(PolygonWork::vertex(k));
  return corners_at(slot, n);
}

// Whether any of the corners has clip code 2 (nearer than the near distance).
inline bool has_near_vertex(const PolygonCorners& c) {
  for (uint32_t k = 0; k < c.n; ++k)
    if (c.z[k] & kClipNear) return true;
  return false;
}

}  // namespace kelvarn::game
