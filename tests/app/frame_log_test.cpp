/*
 * Checks the frame log, a CSV file with a row of timings per field, in its 14-column form and in
 * the 19-column form with the beam columns. One sample record feeds both the line formatting and
 * the file tests. Those read the file back while the log is still open, which shows when rows
 * reach the disk and not just what they hold.
 */
#include "app/frame_log.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/host_temp_folder.h"

namespace kelvarn::app {
namespace {

using FrameLogTest = HostTempFolder;

constexpr const char* kHeader =
    "field,start_ns,game_ns,events_ns,present_ns,deadline_ns,wake_ns,late_ns,interval_ns,resync,shown_ns,"
    "spin_ns,missed,presents";

FrameTiming sample() {
  FrameTiming t;
  t.field = 7;
  t.start_ns = 100;
  t.game_ns = 2;
  t.events_ns = 3;
  t.present_ns = 4;
  t.deadline_ns = 500;
  t.wake_ns = 480;
  // Late is wake minus deadline, 480 - 500 = -20, so the row has to keep a minus sign.
  t.late_ns = -20;
  t.interval_ns = 16683333;
  t.resync = true;
  t.shown_ns = 600;
  t.spin_ns = 5;
  t.missed = 1;
  t.presents = 4;
  t.lock = 4;
  t.phase = 0.25;
  t.span = 2;
  t.restart = true;
  t.audio_q = 3;
  return t;
}

TEST(FrameLogLine, ColumnsAndSigns) {
  EXPECT_EQ(frame_log_line(sample(), false), "7,100,2,3,4,500,480,-20,16683333,1,600,5,1,4");
  // Flags print as 1 or 0, and phase and span with four decimals.
  EXPECT_EQ(frame_log_line(sample(), true), "7,100,2,3,4,500,480,-20,16683333,1,600,5,1,4,4,0.2500,2.0000,1,3");
  for (bool beam : {false, true}) {
    const std::string line = frame_log_line(FrameTiming{}, beam);
    EXPECT_EQ(std::count(line.begin(), line.end(), ',') + 1, beam ? 19 : 14);
  }
}

TEST_F(FrameLogTest, HeaderAndFlushEverySixtyLines) {
  std::string error;
  const std::string file = path("frames.csv");
  auto log = open_frame_log(file, error, true);
  ASSERT_TRUE(log) << error;
  const std::string header = std::string(kHeader) + ",lock,phase,span,restart,audio_q\n";
  EXPECT_EQ(contents(file), header);
  // The header is on disk as soon as the log opens, but 59 rows stay in memory. The 60th writes
  // them all: 61 lines with the header.
  for (int i = 0; i < 59; ++i) log->write_frame_log_row(sample());
  EXPECT_EQ(contents(file), header);
  log->write_frame_log_row(sample());
  const std::string sixty = contents(file);
  EXPECT_EQ(std::count(sixty.begin(), sixty.end(), '\n'), 61);
  log->write_frame_log_row(sample());
  // Closing the log writes the single row still held, which makes 62 lines.
  log.reset();
  const std::string all = contents(file);
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 62);
}

TEST_F(FrameLogTest, HeaderWithoutBeamColumns) {
  std::string error;
  auto log = open_frame_log(path("f.csv"), error, false);
  ASSERT_TRUE(log);
  EXPECT_EQ(contents(path("f.csv")), std::string(kHeader) + "\n");
}

TEST_F(FrameLogTest, MissingFolder) {
  std::string error;
  const std::string file = path("no/such/frames.csv");
  EXPECT_FALSE(open_frame_log(file, error, false));
  EXPECT_EQ(error, "cannot create the frame log " + file);
}

}  // namespace
}  // namespace kelvarn::app
