// The chain pass on a small race frame made by hand: its whole modern polygon list, field by field
// and byte for byte, and the diagnostics' lines for it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "capture_fixture.h"
#include "gfx/chain_pass.h"
#include "gfx/host_draw_state.h"
#include "gfx/modern_polys.h"
#include "support/chain_race_frame.h"
#include "support/kex2_state.h"

namespace kelvarn::gfx {
namespace {

// Runs the chain pass on one prepared race frame and holds the result against a list written out
// beforehand, first field by field and then as raw bytes. SetUp clears the switches and host state
// before it installs the race state and builds the frame, and pass() works from that frame. The
// same list is then expected from the full modern build and while the diagnostics print, so a
// switch may add text but must not alter a polygon.
class ChainRaceTest : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    reset_host_draw_state_for_tests();
    for (const char* name : kSwitches) unsetenv(name);
    reset_chain_switches_for_tests();
    // This has to follow the reset of the host draw state, which would otherwise undo it.
    test::set_up_chain_race_state();
    race = test::chain_race_frame();
  }
  void TearDown() override {
    for (const char* name : kSwitches) unsetenv(name);
    reset_chain_switches_for_tests();
    reset_host_draw_state_for_tests();
    CaptureTest::TearDown();
  }

  std::vector<ModernPolygon> pass() {
    std::vector<ModernPolygon> out(5);  // what a previous field left
    chain_pass(race.frame, out, race.kex1_vram);
    return out;
  }

  // What the pass prints on standard error with one switch set.
  std::string printed(const char* name, const char* value) {
    // The variable is set before the reset, so that the pass sees the new value. It stays set
    // until TearDown; a test that uses two names has both in force from the second call on.
    setenv(name, value, 1);
    reset_chain_switches_for_tests();
    // Only the pass runs between starting and ending the capture, so the text holds nothing else.
    testing::internal::CaptureStderr();
    const std::vector<ModernPolygon> list = pass();
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(same_bytes(list, race.expected)) << name << " changed the list";
    return text;
  }

  // The sizes are compared first, which keeps memcmp within both lists. A byte comparison is
  // stricter than one by value: it tells 0.0 from -0.0 and includes any padding.
  static bool same_bytes(const std::vector<ModernPolygon>& a, const std::vector<ModernPolygon>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(ModernPolygon)) == 0;
  }

  // Both SetUp and TearDown clear the environment from this array, so a switch that a new test
  // sets belongs here too.
  static constexpr const char* kSwitches[] = {"KELVARN_ANCHOR_CHAIN", "KELVARN_CHAIN_DUMP", "KELVARN_PROBE",
                                              "KELVARN_DUST_DBG"};
  test::ChainRaceFrame race;
};

TEST_F(ChainRaceTest, GivesTheListWrittenOutByHand) {
  const std::vector<ModernPolygon> list = pass();
  ASSERT_EQ(list.size(), race.expected.size());
  for (size_t i = 0; i < list.size(); ++i) {
    const ModernPolygon& a = list[i];
    const ModernPolygon& e = race.expected[i];
    SCOPED_TRACE("polygon " + std::to_string(i) + " at " + std::to_string(e.anchor));
    EXPECT_EQ(a.anchor, e.anchor);
    EXPECT_EQ(a.kind, e.kind);
    EXPECT_EQ(a.pmod, e.pmod);
    EXPECT_EQ(a.colr, e.colr);
    EXPECT_EQ(a.srca, e.srca);
    EXPECT_EQ(a.tex_w, e.tex_w);
    EXPECT_EQ(a.tex_h, e.tex_h);
    EXPECT_EQ(a.flip, e.flip);
    EXPECT_EQ(a.gouraud_on, e.gouraud_on);
    EXPECT_EQ(a.gouraud, e.gouraud);
    EXPECT_EQ(a.corner, e.corner);  // the fourth values: half_y, part, solid, fade
    EXPECT_EQ(a.bias, e.bias);
    EXPECT_EQ(a.focal, e.focal);
    EXPECT_EQ(a.near_plane, e.near_plane);
    // Catches what the named fields above miss: a field that was added without a check, or bytes
    // that compare equal as numbers.
    EXPECT_EQ(std::memcmp(&a, &e, sizeof a), 0) << "other bytes differ";
  }
  // A repeated build must not depend on anything the first one left behind.
  EXPECT_TRUE(same_bytes(pass(), list)) << "a second build differs";
}

