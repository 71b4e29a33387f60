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

// The ScreenVertex slots that a polygon's s16 vertex indices reach from a vertex buffer, through
// their host bytes when all of them lie in one RAM image: one range test for the buffer instead of
// one a corner.
class VertexSlots {
 public:
  static constexpr uint32_t kReach = 0x8000;  // the indices run from -0x8000 to 0x7FFF bytes
  explicit VertexSlots(uint32_t buffer)
      : buffer_(buffer), host_(near_host_bytes(buffer - kReach, 2 * kReach + ScreenVertex::kZ + 4)) {}
  uint32_t buffer() const { return buffer_; }

  // The corners at the given slots (each the buffer plus an index), read as corners_at reads them.
  PolygonCorners corners(const std::array<uint32_t, 4>& slot, uint32_t n) const {
    if (!host_) return corners_at(slot, n);
    PolygonCorners c{n, slot, {}, {}};
    for (uint32_t k = 0; k < n; ++k) {
      const uint8_t* vertex = host_ + (slot[k] - buffer_ + kReach);
      c.point[k] = orv::load_be32(vertex + ScreenVertex::kPoint);
      c.z[k] = orv::load_be32(vertex + ScreenVertex::kZ);
    }
    return c;
  }

 private:
  uint32_t buffer_;
  const uint8_t* host_;
};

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
