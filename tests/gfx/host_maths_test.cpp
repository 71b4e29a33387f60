// Host drawing's matrix operations and its screen test of an object.
#include "gfx/host_maths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/geometry_fixture.h"
#include "gfx/cached_model.h"
#include "gfx/host_draw_state.h"

namespace kelvarn::gfx {
namespace {

constexpr HostMatrix kIdentity = {0x10000, 0, 0, 0, 0, 0x10000, 0, 0, 0, 0, 0x10000, 0};

class HostMathsTest : public game::GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    reset_host_draw_state_for_tests();
  }
  void TearDown() override {
    reset_host_draw_state_for_tests();
    GeometryTest::TearDown();
  }
};

TEST_F(HostMathsTest, QuarterTurnScaleAndMove) {
  m.write16(0x060A15A0 + 4 * 0x400, 0x4000);  // a quarter turn: sine 1, cosine 0
  m.write16(0x060A15A0 + 4 * 0x400 + 2, 0);
  HostMatrix r = kIdentity;
  rotate_matrix_columns(r, 0, 1, 0x4000);
  EXPECT_EQ(r, (HostMatrix{0, 0x10000, 0, 0, -0x10000, 0, 0, 0, 0, 0, 0x10000, 0}));
  scale_matrix_columns(r, 0x20000, 0x8000, 0x30000);
  EXPECT_EQ(r, (HostMatrix{0, 0x8000, 0, 0, -0x20000, 0, 0, 0, 0, 0, 0x30000, 0}));
  translate_matrix(r, 0x10000, 0x20000, -0x10000);
  EXPECT_EQ(r[3], 0x10000);
  EXPECT_EQ(r[7], -0x20000);
  EXPECT_EQ(r[11], -0x30000);
  m.write32(0x06090000, 0x10000);
  m.write32(0x06090004, 0);
  m.write32(0x06090008, 0);
  translate_matrix_by_guest(r, 0x06090000);
  EXPECT_EQ(r[7], -0x40000);
}

// The master area's focal length 192 at z 192 units makes one unit of x one dot.
TEST_F(HostMathsTest, OnScreenBounds) {
  constexpr int32_t kZ = 192 << 16;
  struct Case {
    double aspect;
    bool full;
    int32_t tx, z;
    bool on, past;
  };
  for (const Case& c : std::vector<Case>{{4.0 / 3, false, 178 << 16, kZ, true, false},
                                         {4.0 / 3, false, 179 << 16, kZ, false, false},
                                         {4.0 / 3, false, -178 << 16, kZ, true, false},
                                         {16.0 / 9, false, 237 << 16, kZ, true, false},
                                         {16.0 / 9, false, 238 << 16, kZ, false, false},
                                         {4.0 / 3, false, 0, 0xFA0000, false, true},
                                         {4.0 / 3, true, 0, 0xFA0000, true, true},
                                         {4.0 / 3, true, 0, 0xF9FFFF, true, false}}) {
    set_host_drawing(true, c.full, c.aspect);
    HostMatrix o = kIdentity;
    o[3] = c.tx;
    o[11] = c.z;
    bool past = !c.past;
    EXPECT_EQ(on_screen(o, 0, past), c.on) << c.tx << " " << c.aspect;
    EXPECT_EQ(past, c.past) << c.tx;
  }
  // At or behind the eye: off screen, past_limit left alone.
  HostMatrix behind = kIdentity;
  bool past = true;
  EXPECT_FALSE(on_screen(behind, 0, past));
  EXPECT_TRUE(past);
  // The radius widens the horizontal bound twice over, the vertical by half.
  HostMatrix wide = kIdentity;
  wide[3] = 188 << 16;
  wide[7] = 115 << 16;
  wide[11] = kZ;
  set_host_drawing(true, false, 4.0 / 3);
  EXPECT_FALSE(on_screen(wide, 4 << 16, past));
  EXPECT_TRUE(on_screen(wide, 6 << 16, past));
}

