#include <gtest/gtest.h>

#include "app/run_options.h"

namespace kelvarn::app {
namespace {

ParseResult parse(std::vector<std::string> words, RunOptions& options, std::string& message) {
  words.insert(words.begin(), "run");
  return parse_run_options(words, options, message);
}

RunOptions parsed(std::vector<std::string> words) {
  RunOptions options;
  std::string message;
  EXPECT_EQ(parse(words, options, message), ParseResult::ok) << message;
  return options;
}

TEST(RunOptionsTest, Defaults) {
  const RunOptions o = parsed({});
  EXPECT_EQ(o.fields, 0u);
  EXPECT_EQ(o.tick, 30);
  EXPECT_EQ(o.out, "local/run");
  EXPECT_EQ(o.saveram, "local/oracle/saveram/baseline.bin");
  EXPECT_TRUE(o.unavailable.empty());
}

TEST(RunOptionsTest, ListsAndTheirItems) {
  const RunOptions o = parsed({"--tick-at", "100,60", "--tick-at", "50,60", "--tick-at", "100,30",
                               "--dump-at", "7,100,100,", "--dump-at", "",
                               "--dump-at-event", "0601+10,h:0602a000", "--snapcheck", "5,0",
                               "--watch", "060a0000:1,260a0004:3", "--input-offset", "-12"});
  EXPECT_EQ(o.tick_at, (std::map<uint64_t, int32_t>{{50, 60}, {100, 30}}));
  EXPECT_EQ(o.dumps.fields, (std::vector<uint64_t>{7, 100, 100}));
  ASSERT_EQ(o.dumps.events.size(), 2u);
  EXPECT_EQ(o.dumps.events[0].event, "0601");
  EXPECT_EQ(o.dumps.events[0].offset, 10u);
  EXPECT_EQ(o.dumps.events[1].event, "h:0602a000");
  EXPECT_EQ(o.dumps.events[1].offset, 0u);
  EXPECT_EQ(o.snapcheck_field, 5u);
  EXPECT_EQ(o.snapcheck_delay, 0u);
  ASSERT_EQ(o.watches.size(), 2u);
  EXPECT_EQ(o.watches[0].width, 1);
  EXPECT_EQ(o.watches[1].address, 0x260A0004u);
  EXPECT_EQ(o.watches[1].width, 4);  // any width but 1 and 2 reads a word
  EXPECT_EQ(o.input_offset, -12);
}

TEST(RunOptionsTest, HoldValuesTakeCNumberForms) {
  const RunOptions o = parsed({"--hold", "060a0000:2=0x10,060a0004:1=010,60a0008:4=4294967295,060a000c:4=0"});
  ASSERT_EQ(o.holds.size(), 4u);
  const std::pair<int32_t, uint32_t> expected[] = {{2, 0x10}, {1, 8}, {4, 0xFFFFFFFF}, {4, 0}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(o.holds[i].width, expected[i].first) << i;
    EXPECT_EQ(o.holds[i].value, expected[i].second) << i;
  }
  EXPECT_EQ(o.holds[2].address, 0x060A0008u);
}

TEST(RunOptionsTest, UsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {"--fields"},
      {"--fields", "18446744073709551616"},
      {"--fields", "-1"},
      {"--fields", "10x"},
      {"--field-log", "1"},
      {"fields"},
      {"--Fields", "1"},
      {"--tick-at", "x,60"},
      {"--dump-at", "5,,6"},
      {"--dump-at", ",5"},
      {"--dump-at-event", "0601+"},
      {"--dump-at-event", "0601+x"},
      {"--snapcheck", "5"},
      {"--snapcheck", "5,6,7"},
      {"--shot-range", "1"},
      {"--watch", "060a0000"},
      {"--watch", "zz:4"},
      {"--watch", "1060a0000:4"},
      {"--hold", "060a0000:3=1"},
      {"--hold", "060a0000:2"},
      {"--hold", "060a0000=1"},
      {"--hold", "060a0000:1=0x100"},
      {"--hold", "060a0000:2=-1"},
      {"--hold", "060a0000:4=0x100000000"},
      {"--hold", "060a0000:4=09"},
      {"--input-offset", "1.5"},
      {"--input-offset", "+-1"},
      {"--crt-phases", "abc"},
      {"--crt-phases", "nan"},
      {"--pairtest", "x"},
  };
  for (const auto& words : cases) {
    RunOptions options;
    std::string message;
    EXPECT_EQ(parse(words, options, message), ParseResult::usage) << words[0] << " " << (words.size() > 1 ? words[1] : "");
    EXPECT_FALSE(message.empty());
  }
}

TEST(RunOptionsTest, RefusedValues) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--tick", "45"}, "run: --tick is 30 or 60"},
      {{"--tick-at", "100"}, "run: --tick-at is F,30 or F,60"},
      {{"--tick-at", "100,45"}, "run: --tick-at is F,30 or F,60"},
      {{"--tick-at", "1,30,60"}, "run: --tick-at is F,30 or F,60"},
      {{"--resolution", "window"}, "run: --resolution is original or 1x..8x"},
      {{"--resolution", "9x"}, "run: --resolution is original or 1x..8x"},
      {{"--aspect", "fill"}, "run: --aspect is W:H"},
      {{"--aspect", "0:3"}, "run: --aspect is W:H"},
      {{"--hud", "centre"}, "run: --hud is race, fixed or stretch"},
      {{"--renderer", "Modern"}, "run: --renderer is orvane or modern"},
      {{"--draw-distance", "far"}, "run: --draw-distance is game or full"},
      {{"--geometry", "fixed"}, "run: --geometry is game or float"},
      {{"--depth", "zbuffer"}, "run: --depth is auto, rov or fallback"},
      {{"--texture-filter", "linear"}, "run: --texture-filter is nearest, bilinear or anisotropic"},
      {{"--anisotropy", "1"}, "run: --anisotropy is 2..16"},
      {{"--anisotropy", "17"}, "run: --anisotropy is 2..16"},
      {{"--display", "tv"}, "run: --display is sharp or crt"},
      {{"--crt-mask", "grille"}, "run: --crt-mask is aperture, slot, shadow or none"},
      {{"--crt-strength", "101"}, "run: --crt-strength is 0..100"},
      {{"--crt-phases", "0.5"}, "run: --crt-phases is 1..16 (0: off)"},
      {{"--crt-beam-brightness", "24"}, "run: --crt-beam-brightness is 25..100"},
      {{"--height", "-1"}, "run: --height is 0..16384"},
      {{"--height", "16385"}, "run: --height is 0..16384"},
      {{"--crt-output", "100000"}, "run: --crt-output is at most 16384"},
  };
  for (const auto& [words, text] : cases) {
    RunOptions options;
    std::string message;
    EXPECT_EQ(parse(words, options, message), ParseResult::refused) << words[0];
    EXPECT_EQ(message, text);
  }
}

