/*
 * Checks the text play prints about a run when it ends: the beam, sliver scan and GPU time lines.
 * One test plays 1300 fields and captures what the presenter prints from its start to its
 * destruction. The others call exit_report on a live presenter, mostly after filling in its
 * counters by hand, which makes rare cases cheap to reach. Several expect an empty text, since a
 * group of lines appears only when there is data for it.
 */
#include "app/presenter_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "presenter_fixture.h"

namespace kelvarn::app {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

class ReportTest : public PresenterTest {
 protected:
  // Dereferences the presenter, so make() or make_beam() has to come first.
  std::string report() { return exit_report(*presenter, &audio.audio_counters, renderer.sliver); }
};

TEST_F(ReportTest, GoldenTextOfA240HzRun) {
  window.refresh_hz = 240;
  renderer.missed_at[3000] = 1;
  // Five different values, so that a counter printed in another's place changes the text.
  audio.audio_counters = {3, 2, 1, 4, 5};
  CaptureStdout();
  make_beam();
  for (int i = 0; i < 1300; ++i) field();
  // The closing lines are printed as the presenter is destroyed, so this comes before the capture
  // ends. With one miss, 1300 fields of 4 refreshes present 5199, and the doubled flip spacing
  // gives the 8.333 ms maximum.
  presenter.reset();
  const std::string out = GetCapturedStdout();
  EXPECT_EQ(out,
            "play: crt beam: 240.000 Hz (mode 240.000 Hz), 4.0040 refreshes a field: locked at 4 a field (60.0000 "
            "fields a second, +0.100%; sound rate 1.00100 until measured)\n"
            "play: crt beam: 240.000 Hz measured (mode 240.000 Hz), 4.0000 refreshes a field; 1300 fields, 5199 "
            "refreshes presented, missed refreshes 1, stalls 0, 5-refresh fields 0\n"
            "play: crt beam lock: locked at 4 refreshes a field (fields started a refresh late 0); output SDR; "
            "sound rate 1.00100 (not measured)\n"
            "play: crt beam episodes 1 (fields started again 0): 751:1\n"
            "play: crt beam sound: driver buffers queued 0 at the rate's field, 3 at exit; dropped 1 (0 at the "
            "rate's field), found empty 4 (0 at the rate's field), CD-DA sectors queued 2 at exit, CD-DA flushes "
            "while playing 5\n"
            "play: crt beam after field 600: 60.0000 fields/s over 701 fields, 5-refresh fields 0; flips 2803, "
            "missed refreshes 1 (0.036%); single-refresh flip spacing (2803) p50 4.167 p99 4.167 max 8.333 ms\n");
}

TEST_F(ReportTest, NoBeamLinesWithoutTheBeamOrBeforeItsFirstField) {
  make();
  EXPECT_EQ(report(), "");
  window.refresh_hz = 240;
  make_beam();
  EXPECT_EQ(report(), "");
}

TEST_F(ReportTest, EpisodesSpacingsAndMissedShare) {
  window.refresh_hz = 240;
  make_beam();
  CrtBeam& b = presenter->beam();
  // With no beam fields the report would be empty.
  b.beam_fields = 700;
  // Fields 100 to 132, one more than the 32 episodes the line lists, so it ends at 131 with "1
  // more".
  for (int i = 0; i < 33; ++i) b.add_beam_episode(uint64_t(100 + i), 1, i == 0);
  b.after_fields = 100;
  b.after_first_start = 0;
  // 100 fields have 99 periods between their first and last start.
  b.after_last_start = 99 * 16'683'333;
  b.spacings = {4'166'667};
  const std::string text = report();
  EXPECT_THAT(text, HasSubstr("play: crt beam episodes 33 (fields started again 0): 100:1(stall) 101:1 "));
  EXPECT_THAT(text, HasSubstr(" 131:1 ... 1 more\n"));
  EXPECT_THAT(text, HasSubstr("missed refreshes 0 (0.000%); single-refresh flip spacing (1) p50 4.167 p99 4.167 "
                              "max 4.167 ms\n"));
}

TEST_F(ReportTest, SliverAndGpuLinesOnlyWithTheirData) {
  make(2, 0);
  EXPECT_THAT(report(), Not(HasSubstr("sliver")));
  // The 2 sky and 3 farther surface pixels add up to the 5 crack pixels of the text.
  renderer.sliver = {5, 2, 3, 1, 4};
  // With an even count the median is the upper of the middle two, 3 and not 2.5.
  presenter->gpu_times = {1, 2, 3, 4};
  presenter->output_width = 640, presenter->output_height = 480;
  EXPECT_EQ(report(),
            "play: sliver scan of the 3D pictures (5): crack pixels 5 (sky 2, farther surface 3), pictures with any "
            "1, most in one 4\n"
            "play: output 640 x 480 pixels\n"
            "play: GPU time of the scaled pictures from field 100 (4): median 3.00 p95 4.00 p99 4.00 max 4.00 ms\n");
}

TEST_F(ReportTest, NoGpuLinesWithoutAFrameLog) {
  renderer.gpu_ms = 7;
  make(2, 0);
  // Past field 100, where GPU times begin to count, so only the missing log can keep the report
  // empty.
  m.field = 150;
  field();
  EXPECT_EQ(report(), "");
}

}  // namespace
}  // namespace kelvarn::app
