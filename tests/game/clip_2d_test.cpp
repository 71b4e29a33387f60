// The 2D clip decision, the clipper's passes and cut points, the first-point moves and the
// emitters with 2D clipping, with the game's decision tables planted.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "game/geometry_fixture.h"
#include "game/geometry_records.h"
#include "game/port/page_06018000.h"
#include "game/port/page_06019000.h"
#include "game/port/page_0601a000.h"
#include "game/render_hooks.h"
#include "support/clip_reference.h"
#include "support/recording_hooks.h"

namespace kelvarn::game {
namespace {

using test::HookCall;

constexpr uint32_t kWork = 0x06090000, kSlots = 0x06091000, kCommand = 0x060C0000 + 8 * 512;

constexpr uint32_t packed(int32_t x, int32_t y) { return uint32_t(x) << 16 | (uint32_t(y) & 0xFFFF); }

const test::ClipTables& kTables = test::clip_tables();

class Clip2dTest : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    test::plant_cut_and_clip_tables();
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
  // n points of one of the clipper's lists from its offset in the area.
  std::vector<uint32_t> list_points(uint32_t list, uint32_t n) {
    std::vector<uint32_t> out;
    for (uint32_t k = 0; k < n; ++k) out.push_back(m.read32(kMaster + list + 8 * k));
    return out;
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

TEST_F(Clip2dTest, TheWindowComesFromTheArgumentAndThePointPatternFromTheArea) {
  // An inside triangle, the area's attribute naming point pattern 1 (A, A, B, C) and the argument none.
  const struct {
    const char* call;
    bool (*clip)();
  } calls[] = {
      {"f_06019a9c screen", [] { return f_06019a9c(kWork, 0); }},
      {"f_06019a9c outer", [] { return f_06019a9c(kWork, 0x0040); }},
      {"f_06019b64", [] { return f_06019b64(kWork); }},
  };
  for (const auto& c : calls) {
    points({{-20, -10, 0}, {30, -10, 0}, {30, 40, 0}});
    m.write16(kMaster + 128, 0x0200);
    for (uint32_t k = 0; k < 4; ++k) m.write32(kCommand + 12 + 4 * k, 0);
    ASSERT_TRUE(c.clip()) << c.call;
    EXPECT_EQ(command_points(), (std::vector<uint32_t>{packed(-20, -10), packed(-20, -10), packed(30, -10),
                                                       packed(30, 40)}))
        << c.call;
  }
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

TEST_F(Clip2dTest, FivePointsSplitByVertexOneAsTheClipperReceivedIt) {
  // A quad with one corner past the outer window's right edge. With V0 off screen the driver
  // puts V1 first (V1, V0, V3, V2), so vertex 1 is the corner outside; without the code bit the
  // order stays and vertex 1 is inside. Each second command inherits the flips made before it.
  struct Row {
    uint32_t v0_code, outcodes;
    std::vector<uint32_t> first, second;
    uint8_t flips_first, flips_second;
  };
  const Row rows[] = {
      {4, 0x00080000,
       {packed(100, -50), packed(400, -50), packed(300, 50), packed(100, 50)},   // T0, T1, T3, T4
       {packed(300, 50), packed(300, 50), packed(400, -16), packed(400, -50)},  // T1, T2, T3, T3 from T3
       0x10, 0x30},
      {0, 0x08000000,
       {packed(100, -50), packed(400, -50), packed(400, -16), packed(100, 50)},  // T0, T1, T2, T4 from T1
       {packed(100, 50), packed(300, 50), packed(400, -16), packed(400, -16)},  // T2, T3, T4, T4
       0x10, 0x10},
  };
  for (const Row& r : rows) {
    points({{450, -50, int32_t(r.v0_code)}, {100, -50, 0}, {100, 50, 0}, {300, 50, 4}});
    m.write8(kCommand + 1, 0);
    m.write32(kWork + PolygonWork::kCommand, kCommand);  // the split before left it at its second
    ASSERT_TRUE(f_06019a08(kWork, 0x0040)) << r.v0_code;
    EXPECT_EQ(m.read32(kMaster + 164), r.outcodes);
    EXPECT_EQ(m.read8(kMaster + 154), 5u);
    EXPECT_EQ(m.read8(kMaster + 155), 8u);
    EXPECT_EQ(command_points(), r.first) << r.v0_code;
    EXPECT_EQ(command_points(kCommand + 32), r.second) << r.v0_code;
    EXPECT_EQ(m.read8(kCommand + 1), r.flips_first);
    EXPECT_EQ(m.read8(kCommand + 33), r.flips_second);
    EXPECT_EQ(m.read32(kWork + 40), kSlots);  // the slots put back
  }
}

TEST_F(Clip2dTest, EightPointsCloseTheSecondListInsideTheThird) {
  // A zigzag whose four edges each cross the top and the bottom: eight points, the closing copy
  // at +384. The second pass's first output replaces it there, so its last edge runs from the
  // eighth point to (-176, 99) and cuts at (-176, 99) rather than at (-176, -112).
  points({{-185, -212, 4}, {-245, 212, 4}, {10, -212, 4}, {-130, 212, 4}});
  m.write16(kCommand, 0x7000);
  ASSERT_TRUE(f_06019a08(kWork, 0));
  EXPECT_EQ(list_points(320, 8),
            (std::vector<uint32_t>{packed(-199, -112), packed(-230, 112), packed(-184, 112), packed(-50, -112),
                                   packed(-23, -112), packed(-96, 112), packed(-143, 112), packed(-173, -112)}));
  const std::vector<uint32_t> t = {packed(-176, 99),  packed(-50, -112), packed(-23, -112), packed(-96, 112),
                                   packed(-143, 112), packed(-173, -112), packed(-176, 99)};
  EXPECT_EQ(m.read8(kMaster + 154), 7u);
  EXPECT_EQ(list_points(384, 7), t);
  EXPECT_EQ(m.read8(kMaster + 384 + 4), 4u);  // the closing copy's outcode byte stays under the crossing
  EXPECT_EQ(m.read8(kMaster + 155), 12u);
  EXPECT_EQ(command_points(), (std::vector<uint32_t>{t[0], t[1], t[4], t[5]}));
  EXPECT_EQ(command_points(kCommand + 32), (std::vector<uint32_t>{t[1], t[2], t[3], t[4]}));
  EXPECT_EQ(command_points(kCommand + 64), (std::vector<uint32_t>{t[0], t[5], t[6], t[6]}));
  EXPECT_EQ(m.read16(kCommand), 0x0000u);
  EXPECT_EQ(m.read16(kCommand + 32), 0x0000u);
  EXPECT_EQ(m.read16(kCommand + 64), 0x7000u);
  EXPECT_EQ(m.read32(kWork + PolygonWork::kCommand), kCommand + 64);
}

TEST_F(Clip2dTest, TriangleOutcodesRepeatTheThirdVertex) {
  // Screen mode against 176 x 112, outer mode against 400 x 300: the fourth byte and the fourth
  // slot repeat the third.
  struct Row {
    uint32_t attribute;
    std::array<int32_t, 3> v1, v2;
    uint32_t outcodes;
  };
  for (const Row& r : {Row{0x0000, {300, -50, 4}, {0, 200, 4}, 0x00080202},
                       Row{0x0040, {450, -50, 4}, {0, 350, 4}, 0x00080202},
                       Row{0x0000, {-300, -150, 4}, {0, -200, 4}, 0x00050101}}) {
    points({{-100, -50, 0}, r.v1, r.v2, {999, 999, 0}});
    m.write32(kWork + PolygonWork::kCommand, kCommand);
    ASSERT_TRUE(f_06019a9c(kWork, r.attribute)) << std::hex << r.outcodes;
    EXPECT_EQ(m.read32(kMaster + 164), r.outcodes);
    EXPECT_EQ(m.read32(kMaster + 256 + 8 * 3), m.read32(kMaster + 256 + 8 * 2));
    EXPECT_EQ(m.read32(kWork + 52), kSlots + 32);
  }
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

uint8_t outcode(int32_t x, int32_t y, int32_t bound_x, int32_t bound_y) {
  return uint8_t((x > bound_x ? 8 : 0) | (x < -bound_x ? 4 : 0) | (y > bound_y ? 2 : 0) | (y < -bound_y ? 1 : 0));
}

TEST_F(Clip2dTest, DriversMatchTheReferenceClipper) {
  // Quads and triangles, convex and not (some with coordinates over the whole 16-bit range), in
  // both window modes, over lists, counts and commands of random bytes. The area's first 512
  // bytes, the four commands and the command the work names must come out equal.
  std::mt19937 random(1614);
  std::uniform_int_distribution<int32_t> near(-800, 800), wide(-32768, 32767), byte(0, 255);
  std::uniform_real_distribution<double> centre(-600, 600), radius(20, 500), turn(0, 6.283185307179586);
  std::map<std::string, int> outcomes;
  for (int i = 0; i < 20000; ++i) {
    const bool outer = i % 2 == 1, triangle = i / 2 % 2 == 1, convex = i / 4 % 2 == 1;
    const uint32_t n = triangle ? 3 : 4;
    std::vector<std::pair<int32_t, int32_t>> corners;
    if (convex) {
      const double cx = centre(random), cy = centre(random), r = radius(random);
      std::vector<double> a;
      for (uint32_t k = 0; k < n; ++k) a.push_back(turn(random));
      std::sort(a.begin(), a.end());
      for (double t : a)
        corners.emplace_back(int32_t(std::lround(cx + r * std::cos(t))), int32_t(std::lround(cy + r * std::sin(t))));
    } else {
      auto& d = i % 32 < 4 ? wide : near;
      for (uint32_t k = 0; k < n; ++k) corners.emplace_back(d(random), d(random));
    }
    if (triangle) corners.push_back(corners[2]);
    const int32_t bound_x = outer ? 400 : kHalfWidth, bound_y = outer ? 300 : kHalfHeight;
    test::ClipCase c;
    for (uint32_t k = 0; k < 4; ++k) {
      const auto [x, y] = corners[k];
      c.points[k] = packed(x, y);
      c.codes[k] = std::abs(x) > kHalfWidth || std::abs(y) > kHalfHeight ? 4 : 0;
      c.outcodes = c.outcodes << 8 | outcode(x, y, bound_x, bound_y);
      if (k < n) {
        m.write32(kSlots + 16 * k, c.points[k]);
        m.write8(kSlots + 16 * k + 7, c.codes[k]);
      }
      m.write32(kWork + 40 + 4 * k, kSlots + 16 * std::min(k, n - 1));
    }
    for (uint32_t a = 152; a < 512; ++a)
      if (a < 168 || a >= 256) m.write8(kMaster + a, uint8_t(byte(random)));
    for (uint32_t a = 0; a < 128; ++a) m.write8(kCommand + a, uint8_t(byte(random)));
    m.write32(kWork + PolygonWork::kCommand, kCommand);
    m.write32(kWork + 32, 0x5A5A5A5A);
    m.write32(kWork + 36, c.outcodes);
    for (uint32_t a = 0; a < 512; ++a) c.area[a] = uint8_t(m.read8(kMaster + a));
    for (uint32_t a = 0; a < 128; ++a) c.commands[a] = uint8_t(m.read8(kCommand + a));

    const test::ClipOutcome want = test::ref_clip_2d(c, kTables, outer, n);
    bool drawn = false;
    std::string fatal = fatal_text([&] { drawn = outer ? f_06019e8a(kWork, n) : f_06019ee0(kWork); });
    if (fatal == "<no fatal error>") fatal.clear();
    ASSERT_EQ(fatal, want.fatal) << i;
    ASSERT_EQ(drawn, want.drawn) << i;
    for (uint32_t a = 0; a < 512; ++a) ASSERT_EQ(m.read8(kMaster + a), c.area[a]) << i << ": area +" << a;
    for (uint32_t a = 0; a < 128; ++a) ASSERT_EQ(m.read8(kCommand + a), c.commands[a]) << i << ": command byte " << a;
    ASSERT_EQ(m.read32(kWork + PolygonWork::kCommand), kCommand + 32 * want.command) << i;
    ASSERT_EQ(m.read32(kWork + 32), 0x5A5A5A5Au) << i;
    for (uint32_t k = 0; k < 4; ++k)
      ASSERT_EQ(m.read32(kWork + 40 + 4 * k), kSlots + 16 * std::min(k, n - 1)) << i;
    const std::string outcome = !want.drawn ? "nothing left" : std::to_string(c.area[154]) + " points";
    ++outcomes[want.fatal.empty() ? outcome : want.fatal];
  }
  // Every split and each way of ending is reached.
  for (const char* seen : {"nothing left", "3 points", "4 points", "5 points", "6 points", "7 points", "8 points",
                           "0x0601a348: more cut points than its table"})
    EXPECT_GE(outcomes[seen], 20) << seen;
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
