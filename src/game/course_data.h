#pragma once
// The course a race runs on, as the race start loads it into work RAM low: the ground grid and
// ground polygons (what the wheels stand on, walls included), the section grid and section
// polygons, the track lists and track polygons, the route, the start tables and finish poses; and
// the section models in work RAM high. Ground units are car units x 16.
#include <cstdint>

namespace kelvarn::game {

// 64 x 64 words, row-major from high z: the address of a ground cell list (u16 count, u16
// ground polygon numbers), 0 for an empty cell. A cell is 32.0 car units wide.
inline constexpr uint32_t kGroundGrid = 0x00240000;
// 64 x 64 words addressed in car units: a section cell list (u8 count, u8 section polygons).
inline constexpr uint32_t kSectionGrid = 0x00244000;
inline constexpr uint32_t kGridSide = 64;
inline constexpr uint32_t kGroundPolygons = 0x00248000;
inline constexpr uint32_t kSectionPolygons = 0x00290000;
inline constexpr uint32_t kTrackPolygons = 0x00293000;
// One word per section: a track list (u8 count, u8 track polygon numbers).
inline constexpr uint32_t kTrackLists = 0x00296000;
// Finish poses: 36 bytes a course, one table of four courses each.
inline constexpr uint32_t kFinishPoses = 0x00299520;
inline constexpr uint32_t kFinishPosesPlayer1 = 0x002995B0;
inline constexpr uint32_t kFinishPosesPlayer2 = 0x00299640;
inline constexpr uint32_t kFinishPoseSize = 36;
// Start tables: 16 bytes (x, y, z, yaw) a course, indexed by the course offset word (course x 4).
inline constexpr uint32_t kStartTable = 0x002996D0;
inline constexpr uint32_t kStartTablePlayer1 = 0x00299710;
inline constexpr uint32_t kStartTablePlayer2 = 0x00299750;
inline constexpr uint32_t kStartEntrySize = 16;
// 128 words: each section's model; the u16 at model +2 is its polygon count.
inline constexpr uint32_t kSectionModels = 0x06048000;
inline constexpr uint32_t kSectionCount = 128;
// Game code: sixteen words by facing sector, each a visible-section pattern (a nibble selector
// byte, then signed byte offsets into the model table, ended by 0xFF); ten signed section offsets
// of the near-section list.
inline constexpr uint32_t kSectionPatterns = 0x0600821C;
inline constexpr uint32_t kNearSectionOffsets = 0x060082C0;
// Game code: the route of each course, one word a course.
inline constexpr uint32_t kCourseRoutes = 0x0600CDB8;
// Game code: a u16 surface bit word per ground kind.
inline constexpr uint32_t kSurfaceBitsTable = 0x06008544;

struct GroundPolygon {
  static constexpr uint32_t kSize = 52;
  static constexpr uint32_t kKind = 0;      // u16: 0 a wall, 1-15 a ground kind
  static constexpr uint32_t kFlags = 2;     // u16: bit 0 a triangle (vertices 0-2)
  static constexpr uint32_t kVertices = 4;  // 4 x (x, z) s32, ground units
  static constexpr uint32_t kNormal = 36;   // s32 x 3
  static constexpr uint32_t kPlane = 48;    // ground: plane constant d; wall: first edge's divisor
  static constexpr uint32_t kTriangle = 1;
};

struct SectionPolygon {
  static constexpr uint32_t kSize = 36;
  static constexpr uint32_t kSpans = 0;          // u8: visible-section count, one view (low nibble)
  static constexpr uint32_t kSecondSpans = 1;    // u8: second count (the high nibble)
  static constexpr uint32_t kTwoPlayerSpans = 2; // u8: used instead of +0 in two-player races
  static constexpr uint32_t kSection = 3;        // u8: section number 0-127
  static constexpr uint32_t kVertices = 4;       // 4 x (x, z) s32, car units
};

struct TrackPolygon {
  static constexpr uint32_t kSize = 44;
  static constexpr uint32_t kCheckpoint = 0;  // u8: bit 7 a checkpoint, a positive value a message
  static constexpr uint32_t kSplitPoint = 1;  // u8: 0 none
  static constexpr uint32_t kNumber = 3;      // u8: the polygon's number along the lap
  static constexpr uint32_t kVertices = 4;    // 4 x (x, z) s32, car units
  static constexpr uint32_t kDirectionX = 36, kDirectionZ = 40;
};

struct RoutePoint {
  static constexpr uint32_t kSize = 16;
  static constexpr uint32_t kX = 0, kY = 4, kZ = 8;
  static constexpr uint32_t kFlags = 12;  // u8: bits 0-2 lateral range, bit 7 second drift grip
};
inline constexpr uint32_t kRoutePoints = 300;
// The CPU cars read up to three points past the last without wrapping.
inline constexpr uint32_t kRouteStoredPoints = 303;

// The guest address of the ground grid word of a point in ground units, or 0 when the point lies
// off the grid (beyond 1024.0 car units): the game's row mask would reach into the section grid.
constexpr uint32_t ground_cell_word(uint32_t x, uint32_t z) {
  const uint32_t column = (x + 0x40000000u) >> 25, row = (0x40000000u - z) >> 25;
  if (column >= kGridSide || row >= kGridSide) return 0;
  return kGroundGrid + 4 * (row * kGridSide + column);
}

// The guest address of the section grid word of a point in car units, or 0 off the grid.
constexpr uint32_t section_cell_word(uint32_t x, uint32_t z) {
  const uint32_t column = (x + 0x04000000u) >> 21, row = (0x04000000u - z) >> 21;
  if (column >= kGridSide || row >= kGridSide) return 0;
  return kSectionGrid + 4 * (row * kGridSide + column);
}

}  // namespace kelvarn::game
