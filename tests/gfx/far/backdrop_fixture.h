#pragma once
// A view for the backdrop rule's tests: identity rotation, focal length 100 and a 352 x 240 window,
// so that a quad 100 units ahead projects one dot per unit. Blocks are quads in camera units (y up);
// each frame is drawn the way the course copy draws a view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "gfx/capture_state.h"
#include "gfx/far/backdrop_state.h"
#include "gfx/far/block_fades.h"
#include "gfx/far/view_state.h"
#include "gfx/host_counters.h"
#include "gfx/host_draw_state.h"
#include "gfx/host_environment.h"
#include "machine/machine.h"

namespace kelvarn::gfx::test {

inline constexpr float kAhead = 100;  // units: one dot per unit at focal length 100

struct Rect {
  float x0, x1, y0, y1;
};

// Quads over the sky: high above the horizon, nothing beneath them.
inline constexpr float kSkyBottom = 40, kSkyTop = 60;
// Below the horizon, for blocks standing on the ground.
inline constexpr float kGroundBottom = -10, kGroundTop = 20;

inline HostPolygon quad(Rect r, float z = kAhead) {
  HostPolygon p;
  p.vertices = {{{r.x0, r.y0, z}, {r.x1, r.y0, z}, {r.x1, r.y1, z}, {r.x0, r.y1, z}}};
  return p;
}

inline CapturePolygon game_quad(Rect r, uint8_t view = 0) {
  CapturePolygon p;
  p.has_vertices = 1;
  p.view = view;
  const HostPolygon h = quad(r);
  for (size_t k = 0; k < 4; ++k)
    p.vertices[k] = {h.vertices[k][0] * 65536, h.vertices[k][1] * 65536, h.vertices[k][2] * 65536};
  return p;
}

class BackdropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("KELVARN_FADE_OFF");
    ::unsetenv("KELVARN_FADE_LOG");
    reset_environment_switches_for_tests();
    reset_capture_for_tests();
    orv::Machine::reset_for_tests();
    reset_host_draw_state_for_tests();
    HostView& v = host_draw_state().views[0];
    v.valid = 1;
    v.matrix = {65536, 0, 0, 0, 0, 65536, 0, 0, 0, 0, 65536, 0};
    v.focal = 100;
    v.near_distance = 0x14000;
  }
  void TearDown() override {
    ::unsetenv("KELVARN_FADE_OFF");
    ::unsetenv("KELVARN_FADE_LOG");
    reset_environment_switches_for_tests();
    reset_host_draw_state_for_tests();
    reset_capture_for_tests();
  }

  static void switch_on(const char* name) {
    ::setenv(name, "1", 1);
    reset_environment_switches_for_tests();
  }

  // The game's visible-section list of view 0 this frame.
  void set_visible(std::initializer_list<uint8_t> blocks) {
    m.write16(0x060AA002, uint32_t(blocks.size()));
    uint32_t at = 0x060AA140;
    for (uint8_t b : blocks) m.write8(at++, b);
  }

  // Puts view 0's camera at (x, 0, 0) world units.
  void move_camera(double x) { host_draw_state().views[0].matrix[3] = int32_t(-x * 65536); }

  // One block's quads, added to the frame's list with the block's range.
  void draw_block(size_t block, bool far, std::initializer_list<Rect> rects) {
    BlockRange range{list.size(), list.size()};
    for (const Rect& r : rects) list.push_back(quad(r));
    range.end = list.size();
    blocks.ranges[block] = range;
    blocks.far[block] = far;
  }

  // Runs the view as the course copy does and closes the frame (the frame stamp grows); the
  // frame's list and blocks stay for the test to read until the next begin_frame.
  void finish_frame() {
    fade_course_view(0, blocks, list, 0);
    ++host_draw_counters().at[0];
  }
  void begin_frame() {
    update_view_state(0);
    list.clear();
    blocks = CourseViewBlocks{};
    capture_state().frame.polygons.clear();
  }

  BackdropState& state = backdrop_state(0);
  orv::Machine& m = orv::Machine::instance();
  std::vector<HostPolygon> list;
  CourseViewBlocks blocks;
};

}  // namespace kelvarn::gfx::test
