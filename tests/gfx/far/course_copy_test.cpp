// The host's course copy: the course data taken from the game's course table, and each view's
// drawing of it with the sphere cull, the game's own polygons and the backdrop rule's candidates.
#include "gfx/far/course_copy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/far/backdrop_state.h"
#include "gfx/far/course_fixture.h"
#include "gfx/host_counters.h"
#include "gfx/host_environment.h"
#include "gfx/host_readers.h"
#include "support/guest_image.h"

namespace kelvarn::gfx {
namespace {

TEST_F(CourseCopyTest, BlocksNamingOneModelListItOnceUnderTheFirstBlock) {
  write_quad_model(0, upright(-20, 0, 100));
  write_quad_model(1, upright(20, 0, 100));
  set_block(3, model_at(0));
  set_block(5, model_at(0));
  set_block(7, model_at(1));
  set_block(9, 0x05000000);  // outside work RAM
  host_course_copy();
  EXPECT_EQ(course().models, (std::vector<uint32_t>{model_at(0), model_at(1)}));
  EXPECT_EQ(course().block_of_model.at(model_at(0)), 3u);
  EXPECT_EQ(course().block_of_model.at(model_at(1)), 7u);
  EXPECT_EQ(course().block_of_model.count(0x05000000), 0u);
  EXPECT_TRUE(guest_read_error());
  EXPECT_EQ(counter(2), 1u);
  EXPECT_EQ(counter(3), 2u);
  EXPECT_EQ(counter(4), 2u);

  host_course_copy();  // unchanged: no rebuild
  EXPECT_EQ(counter(2), 1u);

  draw_course_view(0);
  ASSERT_EQ(drawn().size(), 2u);
  EXPECT_EQ(counter(5), 2u);
  // The shared model's polygons are block 3's: the backdrop rule saw block 3 drawn, never block 5.
  const BackdropState& s = backdrop_state(0);
  EXPECT_EQ(s.stamp[3], 1u);
  EXPECT_EQ(s.stamp[5], 0u);
  EXPECT_EQ(s.stamp[7], 1u);
}

TEST_F(CourseCopyTest, AReloadedModelRebuildsTheCourseData) {
  write_quad_model(0, upright(0, 0, 100));
  set_block(0, model_at(0));
  host_course_copy();
  draw_course_view(0);
  ASSERT_EQ(host_draw_state().models.at(model_at(0)).polygons.size(), 1u);
  ASSERT_TRUE(backdrop_state(0).valid);

  // A change behind the first word is not seen.
  m.write16(model_at(0) + 20 + 4 * 6 + 2, 9);  // its polygon's colour
  host_course_copy();
  EXPECT_EQ(counter(2), 1u);

  // The same address, now with two polygons: its first word (the vertex count) changed.
  write_quad_model(0, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 2, 2}}, 2);
  host_course_copy();
  EXPECT_EQ(counter(2), 2u);
  EXPECT_EQ(counter(3), 2u);
  EXPECT_EQ(course().models, std::vector<uint32_t>{model_at(0)});
  EXPECT_EQ(host_draw_state().models.at(model_at(0)).polygons.size(), 2u);  // read afresh
  EXPECT_EQ(backdrop_state(0), BackdropState{});
  EXPECT_EQ(backdrop_state(1), BackdropState{});
}

TEST_F(CourseCopyTest, BlocksOffTheWidenedScreenAreCulledAndCounted) {
  struct Case {
    const char* name;
    int16_t x, y, z;
    double aspect;
    bool culled;
    size_t polygons;
  };
  // At z 100 the window's side lies 90 units out at 4:3 and 119 at 16:9, its bottom 62 units down; the quad's sphere
  // reaches 15.3 units from its centre.
  const Case cases[] = {
      {"ahead", 0, 0, 100, kWide, false, 1},
      {"behind the camera", 0, 0, -100, kWide, true, 0},
      {"behind, its sphere past the near plane", 0, 0, -12, kWide, false, 0},
      {"beyond the edge at 4:3", 130, 0, 100, 4.0 / 3.0, true, 0},
      {"inside the widened edge", 130, 0, 100, kWide, false, 1},
      {"beyond the widened edge", 160, 0, 100, kWide, true, 0},
      {"below the window, never widened", 0, -90, 100, kWide, true, 0},
      {"reaching into the window from below", 0, -70, 100, kWide, false, 1},
  };
  uint64_t culled = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_host_drawing(true, true, c.aspect);
    write_quad_model(0, upright(c.x, c.y, c.z));
    set_block(0, model_at(0));
    host_draw_state().course = CourseData{};  // a course of its own: rebuilt, the cache emptied
    host_course_copy();
    drawn().clear();
    draw_course_view(0);
    culled += c.culled;
    EXPECT_EQ(counter(7), culled);
    EXPECT_EQ(drawn().size(), c.polygons);
  }
}