TEST_F(ChainRaceTest, TheModernBuildOfTheShownFrameIsItsChainPass) {
  // With a single frame in the ring, the build can only show this one.
  state.ring = {race.frame};
  test::Kex2State kex2;
  Captured3DFrame frame;
  ModernPolysCounters counters;
  ASSERT_TRUE(modern_polys(race.kex1_vram.data(), kex2.picture(), 352, 224, 58, 0, frame, &counters, true));
  EXPECT_TRUE(frame.modern);
  EXPECT_EQ(counters.builds, 1u);
  EXPECT_EQ(counters.replaced_commands, frame.replaced.size());
  EXPECT_TRUE(same_bytes(frame.polygons, race.expected));
  // The modern build hands over its polygons and replaced commands; the other three lists must
  // stay empty.
  EXPECT_TRUE(frame.replacing.empty() && frame.insert_before.empty() && frame.insert_after.empty());
}

TEST_F(ChainRaceTest, TheChainDumpShowsTheListsInWalkOrder) {
  // The value picks the field: the frame is field 0, so "1" prints nothing. Chain 010 at steps 1
  // to 16 lies between the local coordinates at 0 and 17, and chain 120 follows the second.
  EXPECT_EQ(printed("KELVARN_CHAIN_DUMP", "0"),
            "local walk 0: 176 112\n"
            "local walk 17: -20 8\n"
            "chain 010 walk 1..16 key -80..-50\n"
            "chain 120 walk 19..34 key -60..-30\n");
  EXPECT_EQ(printed("KELVARN_CHAIN_DUMP", "1"), "");
}

TEST_F(ChainRaceTest, TheProbeShowsThePolygonsAtAPoint) {
  // The point is (12, 0). The centre at x 3 and depth 32 lands there, as 3 x 128 / 32 = 12.
  EXPECT_EQ(printed("KELVARN_PROBE", "0,0,12,0,0.5"),
            "probe field 0: c model 06060100 bb 0 scen 0 block 0 kind 1 tex 0x0 srca 00000 screen (12.000, 0.000) "
            "centre (3.0000, 0.0000, 32.0000) A (2.0000, 1.5000, 32.0000)\n");
  // A last number of -1 gives the ray form, with a line for each polygon hit. Anchor 00040 is the
  // third 32-byte command, hence walk 2.
  EXPECT_EQ(printed("KELVARN_PROBE", "0,0,12.8,0,-1"),
            "ray field 0: #2 c model 06060100 bb 0 scen 0 block 0 kind 1 anchor 00040 bias 0.00 solid 0 part 0 tri 0 "
            "z 32.0000 corners z 32.00 32.00 32.00 32.00 near 0.500 half_y 112 key -78/1 walk 2\n"
            "ray field 0: #3 c model 06060200 bb 0 scen 0 block 0 kind 0 anchor 00060 bias 0.00 solid 0 part 0 tri 1 "
            "z 33.0000 corners z 33.00 33.00 33.00 33.00 near 0.500 half_y 112 key -76/2 walk 3\n");
  // Four numbers are not enough for a probe, and the next value starts at field 1, past this
  // frame; both stay silent.
  EXPECT_EQ(printed("KELVARN_PROBE", "0,0,12,0"), "");
  EXPECT_EQ(printed("KELVARN_PROBE", "1,3,12,0,0.5"), "");
}

}  // namespace
}  // namespace kelvarn::gfx
