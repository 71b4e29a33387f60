// The backdrop rule on small synthetic views: which far blocks are left out over the sky, how
// pieces form, how decisions carry from frame to frame and how the fades move.
#include "gfx/far/backdrop_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/far/backdrop_fixture.h"

namespace kelvarn::gfx::test {
namespace {

using BackdropRuleTest = BackdropTest;

// Ten columns of cells (centres -18 .. 18 dots) over the sky.
constexpr Rect kSky{-20, 20, kSkyBottom, kSkyTop};

size_t fade_of(const std::vector<HostPolygon>& list, float fade) {
  size_t n = 0;
  for (const HostPolygon& p : list) n += p.fade == fade;
  return n;
}

// Far blocks over the sky are left out at once on the first frame; a camera move of up to 64
// units carries the decision, a longer one decides afresh and sets the fade straight to the target.
TEST_F(BackdropRuleTest, FirstFrameAndCameraJumpsDecideAfresh) {
  struct Case {
    double move;
    bool fresh;
  };
  for (const Case c : {Case{64.0, false}, Case{64.5, true}, Case{-70, true}, Case{0, false}}) {
    SetUp();
    begin_frame();
    draw_block(50, true, {kSky});
    finish_frame();
    EXPECT_TRUE(state.jumped);
    EXPECT_EQ(state.fade[50], 1.0f);
    EXPECT_TRUE(list.empty()) << "left out at once, its polygons removed";
    EXPECT_EQ(state.serial[50], 1);

    // Now the ground stands under the block: a fresh decision draws it.
    move_camera(c.move);
    begin_frame();
    draw_block(50, true, {kSky});
    draw_block(52, false, {{-20, 20, 30, kSkyBottom - 0.5f}});
    finish_frame();
    EXPECT_EQ(bool(state.jumped), c.fresh) << c.move;
    EXPECT_EQ(state.out[50], !c.fresh) << c.move;
    EXPECT_EQ(state.fade[50], c.fresh ? 0.0f : 1.0f) << c.move;
    EXPECT_EQ(state.serial[50], c.fresh ? 2 : 1) << c.move;
    EXPECT_EQ(list.size(), c.fresh ? 2u : 1u) << c.move;
  }
}

// A new piece is out only when more than half of its columns show the sky below it; the game's own
// polygons of the view cover the screen, those of the other view, car parts and drawn point
// objects do not.
TEST_F(BackdropRuleTest, ANewPieceIsOutOnlyOverMoreThanHalfTheSky) {
  struct Case {
    float cover_right;  // the cover beneath spans x from -20 to this
    uint8_t view;
    uint8_t part_model, point_drawn;
    bool out;
    const char* line;
  };
  const std::vector<Case> cases = {
      {0, 0, 0, 0, false, "piece 1 decided drawn (over the sky 0.50, 10 columns)"},
      {-4, 0, 0, 0, true, "piece 1 decided out (over the sky 0.60, 10 columns)"},
      {4, 0, 0, 0, false, "piece 1 decided drawn (over the sky 0.40, 10 columns)"},
      {0, 1, 0, 0, true, "piece 1 decided out (over the sky 1.00, 10 columns)"},
      {0, 0, 1, 0, true, "piece 1 decided out (over the sky 1.00, 10 columns)"},
      {0, 0, 0, 1, true, "piece 1 decided out (over the sky 1.00, 10 columns)"},
  };
  for (const Case& c : cases) {
    SetUp();
    switch_on("KELVARN_FADE_LOG");
    m.field = 77;
    begin_frame();
    draw_block(60, true, {kSky});
    CapturePolygon cover = game_quad({-20, c.cover_right, 30, kSkyBottom - 0.5f}, c.view);
    cover.part_model = c.part_model;
    cover.point_drawn = c.point_drawn;
    capture_state().frame.polygons.push_back(cover);
    testing::internal::CaptureStderr();
    finish_frame();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, std::string("backdrop rule: field 77 view 0 ") + c.line + "\n");
    EXPECT_EQ(state.out[60], c.out) << c.line;
    EXPECT_EQ(list.size(), c.out ? 0u : 1u) << c.line;
    EXPECT_TRUE(state.decided[60]);
  }
}

// Far blocks of consecutive numbers (127 and 0 among them) are one piece even apart on screen: a
// block over the sky and one on the ground make half the piece's columns sky, so both are drawn.
TEST_F(BackdropRuleTest, ConsecutiveBlocksJoinOnePiece) {
  struct Case {
    size_t sky, ground;
    bool joined;
  };
  for (const Case c : {Case{127, 0, true}, Case{0, 127, true}, Case{5, 6, true}, Case{5, 7, false}}) {
    SetUp();
    begin_frame();
    draw_block(c.sky, true, {{-80, -40, kSkyBottom, kSkyTop}});
    draw_block(c.ground, true, {{40, 80, kGroundBottom, kGroundTop}});
    finish_frame();
    EXPECT_EQ(state.out[c.sky], !c.joined) << c.sky << " " << c.ground;
    EXPECT_FALSE(state.out[c.ground]) << c.sky << " " << c.ground;
    EXPECT_EQ(state.serial[c.sky] == state.serial[c.ground], c.joined) << c.sky << " " << c.ground;
    EXPECT_EQ(state.serial_counter, c.joined ? 1 : 2);
  }
}

// A new block joining a piece of carried decisions: drawn and logged when they are mixed, out with
// the oldest serial when they are all out.
TEST_F(BackdropRuleTest, ANewBlockJoiningAPieceTakesItsCarriedDecisions) {
  struct Case {
    Rect right;  // block 20 in the first frame
    bool out;
    int32_t serial;
    const char* line;
  };
  const std::vector<Case> cases = {
      {{40, 80, kGroundBottom, kGroundTop}, false, 2,
       "backdrop rule: field 5 view 0 slot 15 joins a mixed piece (drawn)\n"},
      {{40, 80, kSkyBottom, kSkyTop}, true, 1, ""},
  };
  for (const Case& c : cases) {
    SetUp();
    switch_on("KELVARN_FADE_LOG");
    m.field = 5;
    testing::internal::CaptureStderr();
    begin_frame();
    draw_block(10, true, {{-80, -40, kSkyBottom, kSkyTop}});
    draw_block(20, true, {c.right});
    finish_frame();
    ASSERT_TRUE(state.out[10]);
    ASSERT_EQ(state.serial[20], 2);
    ASSERT_EQ(state.out[20], c.out);
    testing::internal::GetCapturedStderr();

    // Block 15 bridges them on screen, touching both.
    begin_frame();
    draw_block(10, true, {{-80, -40, kSkyBottom, kSkyTop}});
    draw_block(20, true, {c.right});
    draw_block(15, true, {{-40, 40, kGroundBottom, kSkyTop}});
    testing::internal::CaptureStderr();
    finish_frame();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    EXPECT_EQ(state.out[15], c.out);
    EXPECT_EQ(state.serial[15], c.serial);
    EXPECT_EQ(state.fade[15], c.out ? 1.0f : 0.0f) << "a new block's fade is its target at once";
    EXPECT_TRUE(state.out[10]) << "carried";
    EXPECT_EQ(state.serial_counter, 2) << "no new piece";
  }
}

// The game's visible list taking one block of an out piece brings the whole piece in: the fades
// fall by 1/16 a frame and the polygons come back from the first frame on.
TEST_F(BackdropRuleTest, TheGameTakesAPieceBack) {
  begin_frame();
  draw_block(30, true, {{-60, -20, kSkyBottom, kSkyTop}});
  draw_block(31, true, {{20, 60, kSkyBottom, kSkyTop}});
  finish_frame();
  ASSERT_TRUE(state.out[30] && state.out[31]);
  ASSERT_EQ(state.serial[30], state.serial[31]);

  switch_on("KELVARN_FADE_LOG");
  m.field = 9;
  set_visible({31});
  begin_frame();
  draw_block(30, true, {{-60, -20, kSkyBottom, kSkyTop}});
  draw_block(31, false, {{20, 60, kSkyBottom, kSkyTop}});
  testing::internal::CaptureStderr();
  finish_frame();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "backdrop rule: field 9 view 0 slot 30 piece 30 fades in (list)\n"
            "backdrop rule: field 9 view 0 slot 31 piece 30 fades in (list)\n");
  EXPECT_FALSE(state.out[30] || state.out[31]);
  EXPECT_EQ(state.fade[30], 15.0f / 16);
  EXPECT_EQ(fade_of(list, 15.0f / 16), 2u);
  EXPECT_EQ(host_draw_counters().at[42], 2u);

