// The animated-node hooks behind the game's ported scenery and animal routines: substitution at the
// host's frame, the anim check's tags and counts, and the host's drawing of culled nodes.
#include "gfx/anim_hooks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "game/port/page_0601b000.h"
#include "game/port/page_0601c000.h"
#include "game/render_hooks.h"
#include "gfx/anim_check.h"
#include "gfx/anim_fixture.h"
#include "gfx/capture_hooks.h"
#include "gfx/capture_state.h"

namespace kelvarn::gfx {
namespace {

using game::SceneryEntry;

// Runs game routines on one node, E, with the capture hooks installed, so that the game's polygons
// land in the capture and the host's in host_draw_state(), and compares the two lists. Other tests
// call the substitution, the check or the drawing of culled nodes directly. The animation state is
// found by the node's address and outlives a draw, so a test can plant a state before drawing. The
// host drawing, side run and anim check switches decide which lists and counters change.
constexpr uint32_t E = 0x06074000;  // the node
constexpr uint32_t kPartModel = 0x06091000, kFrames = 0x06090000, kFlagFrames = 0x06092000;
constexpr uint32_t kFlagModel = 0x06093000, kObjectModel = 0x06094000;
constexpr uint32_t kStandingA = 0x0601CE64, kStandingB = 0x0601CE78;
constexpr int64_t kStamp = 5;

class AnimHooksTest : public AnimDrawTest {
 protected:
  // Counter 0 holds the frame number; setting it to kStamp lets a test place a state's last_drawn
  // one frame back. Host drawing is on at 4:3, without the full draw distance.
  void SetUp() override {
    AnimDrawTest::SetUp();
    set_host_drawing(true, false, 4.0 / 3.0);
    host_draw_counters().at[0] = uint64_t(kStamp);
    quad(kPartModel, 256);
    quad(kFlagModel, 512);
    quad(kObjectModel, 512);
    // One part whose x offset in frame f is f units.
    for (uint32_t f = 0; f < 40; ++f) m.write32(kFrames + 20 * f, uint32_t(fx(f)));
    // Both lists share one model and one frame table: a limit of 30, one part, and 20 bytes per
    // frame, so the part's x tells which frame was drawn.
    for (uint32_t table : {kStandingA, kStandingB}) {
      m.write16(table, 30);
      m.write16(table + 2, 1);
      m.write32(table + 4, kFrames);
      m.write32(table + 8, kPartModel);
    }
    m.write32(E + SceneryEntry::kZ, uint32_t(fx(10)));
    m.write16(E + SceneryEntry::kSecond, 40);  // long pauses: the animal holds its frames
    m.write16(E + SceneryEntry::kPhase, 40);
    m.write32(kFlagFrames, kFlagModel);
  }
  // The hooks stay installed only while the scope lives, which is for this one draw.
  void standing_animal() {
    game::RenderHooksScope scope(capture_hooks());
    game::f_0601c83c(kView, E);
  }
  // Turns the same node into a flag: its model word now points to a frame table, and phase 0 picks
  // the first entry, kFlagModel.
  void flag() {
    m.write32(E + SceneryEntry::kModel, kFlagFrames);
    m.write16(E + SceneryEntry::kPhase, 0);
    game::RenderHooksScope scope(capture_hooks());
    game::f_0601c326(kView, E);
  }
  static const CapturePolygons& game_polygons() { return capture_state().frame.polygons; }
  static std::array<uint64_t, kStep1CounterCount>& step1() { return step1_counters(); }
};

// No state exists beforehand, so the draw makes one and brings it into line with the node. The two
// then agree, nothing is replaced and counter 36 stays 0.
TEST_F(AnimHooksTest, AHostFrameEqualToTheGamesLeavesTheGamesPolygons) {
  standing_animal();
  ASSERT_EQ(game_polygons().size(), 2u);  // parts A and B
  for (const CapturePolygon& p : game_polygons()) {
    EXPECT_EQ(p.host_drawn, 0);
    EXPECT_EQ(p.anim_tag, 0u);  // no anim check: no tag
  }
  EXPECT_TRUE(host_list().empty());
  const AnimState* state = find_anim_state(E);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->unchanged, 1);
  EXPECT_EQ(state->last_drawn, kStamp);
  EXPECT_EQ(counter(36), 0u);
  EXPECT_FALSE(host_draw_state().part_drawn);  // cleared after the game's draw
}

TEST_F(AnimHooksTest, ADifferentHostFrameMarksTheGamesPolygonsAndDrawsTheHostsInstead) {
  AnimState& state = *anim_state(E, 0x0601C83C);
  state.frame_a = 2;  // the game's node stands at frame 0
  state.last_drawn = kStamp - 1;  // drawn by the host in the previous frame: not reloaded
  standing_animal();
  ASSERT_EQ(game_polygons().size(), 2u);
  for (const CapturePolygon& p : game_polygons()) EXPECT_EQ(p.host_drawn, 1);
  ASSERT_EQ(host_list().size(), 2u);
  EXPECT_EQ(models_of(host_list()), std::set<uint32_t>{kPartModel});
  const CapturePolygon& game_a = game_polygons()[0];
  // The host's part A is at frame 2 and the game's at frame 0, so the same corner lies 2 units
  // apart. The game's vertex is 16.16 fixed point and is reached through the polygon's pattern.
  EXPECT_NEAR(host_list()[0].vertices[0][0] - game_a.vertices[game_a.pattern[0]].x / 65536.0, 2.0, 1.0 / 256);
  EXPECT_EQ(counter(36), 1u);
  EXPECT_EQ(counter(37), 2u);
  EXPECT_FALSE(host_draw_state().part_drawn);
}

TEST_F(AnimHooksTest, TheAnimCheckTagsTheGamesPolygonsAndFindsThemMadeAgain) {
  set_anim_check(true);
  // Both draws use node E, and the lists and counts are emptied each time so that the figures
  // belong to one draw. The flag is of another kind than the animal, so its state is made afresh.
  for (const auto& draw : {std::function<void()>([this] { standing_animal(); }), std::function<void()>([this] { flag(); })}) {
    capture_state().frame.polygons.clear();
    host_draw_state().anim.check_lists.clear();
    step1() = {};
    draw();
    ASSERT_FALSE(game_polygons().empty());
    const uint32_t tag = game_polygons()[0].anim_tag;
    EXPECT_NE(tag, 0u);
    for (const CapturePolygon& p : game_polygons()) EXPECT_EQ(p.anim_tag, tag);
    EXPECT_EQ(current_anim_tag(), 0u);
    check_anim_nodes(capture_state().frame);
    const uint64_t n = game_polygons().size();
    // Counters 6 and 7 go up by one for the node, 8 to 10 by its polygons: two for the animal's
    // parts, one for the flag.
    EXPECT_EQ(step1()[6], 1u);
    EXPECT_EQ(step1()[7], 1u);
    EXPECT_EQ(step1()[8], n);
    EXPECT_EQ(step1()[9], n);
    EXPECT_EQ(step1()[10], n);
    EXPECT_TRUE(host_list().empty());  // the check's drawing stays in its own list
  }
}

TEST_F(AnimHooksTest, ANodeMadeAgainWithOnePolygonMoreCountsOnlyAsMadeAgain) {
  set_anim_check(true);
  ::setenv("KELVARN_HOST_DEBUG", "1", 1);
  FrameCapture frame;
  CapturePolygon game;
  game.anim_tag = 7;
  frame.polygons = {game, game};
  frame.polygons.push_back(game);
  frame.polygons.back().replayed = 1;  // a side run's: not the node's
  // Three host polygons against the game's two: the lengths differ, so only counter 6 rises and 7
  // to 10 stay 0.
  host_draw_state().anim.check_lists[7].resize(3);
  testing::internal::CaptureStderr();
  check_anim_nodes(frame);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "anim check: tag 7: game 2 polygons, host 3\n");
  EXPECT_EQ((std::vector<uint64_t>(step1().begin() + 6, step1().end())), (std::vector<uint64_t>{1, 0, 0, 0, 0}));
  set_anim_check(false);
  // With the check off, the same frame leaves the counts as they were.
  check_anim_nodes(frame);
  EXPECT_EQ(step1()[6], 1u);
}

