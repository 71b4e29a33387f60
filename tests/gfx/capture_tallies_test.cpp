// The step-1 tallies of the game's culling: which counters a facing test and a near-plane drop
// count, by polygon class, against the float reading of the same corners.
#include "gfx/capture_tallies.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <set>
#include <vector>

#include "game/geometry_records.h"
#include "gfx/capture_draw_fixture.h"
#include "gfx/capture_hooks.h"
#include "gfx/host_counters.h"
#include "gfx/host_environment.h"

namespace kelvarn::gfx {
namespace {

constexpr uint32_t kWork = 0x06086000, kVertices = 0x06086100, kModel = 0x06087000;
constexpr int32_t kUnit = 0x10000;
// Coordinates are 16.16 fixed point, with kUnit as 1.0.
constexpr int32_t kZ = 192 * kUnit;  // at the focal length 192 one unit of x is one dot

struct Corner {
  double x, y;  // camera space in units, at depth kZ unless z is given
  int32_t z = kZ;
  int16_t sx = 0, sy = 0;  // the game's screen point
};

class CaptureTalliesTest : public CaptureDrawTest {
 protected:
  void SetUp() override {
    CaptureDrawTest::SetUp();
    ::setenv("KELVARN_STEP1", "1", 1);
    // The reset makes the code read the environment again, so it has to follow the setenv; without
    // it an earlier reading of the switch could stand.
    reset_environment_switches_for_tests();
    set_capture(true);
    // The focal length is reached through this pointer in the work record, so the pointer and the
    // master area must both be filled.
    m.write32(kWork + game::kWorkArea, test::kMasterArea);
    m.write16(test::kMasterArea + game::GeometryArea::kFocal, 192);
    // This makes kModel the current model, the one top_models reports at the end of the facing
    // test.
    capture_hooks().capture_model_begin(0, kModel);
  }
  void TearDown() override {
    ::unsetenv("KELVARN_STEP1");
    reset_environment_switches_for_tests();
    CaptureDrawTest::TearDown();
  }
  void write_corners(const std::vector<Corner>& corners) {
    for (uint32_t k = 0; k < corners.size(); ++k) {
      const uint32_t v = kVertices + 16 * k;
      m.write32(kWork + game::PolygonWork::vertex(k), v);
      // X goes into the high half and y into the low half. The 16-bit casts keep a negative y out
      // of x: (10, -10) packs to 0x000AFFF6.
      m.write32(v, uint32_t(uint16_t(corners[k].sx)) << 16 | uint16_t(corners[k].sy));
      capture_hooks().capture_vertex(v, int32_t(corners[k].x * kUnit), int32_t(corners[k].y * kUnit), corners[k].z);
    }
  }
  // The counters a call moved, each by one.
  template <typename F>
  std::set<size_t> counted(F&& call) {
    // This is a copy of the counter array, not a reference; a reference would follow the call and
    // every difference would be zero.
    const auto before = host_draw_counters().at;
    call();
    std::set<size_t> moved;
    for (size_t k = 0; k < before.size(); ++k) {
      const uint64_t d = host_draw_counters().at[k] - before[k];
      // The returned set can't show that a counter moved twice, so a double count has to fail
      // here.
      EXPECT_LE(d, 1u) << k;
      if (d) moved.insert(k);
    }
    return moved;
  }
};

TEST_F(CaptureTalliesTest, FacingTestsByClass) {
  struct Case {
    const char* what;
    std::vector<Corner> corners;
    uint16_t sign_test;
    uint32_t game_culled;
    bool in_list;  // the polygon note is active: a course block, not other 3D
    // Other 3D uses 48, 52, 56 and 60, and a course block the index 3 lower. The first counts each
    // test that can be judged, the second a cull by the game, the third a float keep of a polygon
    // the game culled, the fourth a float cull.
    std::set<size_t> counters;
  };
  const std::vector<Corner> facing = {{0, 0, kZ, 0, 0}, {10, 0, kZ, 10, 0}, {0, 10, kZ, 0, -10}};
  // At this depth 0.1 unit is 0.1 dot, so the float area is 0.005 square dots although the game's
  // screen points lie a whole dot apart.
  const std::vector<Corner> tiny = {{0, 0, kZ, 0, 0}, {0.1, 0, kZ, 1, 0}, {0, 0.1, kZ, 0, -1}};
  // These are the facing corners with the second and third swapped, which reverses the winding.
  const std::vector<Corner> away = {{0, 0, kZ, 0, 0}, {0, 10, kZ, 0, -10}, {10, 0, kZ, 10, 0}};
  const std::vector<Corner> edge_on = {{0, 0, kZ, 0, 0}, {10, 0, kZ, 10, 0}, {20, 0, kZ, 20, 0}};
  // The second corner has z = 0 and can't be projected, so only counter 68 moves, even though the
  // game culled the polygon.
  const std::vector<Corner> behind = {{0, 0, kZ, 0, 0}, {10, 0, 0, 10, 0}, {0, 10, kZ, 0, -10}};
  for (const Case& c : std::vector<Case>{
           {"a float keep the game culled, large, other 3D", facing, 0x4015, 1, false, {48, 52, 56, 76}},
           {"a float keep the game culled, tiny, course block", tiny, 0x4015, 1, true, {45, 49, 53, 69}},
           {"kept by both", facing, 0x4015, 0, false, {48}},
           {"a float cull the game kept", away, 0x4015, 0, false, {48, 60}},
           {"culled by both", away, 0x4011, 1, true, {45, 49, 57}},
           {"edge-on culled at zero, flat", edge_on, 0x4011, 1, false, {48, 52, 60, 64}},
           {"edge-on kept above zero, no area", edge_on, 0x4015, 1, false, {48, 52, 56, 64, 73}},
           {"a corner at the eye", behind, 0x4015, 1, false, {68}},
       }) {
    write_corners(c.corners);
    // The word decides how the float reading treats zero area: the same edge-on corners move 60
    // with 0x4011, but 56 and 73 with 0x4015.
    m.write16(0x06018DAA, c.sign_test);
    host_draw_state().note.active = c.in_list;
    EXPECT_EQ(counted([&] { capture_hooks().tally_facing(kWork, c.game_culled); }), c.counters) << c.what;
  }
  // Of other 3D, the float keeps count by model: the two cases above.
  EXPECT_EQ(top_models(8), (std::vector<std::pair<uint32_t, uint64_t>>{{kModel, 2}}));
  // Nothing without the switch or the capture.
  ::unsetenv("KELVARN_STEP1");
  reset_environment_switches_for_tests();
  write_corners(facing);
  EXPECT_TRUE(counted([&] { capture_hooks().tally_facing(kWork, 1); }).empty());
  ::setenv("KELVARN_STEP1", "1", 1);
  reset_environment_switches_for_tests();
  // The switch is on again here, so the capture alone accounts for the empty result.
  set_capture(false);
  EXPECT_TRUE(counted([&] { capture_hooks().tally_facing(kWork, 1); }).empty());
}

TEST_F(CaptureTalliesTest, NearDropsAllOrSomeCornersBehind) {
  const int32_t near = int32_t(m.read32(test::kMasterArea + game::GeometryArea::kNear));
  // A corner exactly at the near distance counts as in front; one fixed-point step less, 1/65536
  // of a unit, is behind.
  const int32_t in_front = near, behind = near - 1;
  struct Case {
    uint16_t attribute;
    std::array<int32_t, 4> z;
    std::set<size_t> counters;
  };
  // Counter 80 means every corner is behind, 84 only some. In the last row attribute bit 0 is set
  // and the fourth corner is left out, so its being in front doesn't turn 80 into 84.
  for (const Case& c : std::vector<Case>{{0x0000, {behind, behind, behind, behind}, {80}},
                                         {0x0000, {behind, in_front, behind, behind}, {84}},
                                         {0x0000, {behind, in_front, in_front, behind}, {84}},
                                         {0x0000, {in_front, in_front, in_front, in_front}, {}},
                                         {0x0001, {behind, behind, behind, in_front}, {80}}}) {
    write_corners({{0, 0, c.z[0]}, {1, 0, c.z[1]}, {0, 1, c.z[2]}, {1, 1, c.z[3]}});
    m.write16(test::kMasterArea + game::GeometryArea::kAttribute, c.attribute);
    EXPECT_EQ(counted([&] { capture_hooks().tally_near_cull(kWork); }), c.counters) << c.z[1] << " " << c.attribute;
  }
}

}  // namespace
}  // namespace kelvarn::gfx