TEST_F(CourseCopyTest, FloatGeometryRedrawsThePolygonsTheGameDrew) {
  write_quad_model(0, upright(0, 0, 100), 3);
  set_block(0, model_at(0));
  host_course_copy();
  for (const bool float_geometry : {false, true}) {
    SCOPED_TRACE(float_geometry);
    set_float_geometry(float_geometry);
    host_draw_state().emitted[{0, model_at(0)}] = {0, 1};  // the game drew polygon 1 in view 0
    host_draw_state().emitted[{1, model_at(0)}] = {1, 0};  // and polygon 0 in view 1
    drawn().clear();
    const uint64_t skipped = counter(6);
    draw_course_view(0);
    EXPECT_EQ(drawn().size(), float_geometry ? 3u : 2u);
    EXPECT_EQ(counter(6) - skipped, float_geometry ? 0u : 1u);
  }
}

TEST_F(CourseCopyTest, ABlockInTheGamesVisibleListIsNeverAFarCandidate) {
  // A block high over the sky, nothing below it: a far candidate goes at once (the first frame).
  write_quad_model(0, upright(0, 60, 100));
  set_block(4, model_at(0));
  host_course_copy();
  for (const bool visible : {false, true}) {
    SCOPED_TRACE(visible);
    m.write16(0x060AA002, visible ? 1 : 0);
    m.write8(0x060AA140, 4);
    host_draw_state().backdrop = {};
    drawn().clear();
    const uint64_t left_out = counter(41);
    draw_course_view(0);
    EXPECT_EQ(drawn().size(), visible ? 1u : 0u);
    EXPECT_EQ(counter(41) - left_out, visible ? 0u : 1u);
    EXPECT_EQ(backdrop_state(0).fade[4], visible ? 0.0f : 1.0f);
  }
}

TEST_F(CourseCopyTest, WithFadesOffEveryDrawnBlockStays) {
  setenv("KELVARN_FADE_OFF", "1", 1);
  reset_environment_switches_for_tests();
  write_quad_model(0, upright(0, 60, 100));
  set_block(4, model_at(0));
  host_course_copy();
  draw_course_view(0);
  ASSERT_EQ(drawn().size(), 1u);
  EXPECT_EQ(drawn()[0].fade, 0.0f);
  EXPECT_EQ(backdrop_state(0), BackdropState{});
  unsetenv("KELVARN_FADE_OFF");
  reset_environment_switches_for_tests();
}

TEST_F(CourseCopyTest, TheStatisticsLineCountsModelsOverlappingAndStacked) {
  const auto ground = [](int16_t x, int16_t y) {
    return std::vector<std::array<int16_t, 3>>{{int16_t(x - 320), y, -320},
                                               {int16_t(x + 320), y, -320},
                                               {int16_t(x + 320), y, 320},
                                               {int16_t(x - 320), y, 320}};
  };
  write_quad_model(0, ground(0, 0));
  write_quad_model(1, ground(0, 10), 2);   // on model 0: stacked
  write_quad_model(2, ground(100, 50));    // over both, but 40 and 50 higher
  write_quad_model(3, ground(5000, 0));    // apart
  for (uint32_t k = 0; k < 4; ++k) set_block(k, model_at(k));
  setenv("KELVARN_HOST_DEBUG", "1", 1);
  testing::internal::CaptureStderr();
  host_course_copy();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "host course copy: 4 models, 5 polygons, 3 pairs overlapping over half their plan, 1 with a fifth of one's "
            "polygons on the other's\n");
  unsetenv("KELVARN_HOST_DEBUG");
  testing::internal::CaptureStderr();
  set_block(3, 0);
  host_course_copy();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace kelvarn::gfx
