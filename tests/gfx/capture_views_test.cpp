// The host's re-projection of a captured frame's vertices against the game's screen points.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/capture_views.h"

namespace kelvarn::gfx {
namespace {

uint32_t screen_word(int x, int y) { return uint32_t(uint16_t(x)) << 16 | uint16_t(y); }

// A polygon with vertices whose four corners all project exactly on their screen words.
CapturePolygon projected_polygon() {
  CapturePolygon p;
  p.has_vertices = 1;
  // Focal length and depth are both 128, so the scale is 1 and only y changes sign: corner 1 at
  // (20, -10) lands on dot (20, 10).
  p.focal = 128;
  for (int i = 0; i < 4; ++i) {
    p.vertices[i] = {float(20 * i), float(-10 * i), 128};  // x * 128 / 128, -y * 128 / 128
    p.screen_words[i] = screen_word(20 * i, 10 * i);
  }
  return p;
}

FrameCapture frame_of(CapturePolygons polygons) {
  FrameCapture f;
  f.polygons = std::move(polygons);
  return f;
}

TEST(CaptureViewsTest, CarPartsAreLeftOut) {
  CapturePolygon part = projected_polygon();
  part.part_model = 1;
  part.cut_serial = 3;
  // Both parts have usable vertices and a non-zero cut serial, yet even the polygon total stays 0:
  // they are skipped before anything is counted.
  EXPECT_EQ(count_capture_views(frame_of({part, part})), CaptureStatistics{});
}

TEST(CaptureViewsTest, PolygonsWithoutVerticesAreCountedAndNotLookedAt) {
  CapturePolygon none;
  // Near cuts must stay 0 in spite of this serial, so a polygon without vertices is left before
  // its cut is looked at, though it still enters the polygon total.
  none.cut_serial = 4;
  const CaptureStatistics s = count_capture_views(frame_of({none, projected_polygon()}));
  EXPECT_EQ(s.polygons, 2u);
  EXPECT_EQ(s.polygons_without_vertices, 1u);
  EXPECT_EQ(s.near_cuts, 0u);
  EXPECT_EQ(s.vertices_compared, 4u);
  EXPECT_EQ(s.vertices_within_dot, 4u);
}

TEST(CaptureViewsTest, CutsCountWhenTheSerialChangesFromTheLastNonzeroOne) {
  CapturePolygons polygons;
  // The first 5 counts as a change from the start, the second doesn't, and 6 counts. The 0 is
  // passed over without being remembered, so the last 6 still matches the one before it: two cuts.
  for (uint32_t serial : {5, 5, 6, 0, 6}) {
    polygons.push_back(projected_polygon());
    polygons.back().cut_serial = serial;
  }
  EXPECT_EQ(count_capture_views(frame_of(polygons)).near_cuts, 2u);
}

struct CornerCase {
  const char* name;
  CaptureVertex vertex;
  int screen_x, screen_y;
  uint8_t clipped, code;
  int compared, within;
};

TEST(CaptureViewsTest, CornersCompareWithinOneDotOfTheFlooredProjection) {
  // Depth 64 with focal length 128 doubles the coordinates, so (50, 30) lands on (100, -60). In
  // the floored case -2 is one dot from -3, while truncating to -1 would leave two. The point
  // behind the eye has the screen word a division by its negative z would give, so it would match
  // if it weren't skipped.
  const CornerCase cases[] = {
      {"exactly on", {50, 30, 64}, 100, -60, 0, 0, 1, 1},
      {"x one off", {50, 30, 64}, 101, -60, 0, 0, 1, 1},
      {"x two off", {50, 30, 64}, 102, -60, 0, 0, 1, 0},
      {"y one off", {50, 30, 64}, 100, -59, 0, 0, 1, 1},
      {"y two off", {50, 30, 64}, 100, -62, 0, 0, 1, 0},
      {"floored, not truncated", {-0.75f, 0, 64}, -3, 0, 0, 0, 1, 1},  // -1.5 floors to -2
      {"clipped, code bit 0", {50, 30, 64}, 100, -60, 1, 0x01, 0, 0},
      {"clipped, code bit 1", {50, 30, 64}, 100, -60, 1, 0x02, 0, 0},
      {"clipped, code bit 2", {50, 30, 64}, 100, -60, 1, 0x04, 1, 1},
      {"not clipped, code bits ignored", {50, 30, 64}, 100, -60, 0, 0x03, 1, 1},
      {"z zero", {50, 30, 0}, 100, -60, 0, 0, 0, 0},
      {"z behind", {50, 30, -64}, -100, 60, 0, 0, 0, 0},
  };
  for (const CornerCase& c : cases) {
    SCOPED_TRACE(c.name);
    CapturePolygon p = projected_polygon();
    p.clipped = c.clipped;
    // Only corner 2 varies. The other three still project exactly, which is where the 3 in both
    // expected totals comes from.
    p.vertices[2] = c.vertex;
    p.screen_words[2] = screen_word(c.screen_x, c.screen_y);
    p.clip_codes[2] = c.code;
    const CaptureStatistics s = count_capture_views(frame_of({p}));
    EXPECT_EQ(s.vertices_compared, 3u + c.compared);
    EXPECT_EQ(s.vertices_within_dot, 3u + c.within);
  }
}

}  // namespace
}  // namespace kelvarn::gfx
