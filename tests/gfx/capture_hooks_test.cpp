// The capture hooks behind the ported 3D pipeline: a small scene drawn by the game's model draw is
// captured polygon by polygon as the routines emitted it, and the drawing itself is unchanged.
#include "gfx/capture_hooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/geometry_records.h"
#include "game/port/page_06019000.h"
#include "game/render_hooks.h"
#include "gfx/capture_draw_fixture.h"
#include "gfx/capture_state.h"
#include "gfx/capture_views.h"
#include "gfx/host_draw_state.h"
#include "gfx/reclip.h"
#include "machine/fatal.h"
#include "support/guest_image.h"

namespace kelvarn::gfx {
namespace {

using game::kMaster;
using test::kMasterBuffer;

constexpr uint32_t kMatrix = 0x06083000, kModel = 0x06084000;
constexpr uint32_t kCommandTable = 0x060C0000;

class CaptureHooksTest : public CaptureDrawTest {
 protected:
  void SetUp() override {
    CaptureDrawTest::SetUp();
    write_matrix(kMatrix, kIdentityRows);
    // Quad 0 wholly ahead, quad 1 with V4 in front of the near plane, triangle 2 across the left
    // edge of the window.
    test::write_model(kModel, {.vertices = {{-64, -64, 4096}, {64, -64, 4096}, {64, 64, 4096}, {-64, 64, 4096},
                                            {-64, -64, 256}, {-6000, 0, 4096}},
                               .polygons = {{0x0000, 0x1111, {0, 16, 32, 48}},
                                            {0x0000, 0x2222, {64, 16, 32, 48}},
                                            {0x0001, 0x3333, {80, 16, 32, 0}}}});
  }

  // The scene drawn with the capture hooks current, the model list announced as view 0.
  void draw_captured() {
    set_capture(true);
    set_host_drawing(true, false, 0);
    game::RenderHooksScope scope(capture_hooks());
    capture_hooks().capture_list_view(kMatrix, 0x060AA104, 0x16000);
    game::f_06018a10(kMatrix, kModel);
  }

