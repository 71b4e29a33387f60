/*
 * Drives the segment search directly on a bare machine, with the tests playing the part of the
 * game by writing the frame counter and car state it reads. A call of field() at a frame point
 * opens a segment, each finish_trial() or trial error scores one candidate, and the last score
 * picks the winner and returns the snapshot to settle from. A later field() at the segment's end,
 * or after the race has ended, counts the segment. The last two tests check the random numbers
 * that candidates are made from, using fixed generators.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "app/search_random.h"
#include "app/segment_search.h"
#include "machine/machine.h"
#include "machine/snapshot.h"
#include "support/temp_dir.h"

namespace kelvarn::app {
namespace {

// The byte that tells the search how the car stands. In these tests 6 is driving, 8 is finished
// and 10 is stopped.
constexpr uint32_t kCarState = 0x060B00F5;

// A search held by hand on a bare Machine standing at a race frame point of race 1.
class SegmentSearchTest : public testing::Test {
 protected:
  void SetUp() override {
    orv::Machine::reset_for_tests();
    options.out = (temp / "out.inp").string();
    options.races = {1};
    options.cands = 3;
    log = std::tmpfile();
    m.write32(AutoDriveWords::kRouteTable, 0x06080000);  // a route of 300 points at the origin
    m.write32(AutoDriveWords::kModePointer, kRaceLoop);
    m.write32(AutoDriveWords::kFrameCounter, 100);
    m.write8(kCarState, 6);
    m.frame_point = kRaceLoop;
    // A recognisable field number: it comes back in the settling snapshot, the segment line and
    // the error message.
    m.field = 40;
  }
  void TearDown() override {
    // A search is local to its test body, so it is gone before the log it writes to is closed.
    std::fclose(log);
    orv::Machine::reset_for_tests();
  }

  orv::Machine& m = orv::Machine::instance();
  test::TempDir temp;
  SearchOptions options;
  std::FILE* log = nullptr;
};

// The three candidates score 5, 7 and 7. Candidate 1 wins because a later equal score does not
// replace it, and the base score in the line is candidate 0's 5.
TEST_F(SegmentSearchTest, TheFirstOfTheBestScoresIsSettled) {
  SegmentSearch search(options, log);
  search.field(m);  // starts the segment at frame 100
  const auto next = search.finish_trial(m, 5);
  EXPECT_EQ(search.finish_trial(m, 7), next);  // the next candidates start from the same snapshot
  testing::internal::CaptureStdout();
  // The third score completes the segment, so this call prints the result line and returns the
  // snapshot for the settling run instead of another trial.
  const auto settle = search.finish_trial(m, 7);
  const std::string line = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(settle);
  EXPECT_EQ(settle->field, 40u);
  EXPECT_TRUE(line.starts_with("race 1 seg 100-160: best 1 score 7.00 (base 5.00) place 0 field 40 ahead=")) << line;
  EXPECT_EQ(search.branches(), 3u);
  // The settling run reaches the segment's end: the next segment may start there.
  m.write32(AutoDriveWords::kFrameCounter, 160);
  search.field(m);
  EXPECT_EQ(search.segments(), 1u);
}

// A finish scores 1e9 less the frame counter, so frame 4000 gives 999996000 and frame 5000 gives
// 999995000. Both stay far above a driving score, and a stopped car falls far below it.
TEST_F(SegmentSearchTest, ScoresRankFinishedOverDrivingOverStopped) {
  SegmentSearch search(options, log);
  m.write32(AutoDriveWords::kFrameCounter, 4000);
  m.write8(kCarState, 8);
  const double finished = search.segment_score(m);
  EXPECT_EQ(finished, 1e9 - 4000);
  m.write32(AutoDriveWords::kFrameCounter, 5000);
  EXPECT_LT(search.segment_score(m), finished);  // a later finish scores less
  m.write8(kCarState, 6);
  EXPECT_EQ(search.segment_score(m), 0);  // the driver's progress
  m.write8(kCarState, 10);
  EXPECT_EQ(search.segment_score(m), -1e12);
}

// The segment would run from 100 to 160, but the car finishes at 120. The finished state alone
// must close it, or the search would wait for a frame that never comes.
TEST_F(SegmentSearchTest, ARaceEndingWhileSettlingEndsTheSegment) {
  options.cands = 1;
  SegmentSearch search(options, log);
  search.field(m);
  testing::internal::CaptureStdout();
  search.finish_trial(m, 1);
  testing::internal::GetCapturedStdout();
  m.write8(kCarState, 8);  // finished before the segment's end
  m.write32(AutoDriveWords::kFrameCounter, 120);
  search.field(m);
  EXPECT_EQ(search.segments(), 1u);
}

// With one candidate, the first error ends the only trial and on_error() returns true so that the
// run goes on to settle. The second arrives while settling, where no trial can take the blame, so
// it returns false and marks the search as failed.
TEST_F(SegmentSearchTest, ErrorsInATrialScoreItOutsideEndTheRun) {
  options.cands = 1;
  SegmentSearch search(options, log);
  search.field(m);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(search.on_error(m, "boom"));
  EXPECT_TRUE(testing::internal::GetCapturedStdout().ends_with(" [boom]\n"));
  EXPECT_FALSE(search.failed());
  testing::internal::CaptureStderr();
  EXPECT_FALSE(search.on_error(m, "again"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "search: again (field 40)\n");
  EXPECT_TRUE(search.failed());
}

TEST(SearchRandomTest, UniformDoubleTakesTwoOutputs) {
  std::mt19937 generator;
  // The first output gives the low 21 bits (shifted right by 11) and the second the high 32, which
  // together make a 53-bit integer. Dividing by 2^53 brings it into the range from 0 up to 1.
  const double expected = (581869302.0 * 2097152.0 + double(3499211612u >> 11)) / 9007199254740992.0;
  EXPECT_EQ(uniform_double(0, 1, generator), expected);
  std::mt19937 again;
  EXPECT_EQ(uniform_double(2, 6, again), 2 + 4 * expected);
}

TEST(SearchRandomTest, CandidatesStayInRangeAndRepeatForASeed) {
  std::mt19937 a(77), b(77);
  const AutoDriveTuning base;
  for (int i = 0; i < 200; ++i) {
    const AutoDriveTuning t = perturb_tuning(base, a);
    // Both generators make one candidate a round, so they stay in step only if each candidate
    // takes the same number of draws from both.
    EXPECT_EQ(t, perturb_tuning(base, b));
    EXPECT_GE(t.ahead, 8);
    EXPECT_LE(t.ahead, 120);
    EXPECT_GE(t.kp, 2);  // the base's 1.5 is brought into range
    // The top speed is either exactly 9 or a value from 0.8 to 3, never one in between.
    EXPECT_TRUE(t.vmax == 9 || (t.vmax >= 0.8 && t.vmax <= 3));
    EXPECT_LE(std::abs(t.offset), 12);
    EXPECT_EQ(t.dead, base.dead);
    EXPECT_EQ(t.curve, base.curve);
  }
}

}  // namespace
}  // namespace kelvarn::app