// Options of features this build does not have are read (their values checked) and remembered.
TEST(RunOptionsTest, UnbuiltFeaturesAreNamedByTheirFirstOption) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--crt-output", "10", "--aspect", "16:9"}, "run: --crt-output: pictures are not built yet"},
      {{"--crt-phases", "20"}, "run: --crt-phases: pictures are not built yet"},
      {{"--height", "12abc"}, "run: --height: pictures are not built yet"},
      {{"--shot-every", "0"}, "run: --shot-every: pictures are not built yet"},
      {{"--hw"}, "run: --hw: pictures are not built yet"},
  };
  for (const auto& [words, text] : cases) EXPECT_EQ(parsed(words).unavailable, text);
}

TEST(RunOptionsTest, PairTestOptions) {
  const RunOptions o = parsed({"--pairtest", "9", "--pairtest-ticks", "0", "--pairtest-whole", "--pairtest-windows",
                               "--pairtest-pad-shift", "-3x"});
  EXPECT_TRUE(o.pairtest);
  EXPECT_EQ(o.pair.start_field, 9u);
  EXPECT_EQ(o.pair.ticks, 1);  // below 1 is taken as 1
  EXPECT_TRUE(o.pair.whole);
  EXPECT_TRUE(o.pair.windows);
  EXPECT_EQ(o.pair.pad_shift, -3);
  EXPECT_EQ(o.unavailable, "");
}

TEST(RunOptionsTest, DriverOptionsAreTakenWhole) {
  const RunOptions o = parsed({"--autodrive", "a.txt", "--autodrive-p2", "--record", "r.txt", "--autodrive-tuning", "kp=2"});
  EXPECT_EQ(o.autodrive, "a.txt");
  EXPECT_TRUE(o.autodrive_p2);
  EXPECT_EQ(o.record, "r.txt");
  EXPECT_EQ(o.autodrive_tuning, "kp=2");
  EXPECT_EQ(o.unavailable, "");
}

}  // namespace
}  // namespace kelvarn::app