  static uint32_t slot(uint32_t k) { return kMasterBuffer + 16 * k; }
  CaptureState& state = capture_state();
};

TEST_F(CaptureHooksTest, SceneIsCapturedAsTheRoutinesEmittedIt) {
  draw_captured();
  const CapturePolygons& polys = state.frame.polygons;
  ASSERT_EQ(polys.size(), 4u);  // quad 0, quad 1 cut into two pieces, the triangle
  for (uint32_t i = 0; i < polys.size(); ++i) {
    const CapturePolygon& p = polys[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(p.index, i);
    EXPECT_EQ(p.clipped, 1);
    EXPECT_EQ(p.model_serial, 1u);
    EXPECT_EQ(p.model, kModel);
    EXPECT_EQ(p.has_vertices, 1);
    EXPECT_EQ(p.focal, test::kFocalTemplate);
    EXPECT_EQ(p.near, uint32_t(test::kNearTemplate));
    EXPECT_EQ(p.list_model, kModel);
    EXPECT_EQ(p.list_view, 0);
    if (p.in_table) {
      // Its commands are the table's bytes at its command number.
      std::vector<uint8_t> table(8u * p.units);
      for (uint32_t b = 0; b < table.size(); ++b) table[b] = uint8_t(m.read8(kCommandTable + 8u * p.command_number + b));
      EXPECT_EQ(std::vector<uint8_t>(p.commands.begin(), p.commands.begin() + table.size()), table);
      EXPECT_EQ(p.depth, p.bucket_depth);
    }
  }
  // Quad 0: whole, its corners the first four slots, the camera-space vertices of the model.
  EXPECT_EQ(polys[0].tri, 0);
  EXPECT_EQ(polys[0].cut_serial, 0u);
  EXPECT_EQ(polys[0].list_index, 0);
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(polys[0].screen_words[k], m.read32(slot(k)));
    EXPECT_EQ(polys[0].vertices[k], find_capture_vertex(slot(k)));
  }
  EXPECT_GT(polys[0].vertices[0].z, 0.0f);
  EXPECT_FLOAT_EQ(polys[0].vertices[0].x, -polys[0].vertices[1].x);
  EXPECT_EQ(polys[0].command_number, 512u);
  // Quad 1's two pieces share one cut and carry its four uncut vertices.
  EXPECT_NE(polys[1].cut_serial, 0u);
  EXPECT_EQ(polys[1].cut_serial, polys[2].cut_serial);
  EXPECT_EQ(polys[1].tri, 0);
  EXPECT_EQ(polys[2].tri, 1);
  const std::array<CaptureVertex, 4> uncut = {find_capture_vertex(slot(4)), find_capture_vertex(slot(1)),
                                              find_capture_vertex(slot(2)), find_capture_vertex(slot(3))};
  EXPECT_EQ(polys[1].uncut_vertices, uncut);
  EXPECT_EQ(polys[2].uncut_vertices, uncut);
  EXPECT_EQ(polys[1].list_index, 1);
  // The triangle crossing the window edge: clipped, whole, listed as polygon 2.
  EXPECT_EQ(polys[3].tri, 1);
  EXPECT_EQ(polys[3].cut_serial, 0u);
  EXPECT_EQ(polys[3].list_index, 2);
  EXPECT_LT(int16_t(polys[3].points[0] >> 16), -test::kHalfWidth);  // corner A lies left of the window
  EXPECT_EQ(polys[3].in_table, 1);
  EXPECT_EQ(host_draw_state().emitted.at({0, kModel}), (std::vector<uint8_t>{1, 1, 1}));
}

TEST_F(CaptureHooksTest, VerticesProjectOntoTheGamesPointsAndCommandsReclipAlike) {
  draw_captured();
  const CaptureStatistics stats = count_capture_views(state.frame);
  EXPECT_GT(stats.vertices_compared, 0u);
  EXPECT_EQ(stats.vertices_within_dot, stats.vertices_compared);
  // The host's re-clip gives the game's commands, also for the triangle the screen's edge cuts.
  const CommandCheck check = check_capture_commands(state.frame);
  EXPECT_EQ(check.compared, 4u);
  EXPECT_EQ(check.equal, check.compared);
}

TEST_F(CaptureHooksTest, TheFrameEndClosesTheFrameIntoTheRing) {
  draw_captured();
  capture_hooks().capture_frame_end(0);
  ASSERT_EQ(capture_ring().size(), 1u);
  EXPECT_EQ(capture_ring()[0].polygons.size(), 4u);
  EXPECT_EQ(capture_ring()[0].serial, 1u);
  EXPECT_TRUE(state.frame.polygons.empty());
  EXPECT_EQ(capture_counters().list_builds, 1u);
  EXPECT_EQ(host_draw_state().views[0].valid, 0);
  EXPECT_TRUE(host_draw_state().emitted.empty());
}

// Guest memory, port stack pointer and unmapped log after the scene with the given hooks current.
struct DrawnState {
  std::vector<uint8_t> high, low, kex1;
  uint32_t stack = 0;
  size_t unmapped = 0;
  bool operator==(const DrawnState&) const = default;
};

TEST_F(CaptureHooksTest, TheGameDrawsTheSameWithTheCaptureAsWithTheSink) {
  const std::vector<uint8_t> start = m.wram_h;
  const auto drawn = [&] {
    return DrawnState{m.wram_h, m.wram_l, m.kex1_vram, m.port_stack_pointer, m.unmapped.size()};
  };
  {
    game::NullRenderHooks sink;
    game::RenderHooksScope scope(sink);
    game::f_06018a10(kMatrix, kModel);
  }
  const DrawnState with_sink = drawn();
  m.wram_h = start;
  draw_captured();
  EXPECT_FALSE(state.frame.polygons.empty());
  EXPECT_TRUE(drawn() == with_sink);
}

TEST_F(CaptureHooksTest, EdgeCases) {
  set_capture(true);
  CaptureHooks& h = capture_hooks();
  constexpr uint32_t kWork = 0x06090000, kCommand = 0x06091000;
  m.write32(kWork + game::kWorkArea, kMaster);
  m.write32(kWork + 28, kCommand);
  for (uint32_t k = 0; k < 4; ++k) m.write32(kWork + 40 + 4 * k, slot(k));

  // A commit without a pending polygon appends nothing.
  h.capture_command_commit(kWork, 1, 0);
  EXPECT_TRUE(state.frame.polygons.empty());

  // Gouraud: word 0x7FF7 is the last table below 0x06100000, 0x8000 lies past it.
  for (const auto& [word, gouraud] : std::vector<std::pair<uint16_t, uint8_t>>{{0x7FF7, 1}, {0x8000, 0}}) {
    m.write8(kCommand + 5, 4);
    m.write16(kCommand + 28, word);
    h.capture_command_begin(kWork, 0);
    h.capture_command_commit(kWork, 0, 1);
    ASSERT_FALSE(state.frame.polygons.empty());
    const CapturePolygon& p = state.frame.polygons.back();
    EXPECT_EQ(p.gouraud, gouraud) << word;
    EXPECT_EQ(p.clip_refused, 1);
    EXPECT_EQ(p.in_table, 0);
    EXPECT_EQ(p.units, 0);
    EXPECT_EQ(p.commands, CommandArea{});
  }

  // An inserted command takes the area's units in 8-byte steps, at most the record's room.
  for (const auto& [units, copied] : std::vector<std::pair<uint8_t, uint32_t>>{{3, 24}, {13, 96}}) {
    for (uint32_t i = 0; i < 112; ++i) m.write8(kCommandTable + 8 * 0x40 + i, uint8_t(i + 1));
    m.write16(kMaster + game::GeometryArea::kNextCommand, 0x40);
    h.capture_command_begin(kWork, 0);
    m.write8(kMaster + game::GeometryArea::kCommandUnits, units);
    h.capture_command_commit(kWork, 1, 0);
    const CapturePolygon& p = state.frame.polygons.back();
    EXPECT_EQ(p.units, units);
    for (uint32_t i = 0; i < p.commands.size(); ++i)
      ASSERT_EQ(p.commands[i], i < copied ? uint8_t(i + 1) : 0) << int(units) << " " << i;
  }

  // capture_polygon_end clears the cut even with the capture off.
  h.capture_polygon_begin(kWork, 0);
  EXPECT_NE(state.cut_serial, 0u);
  state.enabled = false;
  h.capture_polygon_end();
  EXPECT_EQ(state.cut_serial, 0u);
  state.enabled = true;

  // The second view's list fills view 1, any other view 0; a side run records nothing.
  h.capture_section_list(0x060AA198, 3, 40, 0x21, 1200);
  h.capture_section_list(0x060AA104, 5, 8, 0x12, 1500);
  EXPECT_EQ(state.selections[1].facing_sector, 3);
  EXPECT_EQ(state.selections[1].budget, 1200u);
  EXPECT_EQ(state.selections[0].first_offset, 8u);
  EXPECT_EQ(host_draw_state().block_selection[1].run, 0x21);
  state.in_side_run = true;
  h.capture_section_list(0x060AA104, 9, 0, 0, 768);
  EXPECT_EQ(state.selections[0].facing_sector, 5);
  EXPECT_EQ(capture_counters().block_selections, 2u);

  // A plain quad keeps the corner order whatever its attribute says; in a side run it is replayed.
  m.write16(kMaster + 128, 0x0A00);
  h.capture_command(kWork);
  EXPECT_EQ(state.frame.polygons.back().pattern, kPlainPattern);
  EXPECT_EQ(state.frame.polygons.back().replayed, 1);
  EXPECT_EQ(state.frame.polygons.back().in_table, 0);
}

// How the clipped polygon waiting for its commit meets the other hooks: b begin, c commit, p plain
// polygon, e frame end. Each list is the current frame's (or the ring's newest) polygons by their
// command numbers, which the cases set before each hook.
TEST_F(CaptureHooksTest, APendingPolygonJoinsTheListOnlyAtItsCommit) {
  struct Case {
    const char* hooks;
    std::vector<uint16_t> frame, closed;
  };
  const Case cases[] = {
      {"bc", {0}, {}},
      {"bpc", {1, 0}, {}},        // the plain polygon comes first, the commit appends after it
      {"bbc", {1}, {}},           // the second begin replaced the first
      {"bpbc", {1, 2}, {}},
      {"bec", {0}, {}},           // still pending across the frame's close: it joins the next frame
      {"pbe", {}, {0}},           // never committed: not in the closed frame
      {"bcpbcec", {}, {0, 2, 3}}, // the last commit has nothing pending
      {"bpepc", {3, 0}, {1}},
  };
  constexpr uint32_t kWork = 0x06090000, kCommand = 0x06091000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hooks);
    set_capture(true);
    CaptureHooks& h = capture_hooks();
    m.write32(kWork + game::kWorkArea, kMaster);
    m.write32(kWork + 28, kCommand);
    for (uint32_t k = 0; k < 4; ++k) m.write32(kWork + 40 + 4 * k, slot(k));
    uint16_t number = 0;
    for (const char* hook = c.hooks; *hook; ++hook) {
      m.write16(kMaster + game::GeometryArea::kNextCommand, number++);
      if (*hook == 'b') h.capture_command_begin(kWork, 0);
      if (*hook == 'c') h.capture_command_commit(kWork, 1, 0);
      if (*hook == 'p') h.capture_command(kWork);
      if (*hook == 'e') h.capture_frame_end(0);
    }
    const auto numbers = [](const CapturePolygons& list) {
      std::vector<uint16_t> out;
      for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].index, i);
        out.push_back(list[i].command_number);
      }
      return out;
    };
    EXPECT_EQ(numbers(state.frame.polygons), c.frame);
    EXPECT_EQ(state.ring.empty() ? std::vector<uint16_t>{} : numbers(state.ring.front().polygons), c.closed);
  }
}