TEST_F(AnimHooksTest, TheSubstitutionStandsAsideWithoutHostDrawingOrInASideRun) {
  AnimState& state = *anim_state(E, 0x0601C83C);
  state.frame_a = 2;
  state.last_drawn = kStamp - 1;
  // Pass 0 turns host drawing off; pass 1 turns it on but within a side run. The state is two
  // frames ahead of the node, which would otherwise lead to a substitution. The old tag 9 must go
  // back to 0 even so.
  for (int k = 0; k < 2; ++k) {
    set_host_drawing(k == 1, false, 4.0 / 3.0);
    set_host_side_run(k == 1);
    host_draw_state().anim.tag = 9;
    substitute_anim_node(kCopy, E, 0x0601C83C);
    EXPECT_EQ(current_anim_tag(), 0u);
    EXPECT_FALSE(host_draw_state().part_drawn);
    EXPECT_TRUE(host_list().empty());
  }
}

TEST_F(AnimHooksTest, ACulledNodeIsDrawnAtTheSideOrPastTheDepthLimit) {
  // Handler 0x0601C2AE draws the model word itself and keeps no state, so a plain model is enough
  // here.
  m.write32(E + SceneryEntry::kModel, kObjectModel);
  struct Case {
    double aspect, x, z;
    bool full;
    size_t counter;  // 10 at the side, 11 past the limit, 0 not drawn
  };
  // The last two cases share one position and differ only in the full draw distance, which alone
  // decides whether depth 300 is drawn.
  const Case cases[] = {
      {16.0 / 9, 19, 10, false, 10},  // on the widened screen only
      {4.0 / 3, 40, 10, false, 0},    // off the screen
      {4.0 / 3, 0, 300, false, 0},    // past the limit without full draw distance
      {4.0 / 3, 0, 300, true, 11},
  };
  for (const Case& c : cases) {
    set_host_drawing(true, c.full, c.aspect);
    host_list().clear();
    counter(9) = counter(10) = counter(11) = 0;
    place_copy(c.x, 0, c.z);
    capture_hooks().host_draw_anim_node(kCopy, E, 0x0601C2AE, 0x40000);
    EXPECT_EQ(host_list().size(), c.counter ? 1u : 0u) << c.x << " " << c.z;
    EXPECT_EQ(counter(10), c.counter == 10 ? 1u : 0u) << c.x << " " << c.z;
    EXPECT_EQ(counter(11), c.counter == 11 ? 1u : 0u) << c.x << " " << c.z;
    // Counter 9 goes up together with 10 or 11, so it matches the single polygon drawn, or none.
    EXPECT_EQ(counter(9), host_list().size());
  }
}

