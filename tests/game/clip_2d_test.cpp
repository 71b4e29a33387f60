// The 2D clip decision, the clipper's passes and cut points, the first-point moves and the
// emitters with 2D clipping, with the game's decision tables planted.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "game/geometry_fixture.h"
#include "game/geometry_records.h"
#include "game/port/page_06018000.h"
#include "game/port/page_06019000.h"
#include "game/port/page_0601a000.h"
#include "game/render_hooks.h"
#include "support/recording_hooks.h"

namespace kelvarn::game {
namespace {

using test::HookCall;

constexpr uint32_t kWork = 0x06090000, kSlots = 0x06091000, kCommand = 0x060C0000 + 8 * 512;

constexpr uint32_t packed(int32_t x, int32_t y) { return uint32_t(x) << 16 | (uint32_t(y) & 0xFFFF); }

class Clip2dTest : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    // The passes' tables by (outcode of p, outcode of q), 1 the low side, 2 the high side.
    const int16_t first[16] = {62, 82, 110, 218, 138, 218, 156, 218, 178, 196, 218, 218, 218, 218, 218, 218};
    for (uint32_t i = 0; i < 16; ++i) {
      m.write16(0x0601A0D4 + 2 * i, uint16_t(first[i]));
      m.write16(0x0601A238 + 2 * i, uint16_t(first[i] - 12));
    }
    const int16_t cuts[17] = {22, 22, 22, 30, 54, 78, 230, 386, 502, 0, 0, 0, 0, 0, 0, 0, 0};
    for (uint32_t i = 0; i < 17; ++i) m.write16(0x0601A35C + 2 * i, uint16_t(cuts[i]));
    for (uint32_t i = 0; i < 8; ++i) m.write16(0x0601A5F8 + 2 * i, uint16_t(i < 5 ? 8 * i : 0));
    m.write32(kMaster + 16, 400);  // outer window
    m.write32(kMaster + 20, 300);
    m.write32(kWork + kWorkArea, kMaster);
    m.write32(kWork + PolygonWork::kCommand, kCommand);
    for (uint32_t k = 0; k < 4; ++k) m.write32(kWork + 40 + 4 * k, kSlots + 16 * k);
  }
  // The slots' screen points and code bytes.
  void points(const std::vector<std::array<int32_t, 3>>& p) {
    for (uint32_t k = 0; k < p.size(); ++k) {
      m.write32(kSlots + 16 * k, packed(p[k][0], p[k][1]));
      m.write32(kSlots + 16 * k + 4, 0x40000u | uint32_t(p[k][2]));
    }
  }
  std::vector<uint32_t> command_points(uint32_t command = kCommand) {
    std::vector<uint32_t> out;
    for (uint32_t k = 0; k < 4; ++k) out.push_back(m.read32(command + 12 + 4 * k));
    return out;
  }
};

TEST_F(Clip2dTest, BoxTestsCountTheScreenBoundAsInsideAndTheOuterBoundAsReached) {
  const uint32_t screen = uint32_t(kHalfWidth) << 16 | uint32_t(kHalfHeight);
  struct Case {
    int32_t max_x;
    bool not_inside, reaches_outer;
  };
  for (const Case& c : {Case{kHalfWidth, false, false}, Case{kHalfWidth + 1, true, false}, Case{399, true, false},
                        Case{400, true, true}}) {
    points({{-10, -10, 0}, {c.max_x, -10, 0}, {c.max_x, 10, 0}, {-10, 10, 0}});
    f_06019bec(kWork);
    EXPECT_EQ(f_06019c70(kWork, screen), c.not_inside) << c.max_x;
    EXPECT_FALSE(f_06019c50(kWork, screen));
    EXPECT_EQ(f_06019c90(kWork), c.reaches_outer) << c.max_x;
  }
  points({{176, -112, 0}});
  EXPECT_EQ(f_06019bb8(kSlots, 176, 112), 0u);
  EXPECT_EQ(f_06019bb8(kSlots, 175, 111), 8u | 1u);
  EXPECT_TRUE(f_06019df4(packed(-177, 0), 176, 112));
  EXPECT_FALSE(f_06019df4(packed(-176, -112), 176, 112));
}

TEST_F(Clip2dTest, InsideQuadIsOneCommandInSlotOrderOrByPattern) {
  // Outer mode writes slot order; screen mode goes by the point pattern (index 1: A, A, B, C).
  points({{-176, -10, 0}, {176, -10, 0}, {176, 112, 0}, {-176, 10, 0}});
  m.write8(kCommand + 4, 0xFF);
  ASSERT_TRUE(f_06019a08(kWork, 0x0240));
  EXPECT_EQ(m.read8(kCommand + 4), 0xF9u);
  EXPECT_EQ(m.read8(kMaster + 155), 4u);
  EXPECT_EQ(command_points(), (std::vector<uint32_t>{packed(-176, -10), packed(176, -10), packed(176, 112),
                                                     packed(-176, 10)}));
  m.write16(kMaster + 128, 0x0200);
  ASSERT_TRUE(f_06019a08(kWork, 0x0200));
  EXPECT_EQ(command_points(), (std::vector<uint32_t>{packed(-176, -10), packed(-176, -10), packed(176, -10),
                                                     packed(176, 112)}));
}

