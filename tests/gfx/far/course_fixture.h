#pragma once
// A course for the course copy's tests: block models written into high work RAM and named by the
// game's course table, and view 0 looking along z with an identity rotation, focal length 200 and
// a 352 x 240 window, host drawing on at full draw distance for a 16:9 picture.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "gfx/capture_draw_fixture.h"
#include "gfx/far/course_copy.h"
#include "gfx/host_counters.h"
#include "gfx/host_environment.h"
#include "support/guest_image.h"

namespace kelvarn::gfx {

using game::kMaster;

inline constexpr uint32_t kCourseTable = 0x06048000, kModels = 0x06084000;
inline constexpr int16_t kU = 32;  // model units to a world unit under the course's matrix shift
inline constexpr int32_t kUnit = 0x10000;
inline constexpr double kWide = 16.0 / 9.0;

constexpr uint32_t model_at(uint32_t k) { return kModels + 0x400 * k; }

// A quad facing the eye, 20 units square, its centre at (x, y, z) units.
inline std::vector<std::array<int16_t, 3>> upright(int16_t x, int16_t y, int16_t z) {
  return {{int16_t((x - 10) * kU), int16_t((y - 10) * kU), int16_t(z * kU)},
          {int16_t((x + 10) * kU), int16_t((y - 10) * kU), int16_t(z * kU)},
          {int16_t((x + 10) * kU), int16_t((y + 10) * kU), int16_t(z * kU)},
          {int16_t((x - 10) * kU), int16_t((y + 10) * kU), int16_t(z * kU)}};
}

inline constexpr test::PolygonData kQuad = {0x0000, 1, {0, 16, 32, 48}};

class CourseCopyTest : public CaptureDrawTest {
 protected:
  void SetUp() override {
    CaptureDrawTest::SetUp();
    for (const char* name : {"KELVARN_FADE_OFF", "KELVARN_FADE_LOG", "KELVARN_HOST_DEBUG"}) unsetenv(name);
    reset_environment_switches_for_tests();
    set_host_drawing(true, true, kWide);
    HostView& v = host_draw_state().views[0];
    v.valid = 1;
    v.matrix = {kUnit, 0, 0, 0, 0, kUnit, 0, 0, 0, 0, kUnit, 0};
    v.area = kMaster;
    v.near_distance = kUnit;
    v.focal = 200;
    v.half_width = 176;
    v.half_height = 120;
  }
  void TearDown() override {
    unsetenv("KELVARN_HOST_DEBUG");
    CaptureDrawTest::TearDown();
  }

  void write_quad_model(uint32_t k, std::vector<std::array<int16_t, 3>> vertices, size_t polygons = 1) {
    test::write_model(model_at(k), {.vertices = std::move(vertices), .polygons = std::vector(polygons, kQuad)});
  }
  void set_block(uint32_t block, uint32_t model) { m.write32(kCourseTable + 4 * block, model); }

  CourseData& course() { return host_draw_state().course; }
  std::vector<HostPolygon>& drawn() { return host_draw_state().polygons; }
  uint64_t counter(size_t at) { return host_draw_counters().at[at]; }
};

}  // namespace kelvarn::gfx