TEST_F(AnimHooksTest, ACulledAnimatedNodeKeepsItsStateAndASideRunOnlyLooksItUp) {
  set_host_drawing(true, false, 16.0 / 9);
  m.write32(E + SceneryEntry::kModel, kFlagFrames);
  m.write16(E + SceneryEntry::kPhase, 0);
  place_copy(15, 0, 10);  // beyond 4:3, within 16:9
  // The side run has to come first: it draws from the node alone and leaves no state behind, which
  // can be seen only before the ordinary run makes one.
  set_host_side_run(true);
  capture_hooks().host_draw_anim_node(kCopy, E, 0x0601C326, 0x20000);
  EXPECT_EQ(find_anim_state(E), nullptr);  // not made in a side run
  EXPECT_EQ(host_list().size(), 1u);
  set_host_side_run(false);
  ::setenv("KELVARN_ANIM_DEBUG", "1", 1);
  testing::internal::CaptureStderr();
  capture_hooks().host_draw_anim_node(kCopy, E, 0x0601C326, 0x20000);
  const std::string line = testing::internal::GetCapturedStderr();
  const AnimState* state = find_anim_state(E);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->last_drawn, kStamp);
  EXPECT_EQ(state->last_touch, kStamp);
  EXPECT_EQ(state->unchanged, 1);  // kind 5 checks its wave against the node
  // The place in the line is x over z, 15 / 10 = 1.50, with the node's own depth after it.
  EXPECT_EQ(line, "anim: field 0 node 06074000 handler 0601c326 host-drawn at the side, frame 0/0/0 locked 1 at x/z "
                  "1.50 y/z 0.00 z 10.0\n");
}

}  // namespace
}  // namespace kelvarn::gfx