TEST_F(Clip2dTest, ScreenModeClipsAtTheRightEdge) {
  points({{-100, -50, 4}, {300, -50, 4}, {300, 50, 4}, {-100, 50, 4}});
  m.write32(kWork + 32, 0x12345678);
  ASSERT_TRUE(f_06019a08(kWork, 0));
  EXPECT_EQ(command_points(), (std::vector<uint32_t>{packed(-100, -50), packed(176, -50), packed(176, 50),
                                                     packed(-100, 50)}));
  EXPECT_EQ(m.read8(kMaster + 155), 4u);
  EXPECT_EQ(m.read8(kMaster + 153), 0u);
  EXPECT_EQ(m.read32(kMaster + 164), 0x00080800u);
  EXPECT_EQ(m.read32(kWork + 32), 0x12345678u);  // put back by the driver
  points({{200, -50, 4}, {300, -50, 4}, {300, 50, 4}, {200, 50, 4}});
  EXPECT_FALSE(f_06019a08(kWork, 0));  // wholly outside
}

TEST_F(Clip2dTest, SixPointsSplitByVertexOneAndTheFirstCommandGoesOn) {
  // V1 above the screen, V2 right of it: the outline comes out with six points.
  points({{-100, -50, 0}, {100, -200, 4}, {300, 50, 4}, {-100, 50, 0}});
  m.write16(kCommand, 0x7000);
  ASSERT_TRUE(f_06019a08(kWork, 0));
  EXPECT_EQ(m.read32(kMaster + 164), 0x00010800u);
  EXPECT_EQ(m.read8(kMaster + 155), 8u);
  std::vector<uint32_t> t;
  for (uint32_t k = 0; k < 6; ++k) t.push_back(m.read32(kMaster + 384 + 8 * k));
  EXPECT_EQ(t, (std::vector<uint32_t>{packed(-100, -50), packed(-17, -112), packed(170, -112), packed(176, -105),
                                      packed(176, 50), packed(-100, 50)}));
  // Vertex 1 outside: T0, T1, T4, T5 then T1, T2, T3, T4.
  EXPECT_EQ(command_points(), (std::vector<uint32_t>{t[0], t[1], t[4], t[5]}));
  EXPECT_EQ(command_points(kCommand + 32), (std::vector<uint32_t>{t[1], t[2], t[3], t[4]}));
  EXPECT_EQ(m.read16(kCommand), 0x0000u);       // the first goes on to the next command
  EXPECT_EQ(m.read16(kCommand + 32), 0x7000u);  // the last keeps its control word
}

TEST_F(Clip2dTest, FirstPointMovesAndTheirFlips) {
  // f_06019dac: point 2 the first on the screen gives 2, 3, 0, 1 and both flips.
  const uint32_t off = packed(500, 0), on = packed(10, 10);
  const uint32_t pts[4] = {off, packed(-500, 0), on, packed(0, 300)};
  for (uint32_t k = 0; k < 4; ++k) m.write32(kCommand + 12 + 4 * k, pts[k]);
  m.write8(kCommand + 1, 0x05);
  f_06019dac(kWork);
  EXPECT_EQ(command_points(), (std::vector<uint32_t>{pts[2], pts[3], pts[0], pts[1]}));
  EXPECT_EQ(m.read8(kCommand + 1), 0x35u);
  EXPECT_EQ(f_06019e14(kCommand), 0u);

  // f_06019f38: V0 off screen and V1 not gives V1, V0, V3, V2 and the horizontal flip.
  points({{300, 0, 4}, {10, 0, 0}, {20, 0, 0}, {300, 10, 4}});
  m.write32(kWork + 36, 0x08000008);
  m.write8(kCommand + 1, 0);
  f_06019f38(kWork, 4);
  EXPECT_EQ(m.read32(kWork + 40), kSlots + 16);
  EXPECT_EQ(m.read32(kWork + 44), kSlots);
  EXPECT_EQ(m.read32(kWork + 48), kSlots + 48);
  EXPECT_EQ(m.read32(kWork + 52), kSlots + 32);
  EXPECT_EQ(m.read32(kWork + 36), 0x00080800u);
  EXPECT_EQ(m.read8(kCommand + 1), 0x10u);

  // f_0601a604 with every vertex off screen: the smallest |x| + |y|, the later one on a tie.
  for (uint32_t last : {packed(0, 150), packed(230, 0)}) {
    points({{400, 0, 4}, {-200, 30, 4}, {300, 300, 4}, {0, 0, 4}});
    const uint32_t four[4] = {packed(400, 0), packed(-200, 30), packed(300, 300), last};
    for (uint32_t k = 0; k < 4; ++k) m.write32(kWork + 4 + 4 * k, four[k]);
    m.write8(kCommand + 1, 0);
    f_0601a604(kWork);
    EXPECT_EQ(command_points(), (std::vector<uint32_t>{four[3], four[2], four[1], four[0]}));
    EXPECT_EQ(m.read8(kCommand + 1), 0x20u);
  }
}

