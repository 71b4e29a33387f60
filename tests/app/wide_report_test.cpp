// The wide-capture, host drawing and depth reports: each placeholder takes its own counter.
#include <gtest/gtest.h>

#include <tuple>

#include "app/wide_report.h"
#include "gfx/capture_state.h"
#include "gfx/host_counters.h"
#include "gfx/host_draw_state.h"

namespace kelvarn::app {
namespace {

// The draw counters and the capture ring are global, so they are reset both before and after each
// test. Otherwise the numbers one test fills in would appear in the next test's report.
struct WideReport : testing::Test {
  void SetUp() override {
    gfx::reset_host_draw_state_for_tests();
    gfx::reset_capture_for_tests();
  }
  void TearDown() override { SetUp(); }
};

// Every counter its position plus 100, so that a placeholder given the wrong counter shows.
void number_the_counters() {
  gfx::HostDrawCounters& host = gfx::host_draw_counters();
  // The printed number gives the position back: a 125 in the report came from at[25]. The step 1
  // counters start at 200 instead, so the two arrays can be told apart in the text.
  for (size_t i = 0; i < host.at.size(); ++i) host.at[i] = 100 + i;
  // Out of order on purpose, so the report has to sort them. From 1, 2, 3, 4 it must give a median
  // of 2 and a p99 of 3: the position is rounded down to a real sample, not averaged to 2.5.
  host.frame_ms = {4.0f, 1.0f, 3.0f, 2.0f};
  auto& step1 = gfx::step1_counters();
  for (size_t i = 0; i < step1.size(); ++i) step1[i] = 200 + i;
}

TEST_F(WideReport, HostDrawingLinesTakeTheirCounters) {
  number_the_counters();
  const std::string text = host_draw_report(false);
  // Each piece is searched for separately, so their order in the report is not checked. The sprite
  // card line reads counters four apart, such as 146, 150 and 154, and an index off by one would
  // print a neighbouring number.
  for (const char* line : {
           "host draw (game): 100 frames, 101 views; course copies 102 (104 models); course polygons 105, drawn by the "
           "game (skipped) 106, blocks off the widened screen 107; scenery objects 108, culled objects drawn: at the "
           "sides 110, past the depth limit 111; their polygons 109; lit 125, stale vertex gouraud 126; handlers "
           "unknown 112, first frames 113\n",
           "host draw: time per frame median 2.000 ms, p99 3.000 ms, max 4.000 ms (field 131); bucket-refused "
           "polygons drawn 132\n",
           "host draw check: 200 game polygons made again, corners equal 201, words equal 202, missing 203; "
           "game-drawn polygons the host would cull: screen test 204, near-plane cuts 205\n",
           "host draw: race cars culled at 4:3 drawn in the strips 114 (off the widened screen 117), wheels and "
           "shadows 115, out of the game's sight 119, their polygons 116; dust and puff cards 118\n",
           "step 1 (sprite cards): back-face tests 146, game culled 150 (flat 162), float keeps 154, float culls 158, "
           "behind the camera 166; near-plane drops all behind 178, partly behind 182\n",
           "step 1 (float keeps, other 3D, area at 4K: <1 px 173, 1-10 px 174, 10-100 px 175, >=100 px 176)\n",
           "step 1 (far near-plane drops, course blocks the host draws): 140\n",
           "host draw backdrop rule: course blocks left out 141, fading 142; scenery objects left out 143, fading "
           "144\n",
           "host animation: clocks made 133 (most at once 138); steps by the game 134, by the host 135; taken from "
           "the game unseen 139; game-drawn objects drawn at the host's frame 136 (137 polygons)\nhost animation "
           "check: 206 game-drawn animated objects made again at the game's frame, same polygon count 207; polygons "
           "208, corners equal 209, words equal 210\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
  // The argument only has its label checked here: true gives full, false gives game as in the
  // first line above.
  EXPECT_TRUE(host_draw_report(true).starts_with("host draw (full): "));
}

TEST_F(WideReport, LinesByRendererAndTheirSums) {
  number_the_counters();
  PictureOptions options;
  options.aspect = 16.0 / 9.0;
  // These three structs are filled by position, with values that rise through them. Reordering
  // their fields would still compile but would move the numbers in the expected text.
  WideCaptureCounts capture{9, 1, 2, 3, 4, {5, 6, 7, 8, 9}};
  // The first two sums, 10 and 11, appear only in the modern renderer's line; 12, 13 and 14 belong
  // to lines both renderers are given.
  const PictureSums sums{10, 11, 12, 13, 14};
  const gfx::ModernPolysCounters stats{20, 21, 22, 23, 24, 25, 26};
  const std::string orvane = wide_report(options, capture, sums, stats);
  // Compares the whole report, so an extra or missing line fails too. The side run, selection and
  // list build counts stay 0 because neither the arguments nor number_the_counters fill them.
  EXPECT_EQ(orvane,
            "wide: 1 frames, 2 polygons captured; host clip at the game's extents: 4 of 3 equal\n"
            "wide: 3D data: 7 polygons (8 without), 9 near-plane cuts; vertices projected again on the host: 6 of 5 "
            "within a dot of the game's\n"
            "wide: pictures 20, widened 21 (2D or unmatched 26); side commands 23; 4:3 centre equal to the scaled 4:3 "
            "picture: 13 of 12\n"
            "wide: side runs 0: blocks 0, models 0, objects 0, polygons 0; commands in pictures 24; seed moved before "
            "the restore in 0, sound/KEX memory touched in 0\n"
            "wide: cut polygons redrawn whole 25; centre dots they changed 14\n"
            "wide: block selections 0, list builds 0 (0 with a selection)\n");
  // The modern renderer adds its own line and then the full host drawing report. The search text
  // spans the line breaks, so it also checks that these follow the 3D data line directly.
  options.renderer = 1;
  const std::string modern = wide_report(options, capture, sums, stats);
  EXPECT_NE(modern.find("wide: 3D data"), std::string::npos);
  EXPECT_NE(modern.find("within a dot of the game's\nwide: modern: 3D polygons drawn 10; 2D commands between 3D "
                        "commands of one view 11\nhost draw (full): "),
            std::string::npos)
      << modern;
}

// The tracer counts each captured frame once, however many close between two fields.
TEST_F(WideReport, EveryCaptureIsCountedOnce) {
  // Only the serial and the number of polygons matter to the count, so the polygons themselves
  // stay at their defaults.
  const auto frame = [](uint64_t serial, size_t polygons) {
    gfx::FrameCapture f;
    f.serial = serial;
    f.polygons.resize(polygons);
    return f;
  };
  auto& ring = gfx::capture_state().ring;
  ring = {frame(3, 4), frame(2, 1)};  // newest first
  WideCaptureCounts counts;
  // Both serials are above the starting highest value, so both frames count: 2 captures and 4 + 1
  // = 5 polygons.
  counts.step();
  EXPECT_EQ(std::tie(counts.highest, counts.captures, counts.polygons), std::make_tuple(3u, 2u, 5u));
  // The ring still holds the same frames, but none has a serial above 3, so nothing is added.
  counts.step();
  EXPECT_EQ(counts.captures, 2u);
  // Goes in at the front to keep the newest first order. Only serial 4 is new, which makes 3
  // captures and 5 + 2 = 7 polygons.
  ring.insert(ring.begin(), frame(4, 2));
  counts.step();
  EXPECT_EQ(std::tie(counts.highest, counts.captures, counts.polygons), std::make_tuple(4u, 3u, 7u));
}

TEST_F(WideReport, DepthReportOfRovAndOfTheFallback) {
  // The first value is the mode and the other seven are counters. Mode 1 reports rov alone and
  // leaves the counters out, although they are not zero.
  gfx::DepthStats depth{1, 1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(depth_report("run", depth), "run: depth: rov\n");
  // With the same counters, mode 2 prints all seven. The buffer size, 7, is stored last but
  // printed beside the largest picture, 3, so the two can be compared.
  depth.mode = 2;
  EXPECT_EQ(depth_report("run", depth),
            "run: depth: fallback; pictures 1, fragments 2 (most in a picture 3, buffer 7), most in one pixel 4, pixels "
            "sorted the slow way 5, pictures over the buffer 6\n");
}

}  // namespace
}  // namespace kelvarn::app