  // Off the visible list again, the piece stays in and keeps fading in.
  set_visible({});
  for (int frame = 2; frame <= 16; ++frame) {
    begin_frame();
    draw_block(30, true, {{-60, -20, kSkyBottom, kSkyTop}});
    draw_block(31, true, {{20, 60, kSkyBottom, kSkyTop}});
    finish_frame();
    EXPECT_EQ(state.fade[30], float(16 - frame) / 16) << frame;
  }
  EXPECT_EQ(fade_of(list, 0), 2u);
  EXPECT_EQ(state.serial_counter, 1);
}

// A carried out decision fades a block from 0 to gone by 1/16 a frame at 30 Hz, 1/32 while
// half-stepping at 60 Hz; its polygons go in the frame the fade reaches 1.
TEST_F(BackdropRuleTest, AFadeReachesOneAndThePolygonsGo) {
  for (const bool half : {false, true}) {
    SetUp();
    m.one_field = half;
    const int frames = half ? 32 : 16;
    // The block was decided out in the last frame and has not faded yet.
    state.valid = 1;
    state.decided[40] = 1;
    state.out[40] = 1;
    state.serial[40] = 3;
    state.stamp[40] = host_draw_counters().at[0];
    for (int frame = 1; frame <= frames; ++frame) {
      begin_frame();
      draw_block(40, true, {kSky});
      finish_frame();
      const bool gone = frame == frames;
      EXPECT_EQ(state.fade[40], gone ? 1.0f : float(frame) / float(frames)) << half << " " << frame;
      ASSERT_EQ(list.size(), gone ? 0u : 1u) << half << " " << frame;
      EXPECT_EQ(host_draw_counters().at[41], gone ? 1u : 0u);
      EXPECT_EQ(host_draw_counters().at[42], uint64_t(gone ? frame - 1 : frame));
    }
    EXPECT_EQ(state.serial[40], 3);
  }
}

