// The far survey of the course copy: block classes by the game's lists, the per-class counts and
// buckets, the block lines of the chosen fields, and the exit report.
#include "gfx/far/far_survey.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gfx/cached_model.h"
#include "gfx/far/course_fixture.h"

namespace kelvarn::gfx {
namespace {

// The tests put small quad models into the course table, build the course copy, draw view 0 and
// compare the survey's counts or printed lines with values worked out by hand. A draw gives each
// block its class from the visible list and the noted selection, so both have to be in place
// before it, and scenery is surveyed after it because it takes the class its block got there.
// Counts add up over draws until they are reset, which is why tests that draw more than once reset
// them in between.
constexpr uint32_t kSectorLists = 0x0600821C, kLists = 0x06090000;

class FarSurveyTest : public CourseCopyTest {
 protected:
  // The base SetUp unsets KELVARN_FADE_OFF, so it has to run before the switch is set here. The
  // value 1 turns the survey on and also chooses field 1 for the block lines.
  void SetUp() override {
    CourseCopyTest::SetUp();
    switch_survey("1");
    reset_far_survey_for_tests();
    setenv("KELVARN_FADE_OFF", "1", 1);  // the survey counts what is drawn, before any fade
    reset_environment_switches_for_tests();
  }
  // Environment variables belong to the whole process, so a switch left set would reach the tests
  // that run after this one.
  void TearDown() override {
    unsetenv("KELVARN_FAR_SURVEY");
    unsetenv("KELVARN_FADE_OFF");
    reset_environment_switches_for_tests();
    reset_far_survey_for_tests();
    CourseCopyTest::TearDown();
  }
  static void switch_survey(const char* value) {
    setenv("KELVARN_FAR_SURVEY", value, 1);
    reset_environment_switches_for_tests();
  }
  // Facing sector k's block list: a byte passed over, the offsets, the end byte.
  void set_sector_list(uint32_t k, std::initializer_list<int8_t> offsets) {
    // Lists lie 0x20 bytes apart; with the leading byte and the end byte, one holds at most 30
    // offsets before it runs into the next. An offset of -1 cannot be listed, as it would be
    // written as the end byte 0xFF.
    const uint32_t at = kLists + 0x20 * k;
    m.write32(kSectorLists + 4 * k, at);
    uint32_t i = 0;
    m.write8(at + i++, 0x55);
    for (int8_t d : offsets) m.write8(at + i++, uint8_t(d));
    m.write8(at + i, 0xFF);
  }
  void set_visible(std::initializer_list<uint8_t> blocks) {
    // The count is what ends this list; bytes of a longer earlier list stay in memory behind it.
    m.write16(0x060AA002, uint32_t(blocks.size()));
    uint32_t at = 0x060AA140;
    for (uint8_t b : blocks) m.write8(at++, b);
  }
  const FarSurveyCounts& counts() { return far_survey_counts(); }
};

TEST_F(FarSurveyTest, TheFieldOfTheBlockLinesIsAWholeDecimalNumber) {
  struct Case {
    const char* value;
    uint64_t field;
  };
  // The largest 64-bit value is still taken, while one more gives 0 instead of wrapping. A sign, a
  // leading space or a trailing letter also makes the whole value 0, which is field 0 and not "no
  // field".
  for (const Case& c : {Case{"500", 500}, Case{"0", 0}, Case{"18446744073709551615", 18446744073709551615ull},
                        Case{"18446744073709551616", 0}, Case{"word", 0}, Case{"", 0}, Case{"12x", 0},
                        Case{"-3", 0}, Case{" 7", 0}}) {
    switch_survey(c.value);
    EXPECT_EQ(far_survey_field(), c.field) << c.value;
  }
}

// The selection faces sector 3 from block 10: sector 3 lists blocks 10 and 11, its neighbours 12
// and 9 (sector 2, an offset below the first); the game's list holds block 10.
TEST_F(FarSurveyTest, BlocksAreClassedByTheFirstOfTheGamesListsHoldingThem) {
  // Every sector gets at least an empty list, so each pointer leads to an end byte whichever
  // sectors are read.
  for (uint32_t k = 0; k < 16; ++k) set_sector_list(k, {});
  // Offsets count in bytes of the course table, four to a block, from the selection's base of 40,
  // which is block 10. So 0 and 4 are blocks 10 and 11, sector 4's 8 is (40 + 8) / 4 = 12, and
  // sector 2's -4 is 36 / 4 = 9. Block 13 is in no list.
  set_sector_list(3, {0, 4});
  set_sector_list(4, {8});
  set_sector_list(2, {-4});
  set_visible({10});
  const uint32_t blocks[] = {10, 11, 12, 9, 13};
  for (uint32_t k = 0; k < 5; ++k) {
    // The centres run from x -60 to 60, inside the widened window at depth 100, so none is culled.
    // The polygon counts 1 to 5 differ, so the sums below show which block went into which class.
    write_quad_model(k, upright(int16_t(30 * k - 60), 0, 100), k + 1);
    set_block(blocks[k], model_at(k));
  }
  write_quad_model(5, upright(0, 30, 100));
  host_course_copy();
  // Added after the copy, which fills its models from the course table. The models and their
  // cached forms are parallel lists, so both must grow together. With no block to look up, this
  // model counts in class 3.
  course().models.push_back(model_at(5));  // a model the course table does not name
  course().cached.push_back(&cached_model(model_at(5), false));
  // Block 10 is in the visible list and in sector 3's list; the visible list comes first, so it
  // counts in class 0 alone.
  note_block_selection(0, 3, 40, 0x21, 0);
  draw_course_view(0);
  EXPECT_EQ(counts().views, 1u);
  EXPECT_EQ(counts().blocks, (std::array<uint64_t, 4>{1, 1, 2, 2}));
  EXPECT_EQ(counts().polygons, (std::array<uint64_t, 4>{1, 2, 3 + 4, 5 + 1}));

  // Without a valid selection only the game's list counts.
  host_draw_state().block_selection[0].valid = 0;
  reset_far_survey_for_tests();
  draw_course_view(0);
  EXPECT_EQ(counts().blocks, (std::array<uint64_t, 4>{1, 0, 0, 5}));

  // Scenery counts by the class of its block in the view.
  survey_scenery(0, 10, 3);
  // The last draw had no valid selection, so block 11 is now class 3; under the earlier selection
  // it was class 1.
  survey_scenery(0, 11, 2);
  EXPECT_EQ(counts().scenery_objects, (std::array<uint64_t, 4>{1, 0, 0, 1}));
  EXPECT_EQ(counts().scenery_polygons, (std::array<uint64_t, 4>{3, 0, 0, 2}));
}

// Straight ahead a vertex y units up at depth z stands 200 y / z dots above the horizon.
TEST_F(FarSurveyTest, DepthAndLowestVertexBucketsTakeTheFirstLimitTheValueIsBelow) {
  struct Case {
    int16_t lowest_y, z;
    size_t depth_bucket, lowest_bucket;
  };
  // A value equal to a limit goes into the next bucket. Height 6 at depth 100 gives 200 * 6 / 100
  // = 12 dots, not below 12, so bucket 4 (below 24); height 24 gives 48, the open last bucket.
  // Height 5 at depth 99 gives about 10.1, bucket 3, and -100 at 700 about -28.6, bucket 0.
  for (const Case& c : {Case{6, 100, 1, 4}, Case{24, 100, 1, 10}, Case{5, 99, 0, 3}, Case{-100, 700, 5, 0}}) {
    SCOPED_TRACE(c.lowest_y);
    reset_far_survey_for_tests();
    // Only the first corner is at the lowest height, and all four share one depth, so each case
    // tests one known value for either bucket.
    write_quad_model(0, {{0, int16_t(c.lowest_y * kU), int16_t(c.z * kU)},
                         {10 * kU, int16_t((c.lowest_y + 20) * kU), int16_t(c.z * kU)},
                         {0, int16_t((c.lowest_y + 30) * kU), int16_t(c.z * kU)},
                         {-10 * kU, int16_t((c.lowest_y + 20) * kU), int16_t(c.z * kU)}});
    set_block(0, model_at(0));
    // The model keeps its address and vertex count from case to case, so the copy would take it as
    // unchanged; an empty course forces a rebuild with the new corners.
    course() = CourseData{};
    host_course_copy();
    draw_course_view(0);
    ASSERT_EQ(counts().blocks[3], 1u);
    EXPECT_EQ(counts().depth[3][c.depth_bucket], 1u);
    EXPECT_EQ(counts().lowest[3][c.lowest_bucket], 1u);
  }
}

TEST_F(FarSurveyTest, BlockLinesAreWrittenForTheChosenFieldAndTheOneBefore) {
  write_quad_model(0, upright(0, 0, 100));
  set_block(0, model_at(0));
  host_course_copy();
  // Ten units to either side at depth 100 are 10 * 200 / 100 = 20 dots. No selection has been
  // noted, so sector, base and limit print as zeros.
  const std::string line =
      "view 0 slot   0 (along   +0) model 06084000 class 3 depth   100.0 r   15.3 polys    1 screen x    -20..    20 y "
      "   -20..    20 elev  -19.9..  19.9 lowest vertex  -19.9 ( -10.0 units up) share 0.00 sector 0 base 0 limit 00\n";
  struct Case {
    const char* value;
    uint64_t field;
    bool line;
  };
  // A value that is no number chooses field 0, so its line comes at field 0 and not at field 1.
  for (const Case& c : {Case{"500", 498, false}, Case{"500", 499, true}, Case{"500", 500, true},
                        Case{"500", 501, false}, Case{"word", 0, true}, Case{"word", 1, false}}) {
    SCOPED_TRACE(c.field);
    switch_survey(c.value);
    m.field = c.field;
    testing::internal::CaptureStderr();
    draw_course_view(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              c.line ? "far survey: field " + std::to_string(c.field) + " " + line : "");
  }

  // A block off its selection's first block by more than half the course counts the short way round.
  note_block_selection(0, 5, 4 * 120, 0x3A, 0);
  switch_survey("7");
  m.field = 7;
  testing::internal::CaptureStderr();
  draw_course_view(0);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("slot   0 (along   +8)"), std::string::npos) << printed;
  EXPECT_NE(printed.find("sector 5 base 120 limit 3a\n"), std::string::npos) << printed;
}

TEST_F(FarSurveyTest, TheExitReportLines) {
  write_quad_model(0, upright(0, 0, 100));
  set_block(0, model_at(0));
  host_course_copy();
  draw_course_view(0);
  survey_scenery(0, 0, 5);
  // The block's depth of exactly 100 counts under <200, and its lowest vertex, 19.9 dots below the
  // horizon, under <-10.
  EXPECT_EQ(far_survey_report(),
            "far survey: 1 views\n"
            "far survey: class 0 (game list): blocks 0, polygons 0; depth <100 0, <200 0, <300 0, <400 0, <600 0, more 0\n"
            "far survey: class 1 (sector list past its caps): blocks 0, polygons 0; depth <100 0, <200 0, <300 0, <400 "
            "0, <600 0, more 0\n"
            "far survey: class 2 (neighbour sectors only): blocks 0, polygons 0; depth <100 0, <200 0, <300 0, <400 0, "
            "<600 0, more 0\n"
            "far survey: class 3 (none): blocks 1, polygons 1; depth <100 0, <200 1, <300 0, <400 0, <600 0, more 0\n"
            "far survey: class 0 lowest vertex above the horizon (dots): <-10 0 <-2 0 <2 0 <12 0 <24 0 <28 0 <32 0 "
            "<36 0 <40 0 <48 0 >=48 0; scenery objects 0, polygons 0\n"
            "far survey: class 1 lowest vertex above the horizon (dots): <-10 0 <-2 0 <2 0 <12 0 <24 0 <28 0 <32 0 "
            "<36 0 <40 0 <48 0 >=48 0; scenery objects 0, polygons 0\n"
            "far survey: class 2 lowest vertex above the horizon (dots): <-10 0 <-2 0 <2 0 <12 0 <24 0 <28 0 <32 0 "
            "<36 0 <40 0 <48 0 >=48 0; scenery objects 0, polygons 0\n"
            "far survey: class 3 lowest vertex above the horizon (dots): <-10 1 <-2 0 <2 0 <12 0 <24 0 <28 0 <32 0 "
            "<36 0 <40 0 <48 0 >=48 0; scenery objects 1, polygons 5\n");
}

TEST_F(FarSurveyTest, OffTheSurveyCountsNothing) {
  // SetUp switched the survey on, so it is switched off again before anything is drawn. The same
  // steps in the report test count one block and one scenery object in class 3, so the zeros here
  // come from the switch.
  unsetenv("KELVARN_FAR_SURVEY");
  reset_environment_switches_for_tests();
  write_quad_model(0, upright(0, 0, 100));
  set_block(0, model_at(0));
  host_course_copy();
  draw_course_view(0);
  survey_scenery(0, 0, 5);
  EXPECT_EQ(counts().views, 0u);
  EXPECT_EQ(counts().blocks[3], 0u);
  EXPECT_EQ(counts().scenery_objects[3], 0u);
}

}  // namespace
}  // namespace kelvarn::gfx
