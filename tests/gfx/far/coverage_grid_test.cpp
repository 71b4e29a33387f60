// The backdrop rule's coverage grid: its size by the view's window and the aspect, and how a quad
// is rasterised into it, also from corners that are huge, behind the eye or not numbers at all.
#include "gfx/far/coverage_grid.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "gfx/host_draw_state.h"

namespace kelvarn::gfx {
namespace {

// Focal length 100 and a 352 x 240 window: a quad 100 units ahead projects one dot per unit.
HostView test_view() {
  HostView v;
  v.focal = 100;
  v.near_distance = 0x14000;  // 1.25 units
  return v;
}

// A quad in the plane z ahead, x and y in units (y up).
QuadCorners flat(double x0, double x1, double y0, double y1, double z = 100) {
  return {{{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}}};
}

size_t cells_of(const CoverageGrid& g, int16_t id) {
  size_t n = 0;
  for (int16_t o : g.owner) n += o == id;
  return n;
}

TEST(CoverageGrid, SizeFollowsTheWindowAndTheAspect) {
  struct Case {
    int16_t half_width, half_height;
    double aspect;
    int32_t width, height;
    double origin_x;
  };
  for (const Case& c : std::vector<Case>{{176, 120, 4.0 / 3, 90, 62, -180},
                                         {176, 120, 1.0, 90, 62, -180},
                                         {176, 120, 16.0 / 9, 120, 62, -(176 * 4.0 / 3 + 4)},
                                         {160, 112, 4.0 / 3, 82, 58, -164},
                                         {-10, 120, 4.0 / 3, 0, 62, 6}}) {
    HostView v = test_view();
    v.half_width = c.half_width;
    v.half_height = c.half_height;
    CoverageGrid g;
    g.clear(v, c.aspect);
    EXPECT_EQ(g.width, c.width) << c.half_width << " " << c.aspect;
    EXPECT_EQ(g.height, c.height) << c.half_width << " " << c.aspect;
    EXPECT_DOUBLE_EQ(g.origin_x, c.origin_x);
    EXPECT_EQ(g.origin_y, -(c.half_height + 4.0));
    EXPECT_EQ(g.owner.size(), size_t(c.width) * size_t(c.height));
    for (float d : g.depth) ASSERT_EQ(std::bit_cast<uint32_t>(d), 0x7F61B1E6u);
    for (int16_t o : g.owner) ASSERT_EQ(o, kNoOwner);
    raster_quad(g, v, flat(-1e6, 1e6, -1e6, 1e6), 3);  // nothing to fill in an empty grid
  }
}

// Cell centres on a quad's edge are inside; a nearer quad takes the cells, an equal or farther one
// does not; a triangle (D repeating C) leaves the other half of its box alone.
TEST(CoverageGrid, QuadsFillTheCellsWhoseCentresTheyHold) {
  const HostView v = test_view();
  CoverageGrid g;
  g.clear(v, 4.0 / 3);
  // Centres lie at 4k + 2 dots: x -18 .. 18 and y -18 .. 18 are ten columns and ten rows.
  raster_quad(g, v, flat(-18, 18, -18, 18), 1);
  EXPECT_EQ(cells_of(g, 1), 100u);
  EXPECT_EQ(g.owner_at(40, 26), 1);  // x -18, y' -18
  EXPECT_EQ(g.owner_at(39, 26), kNoOwner);
  EXPECT_EQ(g.depth[size_t(26 * g.width + 40)], 100.0f);
  CoverageGrid reversed;  // the other winding holds the same cells
  reversed.clear(v, 4.0 / 3);
  const QuadCorners q = flat(-18, 18, -18, 18);
  raster_quad(reversed, v, {q[3], q[2], q[1], q[0]}, 1);
  EXPECT_EQ(reversed.owner, g.owner);

  raster_quad(g, v, flat(-18, -10, -18, 18, 100), 2);  // as deep: no change
  EXPECT_EQ(cells_of(g, 2), 0u);
  raster_quad(g, v, flat(-360, 360, -248, 248, 200), 2);  // deeper: only the empty cells
  EXPECT_EQ(cells_of(g, 1), 100u);
  EXPECT_EQ(cells_of(g, 2), g.owner.size() - 100);
  raster_quad(g, v, flat(-9, -1, -17, 17, 50), 3);  // nearer, and twice as large on screen
  EXPECT_EQ(cells_of(g, 3), 5u * 18);

  CoverageGrid t;
  t.clear(v, 4.0 / 3);
  raster_quad(t, v, {{{-18, -18, 100}, {18, -18, 100}, {18, 18, 100}, {18, 18, 100}}}, 4);
  EXPECT_EQ(cells_of(t, 4), 55u) << "the triangle's cells, its diagonal included";
  EXPECT_EQ(t.owner_at(40, 26), kNoOwner);  // x -18, y 18: the upper left corner
  EXPECT_EQ(t.owner_at(40, 35), 4);         // x -18, y -18: corner A
}

// Corners nearer than the view's near distance (or behind the eye) project at the near distance;
// huge corners are cut to the grid; a corner that is no number, or a projection that overflows,
// leaves the quad out.
TEST(CoverageGrid, CornersThatAreNearHugeOrNotNumbers) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Case {
    QuadCorners corners;
    size_t cells;
  };
  CoverageGrid probe;
  probe.clear(test_view(), 4.0 / 3);
  const size_t all = probe.owner.size();
  const std::vector<Case> cases = {
      // At z 0 and behind the eye, 0.5 units project 40 dots out at the near distance of 1.25.
      {flat(-0.5, 0.5, -0.5, 0.5, 0), 20u * 20},
      {flat(-0.5, 0.5, -0.5, 0.5, -30), 20u * 20},
      {flat(-1e30, 1e30, -1e30, 1e30), all},
      {{{{-1e30, -1e30, 1e30}, {1e30, -1e30, 1e30}, {1e30, 1e30, 1e30}, {-1e30, 1e30, 1e30}}}, 50u * 50},
      {flat(-1e308, 1e308, -10, 10), 0},  // x f overflows
      {flat(nan, 10, -10, 10), 0},
      {flat(-10, 10, -10, inf), 0},
      {flat(-10, 10, -10, 10, nan), 0},
      {flat(-10, 10, -10, 10, inf), 0},
      {{{{-10, -10, 100}, {10, -10, 100}, {10, 10, 1e300}, {-10, 10, 100}}}, 0},  // deeper than any float
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    CoverageGrid g;
    g.clear(test_view(), 4.0 / 3);
    raster_quad(g, test_view(), cases[i].corners, 7);
    EXPECT_EQ(cells_of(g, 7), cases[i].cells) << "case " << i;
  }
}

}  // namespace
}  // namespace kelvarn::gfx