TEST_F(HostMathsTest, ElevationAboveTheViewsHorizon) {
  HostView& v = host_draw_state().views[1];
  v.matrix = kIdentity;
  v.focal = 192;
  EXPECT_DOUBLE_EQ(elevation(1, 0, 1, 1), 192.0);
  EXPECT_DOUBLE_EQ(elevation(1, 0, 3, 4), 144.0);
  EXPECT_DOUBLE_EQ(elevation(1, 5, -3, 4), -192.0 * 3 / std::sqrt(41.0));
  v.matrix[5] = 0x20000;  // the up column is normalised
  EXPECT_DOUBLE_EQ(elevation(1, 0, 3, 4), 144.0);
  v.matrix[5] = 0;  // no up column: on the horizon
  EXPECT_DOUBLE_EQ(elevation(1, 0, 3, 4), 0.0);
}

// Vertices placed by the view's matrix: with the shift 0 a model unit is 1/65536 of a unit.
TEST_F(HostMathsTest, LowestElevationOfAModel) {
  HostView& v = host_draw_state().views[0];
  v.matrix = kIdentity;
  v.matrix[11] = 100;
  v.focal = 192;
  CachedModel model;
  model.vertices = {0, 10, 0, 0, -20, 0, 40, -20, 0};
  double up = 0;
  EXPECT_DOUBLE_EQ(lowest_elevation(0, model, 0, &up), 192.0 * -20 / 100);
  EXPECT_DOUBLE_EQ(up, std::sqrt(20.0 * 20 + 100 * 100) * (192.0 * -20 / 100) / 192 / 65536);
  // The shift scales the vertices: the first lowest one is kept.
  EXPECT_DOUBLE_EQ(lowest_elevation(0, model, 2, nullptr), 192.0 * -80 / 100);
  EXPECT_EQ(lowest_elevation(0, CachedModel{}, 0, &up), 1e30);
}

TEST_F(HostMathsTest, NodeMatrixTakesTheHostsBobOnlyForTheBobbingHandler) {
  constexpr uint32_t kMatrix = 0x06090000, kNode = 0x06090100, kBob = 0x0601CCCC;
  const HostMatrix guest = {0, 0x10000, 0, 0x50000, 0, 0x20000, 0, 0, 0, -0x10000, 0, 0x300000};
  for (uint32_t k = 0; k < 12; ++k) m.write32(kMatrix + 4 * k, uint32_t(guest[k]));
  m.write32(kNode + 44, 0);                    // the game's angle: sine 0
  m.write16(0x060A15A0 + 4 * 0x400, 0x4000);   // the host's, a quarter turn: sine 1
  const uint32_t quarter = 0x4000, same = 0;
  EXPECT_EQ(read_node_matrix(kMatrix, kNode, kBob, nullptr), guest);
  EXPECT_EQ(read_node_matrix(kMatrix, kNode, 0x0601CCC0, &quarter), guest);
  EXPECT_EQ(read_node_matrix(kMatrix, kNode, kBob, &same), guest);
  // k = 0x10000 x 0x19999999 >> 32 = 0x1999, moved along the matrix's second column.
  HostMatrix bobbed = guest;
  bobbed[3] += 0x1999;
  bobbed[7] += 0x3332;
  bobbed[11] -= 0x1999;
  EXPECT_EQ(read_node_matrix(kMatrix, kNode, kBob, &quarter), bobbed);
  // The game's bob taken out: the host at 0, the game at the quarter turn.
  m.write32(kNode + 44, quarter);
  bobbed = guest;
  bobbed[3] -= 0x1999;
  bobbed[7] -= 0x3332;
  bobbed[11] += 0x1999;
  EXPECT_EQ(read_node_matrix(kMatrix, kNode, kBob, &same), bobbed);
}

}  // namespace
}  // namespace kelvarn::gfx