// A hook whose guest reads raise (an unmapped address while fatal errors are thrown, as in a side
// run) leaves no record behind, half made or pending.
TEST_F(CaptureHooksTest, AHookThatRaisesLeavesNoRecord) {
  constexpr uint32_t kWork = 0x06090000, kUnmapped = 0x05000000;
  set_capture(true);
  CaptureHooks& h = capture_hooks();
  m.write32(kWork + game::kWorkArea, kMaster);
  for (uint32_t k = 0; k < 4; ++k) m.write32(kWork + 40 + 4 * k, slot(k));
  const bool saved = orv::throw_fatal_errors;
  orv::throw_fatal_errors = true;
  m.write32(kWork + 28, kUnmapped);  // the template's address
  EXPECT_THROW(h.capture_command_begin(kWork, 0), orv::FatalError);
  h.capture_command_commit(kWork, 1, 0);
  EXPECT_TRUE(state.frame.polygons.empty());
  EXPECT_FALSE(state.has_pending);

  m.write32(kWork + 28, 0x06091000);
  h.capture_command_begin(kWork, 0);
  m.write32(kWork + game::kWorkArea, kUnmapped);  // the commit's units byte
  EXPECT_THROW(h.capture_command_commit(kWork, 1, 0), orv::FatalError);
  EXPECT_TRUE(state.frame.polygons.empty());
  EXPECT_THROW(h.capture_command(kWork), orv::FatalError);
  EXPECT_TRUE(state.frame.polygons.empty());
  orv::throw_fatal_errors = saved;
  m.unmapped.clear();
}

TEST_F(CaptureHooksTest, ModelHooksKeepTheModelWhileTheCaptureIsOff) {
  CaptureHooks& h = capture_hooks();
  h.capture_model_begin(1, kModel);
  h.capture_points_begin();
  h.capture_point_drawn();
  EXPECT_EQ(capture_model_serial(), 1u);
  EXPECT_EQ(capture_model_class(), 2);
  EXPECT_EQ(capture_model_address(), kModel);
  EXPECT_TRUE(state.point_drawn);
  h.capture_vertex(slot(0), 1, 2, 3);
  EXPECT_EQ(find_capture_vertex(slot(0)), CaptureVertex{});
}

// The routines leave the recording hooks out while the hooks say they are not recording.
TEST_F(CaptureHooksTest, TheHooksRecordExactlyWhileTheCaptureIsOn) {
  const CaptureHooks& h = capture_hooks();
  EXPECT_FALSE(h.recording());
  set_capture(true);
  EXPECT_TRUE(h.recording());
  set_capture(false);
  EXPECT_FALSE(h.recording());
  set_capture(true);
  reset_capture_for_tests();
  EXPECT_FALSE(h.recording());
}

}  // namespace
}  // namespace kelvarn::gfx
