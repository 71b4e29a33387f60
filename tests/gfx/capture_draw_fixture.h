#pragma once
// The game's Machine ready for the 3D drawing, with the capture and host drawing as at start, for
// tests that draw through the ported routines with the capture hooks.
#include "game/geometry_fixture.h"
#include "gfx/capture_state.h"
#include "gfx/host_draw_state.h"
#include "support/drawing_data.h"

namespace kelvarn::gfx {

class CaptureDrawTest : public game::GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    reset_capture_for_tests();
    reset_host_draw_state_for_tests();
    test::plant_cut_and_clip_tables();
  }
  void TearDown() override {
    reset_capture_for_tests();
    reset_host_draw_state_for_tests();
    GeometryTest::TearDown();
  }
  static constexpr std::array<std::array<int32_t, 4>, 3> kIdentityRows = {
      {{0x10000, 0, 0, 0}, {0, 0x10000, 0, 0}, {0, 0, 0x10000, 0}}};
};

}  // namespace kelvarn::gfx
