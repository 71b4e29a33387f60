// Host drawing's shared state: the switches, the work-RAM readers, the views the game announces
// and the note of its model-list polygons.
#include "gfx/host_draw_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "game/geometry_fixture.h"
#include "gfx/capture_state.h"
#include "gfx/host_environment.h"
#include "gfx/host_readers.h"
#include "gfx/host_finish.h"
#include "gfx/host_reset.h"

namespace kelvarn::gfx {
namespace {

// The game's Machine with its on-chip registers, for the running CPU's BCR1.
class HostDrawStateTest : public game::GeometryTest {
 protected:
  // The base fixture comes up first because the resets and the tests work on its machine. Both
  // resets follow, since capture and host drawing keep their state outside the fixture and would
  // carry one test's switches into the next.
  void SetUp() override {
    GeometryTest::SetUp();
    reset_capture_for_tests();
    reset_host_draw_state_for_tests();
  }
  // Undone in the reverse order of the set-up, while the machine is still there.
  void TearDown() override {
    reset_host_draw_state_for_tests();
    reset_capture_for_tests();
    GeometryTest::TearDown();
  }
  // A reference to the one shared state, so a change made by the functions under test shows here
  // without fetching it again.
  HostDrawState& host = host_draw_state();
};

TEST_F(HostDrawStateTest, SwitchesAndTheAspectBounds) {
  struct Case {
    bool on, full;
    double aspect;
    bool full_out;
    double aspect_out;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // An aspect that is zero, negative, NaN or infinite falls back to 4:3, and 20 is cut to the
  // upper bound 8. The 2.4 row shows that the aspect is stored even with host drawing off, while
  // full distance then reads as false.
  for (const Case& c : std::vector<Case>{{true, true, 16.0 / 9, true, 16.0 / 9},
                                         {false, true, 2.4, false, 2.4},
                                         {true, false, 0, false, 4.0 / 3},
                                         {true, false, -1, false, 4.0 / 3},
                                         {true, false, nan, false, 4.0 / 3},
                                         {true, false, inf, false, 4.0 / 3},
                                         {true, false, 20, false, 8}}) {
    set_host_drawing(c.on, c.full, c.aspect);
    EXPECT_EQ(host.host_drawing, c.on);
    EXPECT_EQ(full_draw_distance(), c.full_out);
    EXPECT_EQ(host.aspect, c.aspect_out) << c.aspect;
  }
  set_host_side_run(true);
  EXPECT_TRUE(host.side_run);
}

// Whole-model float drawing needs full draw distance, and both count only while the capture is on.
TEST_F(HostDrawStateTest, ActiveSwitchesNeedTheCapture) {
  struct Case {
    bool capture, on, full, float_geometry;
    bool full_active, float_active;
  };
  // The first row has everything on and each later row takes one switch away. The last one shows
  // that the dependence runs one way: full distance stays active without float geometry.
  for (const Case& c : std::vector<Case>{{true, true, true, true, true, true},
                                         {false, true, true, true, false, false},
                                         {true, true, false, true, false, false},
                                         {true, false, true, true, false, false},
                                         {true, true, true, false, true, false}}) {
    set_capture(c.capture);
    set_host_drawing(c.on, c.full, 0);
    set_float_geometry(c.float_geometry);
    EXPECT_EQ(full_distance_active(), c.full_active) << c.capture << c.on << c.full << c.float_geometry;
    EXPECT_EQ(float_geometry_active(), c.float_active) << c.capture << c.on << c.full << c.float_geometry;
  }
  set_anim_check(true);
  EXPECT_TRUE(host.anim_check);
}

// Equal counts are ordered by the lower address, so the result does not depend on the order of the
// map. The limit cuts after sorting: of the two models with count 3, a limit of 2 keeps
// 0x06070000.
TEST_F(HostDrawStateTest, TopModelsLargestCountFirst) {
  host.model_float_keeps = {{0x06090000, 3}, {0x06080000, 5}, {0x06070000, 3}, {0x06060000, 1}};
  using Top = std::vector<std::pair<uint32_t, uint64_t>>;
  EXPECT_EQ(top_models(8), (Top{{0x06080000, 5}, {0x06070000, 3}, {0x06090000, 3}, {0x06060000, 1}}));
  EXPECT_EQ(top_models(2), (Top{{0x06080000, 5}, {0x06070000, 3}}));
  EXPECT_TRUE(top_models(0).empty());
  // The counters are the state's and only a test reset clears them.
  host_draw_counters().at[84] = 7;
  step1_counters()[10] = 2;
  // This is the reset of a capture switch, not the test reset, so both sets of counters must come
  // through it.
  reset_host_drawing();
  EXPECT_EQ(host.counters.at[84], 7u);
  EXPECT_EQ(host.step1[10], 2u);
}

// Each switch reads the environment once, until a test looks again.
TEST_F(HostDrawStateTest, EnvironmentSwitchesAreLookedUpOnce) {
  ::unsetenv("KELVARN_STEP1");
  ::setenv("KELVARN_FAR_SURVEY", "", 1);
  reset_environment_switches_for_tests();
  EXPECT_FALSE(step1_enabled());
  EXPECT_TRUE(far_survey_enabled());
  ::setenv("KELVARN_STEP1", "1", 1);
  ::unsetenv("KELVARN_FAR_SURVEY");
  // The variables have been swapped since the first look, yet both answers stay as they were; only
  // the reset below makes the new values count.
  EXPECT_FALSE(step1_enabled());
  EXPECT_TRUE(far_survey_enabled());
  reset_environment_switches_for_tests();
  EXPECT_TRUE(step1_enabled());
  EXPECT_FALSE(far_survey_enabled());
  ::unsetenv("KELVARN_STEP1");
  // Forgets the answer read while the variable was set, so that a later test in the same process
  // does not inherit it.
  reset_environment_switches_for_tests();
}

TEST_F(HostDrawStateTest, ReadersStayInWorkRam) {
  m.write32(0x060FFFFC, 0x11223344);
  m.write32(0x00200000, 0xA1B2C3D4);
  struct Case {
    uint32_t address, bytes, value;
    bool error;
  };
  // A read must fit in work RAM with its whole width. Four bytes at 0x060FFFFE would end at
  // 0x06100001, past the last byte 0x060FFFFF, so the result is 0 and the error is set; two bytes
  // there still fit and give the low half 0x3344, the order being big-endian.
  for (const Case& c : std::vector<Case>{{0x060FFFFC, 4, 0x11223344, false},
                                         {0x260FFFFC, 4, 0x11223344, false},  // cache-through alias
                                         {0x060FFFFE, 4, 0, true},
                                         {0x060FFFFE, 2, 0x3344, false},
                                         {0x060FFFFF, 1, 0x44, false},
                                         {0x00200000, 4, 0xA1B2C3D4, false},
                                         {0x002FFFFE, 4, 0, true},
                                         {0x05F00000, 4, 0, true},
                                         {0x25C00000, 2, 0, true}}) {
    // Cleared for each row, so that an error left by the row before cannot pass for this one's.
    guest_read_error() = false;
    const uint32_t v = c.bytes == 4 ? read_work32(c.address) : c.bytes == 2 ? read_work16(c.address)
                                                                            : read_work8(c.address);
    EXPECT_EQ(v, c.value) << std::hex << c.address;
    EXPECT_EQ(guest_read_error(), c.error) << std::hex << c.address;
  }
  // The refused addresses were turned down before they reached the machine, which would otherwise
  // have listed them as unmapped.
  EXPECT_TRUE(m.unmapped.empty());
}

TEST_F(HostDrawStateTest, ViewsAndTheirPolygonNotes) {
  set_capture(true);
  set_host_drawing(true, false, 0);
  constexpr uint32_t kMatrixA = 0x06083000, kMatrixB = 0x06083100, kModel = 0x06084000;
  // Element k holds k units in 16.16, so element 11 must read 0xB0000; a copy that stopped short
  // or started at the wrong word would show.
  for (uint32_t k = 0; k < 12; ++k) m.write32(kMatrixB + 4 * k, 0x10000 * k);
  m.write16(0x060D1400 + 0x8C, 192);
  // The list byte is the lowest byte of this word: 0x060B0007 gives 7.
  m.write32(0x060D1400 + 0x24, 0x060B0007);
  // The list address chooses the view: this one goes to view 0 and kSecondViewList to view 1. The
  // matrix address is kept as well, because the polygon notes below find their view by it.
  capture_list_view(kMatrixA, 0x060AA104, 0x16000);
  capture_list_view(kMatrixB, kSecondViewList, 0x14000);
  EXPECT_EQ(host.views[1].matrix[11], 0xB0000);
  EXPECT_EQ(host.views[1].focal, 192);
  EXPECT_EQ(host.views[1].list_byte, 7);
  EXPECT_EQ(host.views[1].near_distance, 0x14000);
  EXPECT_EQ(host.views[0].matrix_address, kMatrixA);

  // The note follows the matrix to its view; an unknown matrix or the loop's end ends it.
  CapturePolygon p;
  capture_polygon_index(kMatrixB, kModel, 2);
  note_list_polygon(&p);
  EXPECT_EQ(p.list_view, 1);
  EXPECT_EQ(p.list_index, 2);
  EXPECT_EQ(p.list_model, kModel);
  // The marks grow to the polygon's index and the gaps are zero, so index 2 alone gives 0, 0, 1.
  EXPECT_EQ(host.emitted.at({1, kModel}), (std::vector<uint8_t>{0, 0, 1}));
  // No view was announced with this matrix, so the earlier note must end here; otherwise the next
  // polygon would be filed under view 1.
  capture_polygon_index(0x06000000, kModel, 0);
  CapturePolygon untouched;
  note_list_polygon(&untouched);
  EXPECT_EQ(untouched.list_index, -1);
  capture_polygon_index(kMatrixA, kModel, 0);
  // Without a polygon to write to, the index is still marked as drawn by the game.
  note_list_polygon(nullptr);
  EXPECT_EQ(host.emitted.at({0, kModel}), (std::vector<uint8_t>{1}));
  capture_polygon_index(0, 0, -1);
  EXPECT_FALSE(host.note.active);

  // The frame's close forgets the views and the notes but keeps the switches.
  FrameCapture frame;
  host.host_objects = {5, 6};
  host.polygons.resize(2);
  host.polygons[1].model = kModel;
  host.order = 2;
  std::vector<HostPolygon> elsewhere;
  // The redirect points at a local vector, so the close has to drop it before the vector goes out
  // of scope.
  host.redirect = &elsewhere;
  finish_host_field(frame, 0);
  EXPECT_EQ(frame.host_objects, (std::vector<uint32_t>{5, 6}));
  ASSERT_EQ(frame.host_polygons.size(), 2u);
  EXPECT_EQ(frame.host_polygons[1].model, kModel);
  EXPECT_TRUE(host.polygons.empty());
  EXPECT_EQ(host.order, 0u);
  EXPECT_EQ(host.redirect, nullptr);
  EXPECT_EQ(host.views[0].valid | host.views[1].valid, 0);
  EXPECT_TRUE(host.emitted.empty());
  EXPECT_TRUE(host.host_drawing);

  // Without host drawing no view is taken and the close hands nothing over.
  set_host_drawing(false, false, 0);
  // The views were forgotten by the close above, so a valid flag here could only come from this
  // call.
  capture_list_view(kMatrixA, 0x060AA104, 0x16000);
  EXPECT_EQ(host.views[0].valid, 0);
  // The frame still holds 5 and 6 from the earlier close. Keeping them shows that nothing was
  // handed over, while the host's own list is emptied all the same and cannot pile up.
  host.host_objects = {9};
  finish_host_field(frame, 0);
  EXPECT_EQ(frame.host_objects, (std::vector<uint32_t>{5, 6}));
  EXPECT_TRUE(host.host_objects.empty());
}

}  // namespace
}  // namespace kelvarn::gfx
