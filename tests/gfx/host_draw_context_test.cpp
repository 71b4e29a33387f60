// The parameters of a host re-draw and the tests made with them: the light of a normal and whether
// the eye is inside a model.
#include "gfx/host_draw_context.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/port_test_support.h"
#include "gfx/host_draw_state.h"

namespace kelvarn::gfx {
namespace {

constexpr uint32_t kSlaveArea = 0x060D1C00;
constexpr HostMatrix kIdentity = {0x10000, 0, 0, 0, 0, 0x10000, 0, 0, 0, 0, 0x10000, 0};

class HostDrawContextTest : public game::PortTest {
 protected:
  void SetUp() override {
    PortTest::SetUp();
    reset_host_draw_state_for_tests();
  }
  void TearDown() override {
    reset_host_draw_state_for_tests();
    PortTest::TearDown();
  }
};

TEST_F(HostDrawContextTest, ContextTakesTheAreasTables) {
  m.write32(0x06018440, 0x16000);
  m.write32(kSlaveArea + 4, 0x00C80000);
  m.write16(kSlaveArea + 0x8C, uint16_t(-5));
  m.write32(kSlaveArea + 0x24, 0x060B01FE);
  for (bool full : {false, true}) {
    set_host_drawing(true, full, 0);
    const HostDrawContext c = init_draw_context(kSlaveArea);
    EXPECT_EQ(c.near_limit, 0x16000);
    EXPECT_EQ(c.depth_limit, 0x00C80000);
    EXPECT_EQ(c.focal, -5);
    EXPECT_EQ(c.slave, 1);
    EXPECT_EQ(c.list_byte, 0xFE);
    EXPECT_EQ(c.full_distance, full);
    EXPECT_EQ(c.shift, 6u);
    EXPECT_EQ(c.depth_mode, 1u);
    EXPECT_EQ(c.scale, 1);
    EXPECT_EQ(c.matrix, HostMatrix{});
    EXPECT_EQ(c.skip, nullptr);
  }
  EXPECT_EQ(init_draw_context(0x060D1400).slave, 0);
}

TEST_F(HostDrawContextTest, VertexLightIsClampedAndIgnoresTheShift) {
  m.write32(kSlaveArea + 0x50, 0x100000);  // light along x, 16 at a unit normal
  m.write32(kSlaveArea + 0x54, 0);
  m.write32(kSlaveArea + 0x58, 0);
  HostDrawContext c = init_draw_context(kSlaveArea);
  c.matrix = kIdentity;
  c.shift = 11;
  struct Case {
    std::array<int32_t, 3> normal;
    int32_t light;
  };
  for (const Case& k : std::vector<Case>{{{0x10000, 0, 0}, 15},
                                         {{0x8000, 0, 0}, 8},
                                         {{0, 0x10000, 0}, 0},
                                         {{-0x10000, 0, 0}, -16},
                                         {{-0x30000, 0, 0}, -16}})
    EXPECT_EQ(vertex_light(c, k.normal, kSlaveArea), k.light) << k.normal[0] << " " << k.normal[1];
  // Turned a quarter about z, a normal along y faces the light.
  c.matrix = {0, -0x10000, 0, 0, 0x10000, 0, 0, 0, 0, 0, 0x10000, 0};
  EXPECT_EQ(vertex_light(c, {0, -0x8000, 0}, kSlaveArea), 8);
}

// A box of +-100 model units; the shift 6 makes one model unit 1/1024 of a unit.
TEST_F(HostDrawContextTest, CameraInsideTheModelsBox) {
  CachedModel box;
  box.vertices = {-100, -100, -100, 100, 100, 100, 0, 50, -20};
  HostDrawContext c;
  c.matrix = kIdentity;
  struct Case {
    int32_t eye_x;  // the eye's model-space x
    double margin;
    bool inside;
  };
  for (const Case& k : std::vector<Case>{{0, 0, true},
                                         {99, 0, true},
                                         {100, 0, false},
                                         {200, 0, false},
                                         {60, 0.03, true},    // 30.72 model units of margin
                                         {60, 0.05, false},   // 51.2
                                         {-60, 0.05, false}}) {
    c.matrix[3] = -k.eye_x * 64;  // the model's origin seen from the eye
    EXPECT_EQ(camera_inside_model(c, box, k.margin), k.inside) << k.eye_x << " " << k.margin;
  }
  // Turned a quarter about y: the eye's camera z is the model's x.
  c.matrix = {0, 0, -0x10000, 0, 0, 0x10000, 0, 0, 0x10000, 0, 0, -150 * 64};
  EXPECT_FALSE(camera_inside_model(c, box, 0));
  c.matrix[11] = -50 * 64;
  EXPECT_TRUE(camera_inside_model(c, box, 0));
  c.matrix = {};  // singular
  EXPECT_FALSE(camera_inside_model(c, box, 0));
}

}  // namespace
}  // namespace kelvarn::gfx