TEST_F(Clip2dTest, CrossingsFollowTheDividerRule) {
  // Equal y: d = 0 gives x_H - 1 when num >= 0 and x_H when num < 0.
  EXPECT_EQ(f_0601a1bc(packed(10, 5), packed(50, 5), 112), packed(10, 112));
  EXPECT_EQ(f_0601a1bc(packed(50, 5), packed(10, 5), 112), packed(49, 112));
  EXPECT_EQ(f_0601a1bc(packed(50, 5), packed(10, 5), -112), packed(50, -112));
  // An ordinary crossing, from the point with the smaller y.
  EXPECT_EQ(f_0601a1bc(packed(0, -200), packed(100, 0), -112), packed(44, -112));
}

TEST_F(Clip2dTest, ConvexPolygonsStayInTheirWindowWithOneCommandPerTwoExtraPoints) {
  std::mt19937 random(109);
  std::uniform_real_distribution<double> centre(-600, 600), radius(20, 500), turn(0, 6.283185307179586);
  int clipped = 0;
  for (int i = 0; i < 4000; ++i) {
    const bool outer = i % 2 == 1;
    const double cx = centre(random), cy = centre(random), r = radius(random);
    std::array<double, 4> a{turn(random), turn(random), turn(random), turn(random)};
    std::sort(a.begin(), a.end());
    std::vector<std::array<int32_t, 3>> corners;
    for (double t : a) {
      const int32_t x = int32_t(std::lround(cx + r * std::cos(t))), y = int32_t(std::lround(cy + r * std::sin(t)));
      corners.push_back({x, y, std::abs(x) > kHalfWidth || std::abs(y) > kHalfHeight ? 4 : 0});
    }
    points(corners);
    m.write8(kMaster + 154, 0xFF);
    m.write32(kWork + PolygonWork::kCommand, kCommand);  // a split leaves it at its last command
    if (!f_06019a08(kWork, outer ? 0x40 : 0)) continue;
    const uint32_t units = m.read8(kMaster + 155), made = m.read8(kMaster + 154);
    if (made != 0xFF) {
      ++clipped;
      ASSERT_GE(made, 3u) << i;
      ASSERT_LE(made, 8u) << i;
      ASSERT_EQ(units, made <= 4 ? 4u : made <= 6 ? 8u : 12u) << i;
    }
    const int32_t w = outer ? 400 : kHalfWidth, h = outer ? 300 : kHalfHeight;
    for (uint32_t c = 0; c < units / 4; ++c)
      for (uint32_t p : command_points(kCommand + 32 * c)) {
        ASSERT_LE(std::abs(int16_t(p >> 16)), w + 1) << i;
        ASSERT_LE(std::abs(int16_t(p & 0xFFFF)), h + 1) << i;
      }
  }
  EXPECT_GT(clipped, 500);
}

TEST_F(Clip2dTest, FatalTexts) {
  points({{-100, -50, 4}, {300, -50, 4}, {300, 50, 4}, {-100, 50, 4}});
  m.write16(0x0601A238 + 2 * 2, 7);
  EXPECT_EQ(fatal_text([&] { f_06019a08(kWork, 0); }), "0x0601a200: edge case outside its table");
  EXPECT_EQ(m.read32(kWork + 40), kSlots);  // put back after the fatal error
  m.write16(0x0601A0D4, 7);
  EXPECT_EQ(fatal_text([&] { f_06019a08(kWork, 0); }), "0x0601a090: edge case outside its table");
  m.write16(0x0601A0D4, 62);
  m.write16(0x0601A238 + 2 * 2, 98);
  m.write16(0x0601A35C + 2 * 4, 0);
  EXPECT_EQ(fatal_text([&] { f_06019a08(kWork, 0); }), "0x0601a348: more cut points than its table");
  m.write16(0x0601A5F8, 3);
  EXPECT_EQ(fatal_text([&] { f_0601a5c4(kWork, 0); }), "0x0601a5c4: point pattern outside its table");
}

TEST_F(Clip2dTest, EmitterClosesTheBegunCommandOnAFatalClip) {
  points({{-100, -50, 4}, {300, -50, 4}, {300, 50, 4}, {-100, 50, 4}});
  m.write16(kMaster + 128, 0x0000);
  m.write16(0x0601A0D4, 7);
  test::RecordingHooks hooks;
  RenderHooksScope scope(hooks);
  EXPECT_EQ(fatal_text([&] { f_06018cac(kWork); }), "0x0601a090: edge case outside its table");
  EXPECT_EQ(hooks.named("capture_command_commit"),
            (std::vector<HookCall>{{"capture_command_commit", {kWork, 0, 1}}}));
  EXPECT_EQ(m.read16(kMaster + 136), 512u);
  m.write16(0x0601A0D4, 62);
  hooks.calls.clear();
  f_06018cac(kWork);
  EXPECT_EQ(hooks.named("capture_command_commit"),
            (std::vector<HookCall>{{"capture_command_commit", {kWork, 1, 0}}}));
  EXPECT_EQ(m.read16(kMaster + 136), 516u);
}

}  // namespace
}  // namespace kelvarn::game