// A block that is not drawn in a frame loses its decision; a visible one keeps its stamp fresh.
TEST_F(BackdropRuleTest, ABlockNotDrawnLosesItsDecision) {
  begin_frame();
  draw_block(70, true, {kSky});
  finish_frame();
  set_visible({70});
  begin_frame();
  finish_frame();
  EXPECT_FALSE(state.decided[70]);
  EXPECT_EQ(state.stamp[70], host_draw_counters().at[0]);
  EXPECT_EQ(state.fade[70], 1.0f) << "kept while not drawn";
  // Drawn again, it is decided afresh as a new piece.
  set_visible({});
  begin_frame();
  draw_block(70, true, {kSky});
  finish_frame();
  EXPECT_EQ(state.serial[70], 2);
}

// KELVARN_FADE_OFF: no rule, every polygon keeps fade 0, the state stays as it was.
TEST_F(BackdropRuleTest, FadeOffLeavesPolygonsAndState) {
  begin_frame();
  draw_block(50, true, {kSky});
  finish_frame();
  switch_on("KELVARN_FADE_OFF");
  const BackdropState before = state;
  move_camera(100);
  set_visible({50, 51});
  begin_frame();
  draw_block(50, true, {kSky});
  draw_block(51, true, {kSky});
  finish_frame();
  EXPECT_EQ(list.size(), 2u);
  EXPECT_EQ(fade_of(list, 0), 2u);
  EXPECT_TRUE(state == before);
  EXPECT_EQ(host_draw_counters().at[41], 1u) << "only the first frame's";
}

// Host drawing's reset, at every switch of the capture, forgets both views' decisions and fades.
TEST_F(BackdropRuleTest, TheResetEmptiesBothViews) {
  begin_frame();
  draw_block(50, true, {kSky});
  finish_frame();
  backdrop_state(1).fade[3] = 0.5f;
  backdrop_state(1).serial_counter = 4;
  set_capture(false);
  EXPECT_TRUE(backdrop_state(0) == BackdropState{});
  EXPECT_TRUE(backdrop_state(1) == BackdropState{});
}

}  // namespace
}  // namespace kelvarn::gfx::test
