/*
 * Pins down how the words of the run command become options, without starting a run. Two helpers
 * wrap the parser: parse returns the raw result and message, and parsed is for words that have to
 * be accepted. The parser has three outcomes, and the tests keep them apart: accepted, a usage
 * error for words it cannot read, and a refusal for values it can read but does not allow. Values
 * that are accepted but altered, by clamping or by reading leading digits alone, are checked
 * separately.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "app/run_options.h"

namespace kelvarn::app {
namespace {

ParseResult parse(std::vector<std::string> words, RunOptions& options, std::string& message) {
  // The parser expects the command's own name as the first word, so the tests can list just the
  // options.
  words.insert(words.begin(), "run");
  return parse_run_options(words, options, message);
}

RunOptions parsed(std::vector<std::string> words) {
  RunOptions options;
  std::string message;
  // A failed expectation does not stop the test: the options come back as far as they were filled,
  // and the message says why.
  EXPECT_EQ(parse(words, options, message), ParseResult::ok) << message;
  return options;
}

TEST(RunOptionsTest, Defaults) {
  const RunOptions o = parsed({});
  EXPECT_EQ(o.fields, 0u);
  EXPECT_EQ(o.tick, 30);
  EXPECT_EQ(o.out, "local/run");
  EXPECT_EQ(o.saveram, "local/oracle/saveram/baseline.bin");
  const PictureOptions& p = o.pictures;
  // The 0 values mean that nothing was asked for: no periodic shots, no range, the original
  // resolution and no set aspect or height.
  EXPECT_EQ(std::tie(p.shot_every, p.shot_to, p.resolution, p.aspect, p.height), std::make_tuple(0u, 0u, 0, 0.0, 0));
  EXPECT_EQ(std::tie(p.hud, p.renderer, p.draw_distance, p.geometry, p.depth, p.texture_filter, p.anisotropy),
            std::make_tuple(0, 0, 1, 1, 0, 0, 8));
  EXPECT_EQ(std::tie(p.display, p.crt_mask, p.crt_strength, p.crt_output, p.crt_phases, p.crt_miss,
                     p.crt_beam_brightness, p.hardware),
            std::make_tuple(0, 1, 70, 2160, 0.0, 0, 100, false));
}

TEST(RunOptionsTest, ListsAndTheirItems) {
  // Repeated options add up. The second --tick-at for field 100 replaces the first, so 30 wins,
  // and the map sorts 50 ahead of it. In --dump-at a trailing comma and an empty list are
  // accepted, and the repeated 100 is kept. An event without a plus sign has offset 0, and the
  // offset is decimal although the event text looks like hex.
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
  // The address is kept as written, with its upper bits, and is not reduced to 060a0004.
  EXPECT_EQ(o.watches[1].address, 0x260A0004u);
  EXPECT_EQ(o.watches[1].width, 4);  // any width but 1 and 2 reads a word
  EXPECT_EQ(o.input_offset, -12);
}

TEST(RunOptionsTest, HoldValuesTakeCNumberForms) {
  // The prefix picks the base: 0x10 is 16, a leading zero makes 010 octal and so 8, and 4294967295
  // is the largest value that fits four bytes.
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
  // Each row breaks a different rule. 18446744073709551616 is 2 to the power 64, one more than a
  // field number can hold. A flag takes no value, so the 1 after --field-log is a stray word. An
  // empty item is wrong at the start or in the middle of a list, unlike at its end. 1060a0000 has
  // nine hex digits, too many for an address. 0x100 does not fit the one byte it is meant for, and
  // 09 is not an octal number.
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
  // These can be read but are not allowed, so the message alone is given, without a usage error.
  // The line between the two runs inside one option: --tick-at x,60 is a usage error because x is
  // no field number, while 100,45 is refused for its rate. Likewise --crt-phases takes no abc, but
  // reads 0.5 and refuses it. The limits are tried one step outside: 1 and 17 for 2..16, 16385 for
  // 16384.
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
    // The whole text is compared, since the run command prints it for the user.
    EXPECT_EQ(message, text);
  }
}

TEST(RunOptionsTest, PictureOptionsTakeTheirCodesAndLimits) {
  // The chosen values mostly differ from the defaults, so an option that is parsed but not stored
  // shows up. Names turn into codes, such as fallback into 2. --height reads the leading digits of
  // 12abc and ignores the rest, unlike --fields, where 10x is an error.
  const PictureOptions p = parsed({"--shot-every", "5", "--shot-range", "10,12", "--resolution", "3x", "--aspect",
                                   "16:9", "--hud", "stretch", "--renderer", "modern", "--draw-distance", "game",
                                   "--geometry", "game", "--depth", "fallback", "--texture-filter", "anisotropic",
                                   "--anisotropy", "16", "--hw", "--height", "12abc", "--display", "crt", "--crt-mask",
                                   "none", "--crt-strength", "0", "--crt-output", "10", "--crt-phases", "20",
                                   "--crt-miss", "-3", "--crt-beam-brightness", "25"})
                               .pictures;
  EXPECT_EQ(std::tie(p.shot_every, p.shot_from, p.shot_to, p.resolution), std::make_tuple(5u, 10u, 12u, 3));
  EXPECT_DOUBLE_EQ(p.aspect, 16.0 / 9.0);
  EXPECT_EQ(std::tie(p.hud, p.renderer, p.draw_distance, p.geometry, p.depth, p.texture_filter, p.anisotropy),
            std::make_tuple(2, 1, 0, 0, 2, 2, 16));
  EXPECT_EQ(std::tie(p.hardware, p.height, p.display, p.crt_mask, p.crt_strength, p.crt_beam_brightness),
            std::make_tuple(true, 12, 1, 0, 0, 25));
  // Below 64 is 64, above 16 phases is 16, a negative miss is none.
  EXPECT_EQ(std::tie(p.crt_output, p.crt_phases, p.crt_miss), std::make_tuple(64, 16.0, 0));
  for (uint64_t field : {1u, 9u, 13u, 14u}) EXPECT_FALSE(p.shot_at(field)) << field;
  // Two rules add up: multiples of 5, and the range 10 to 12 with both ends included. 5 and 15
  // come from the first, 11 and 12 from the second and 10 from both, while 9, 13 and 14 meet
  // neither.
  for (uint64_t field : {5u, 10u, 11u, 12u, 15u}) EXPECT_TRUE(p.shot_at(field)) << field;
  // An upper end of 0 means there is no range, so field 0 is not shot even though it would lie
  // between 0 and 0.
  EXPECT_FALSE(parsed({"--shot-range", "0,0"}).pictures.shot_at(0));
}

// A CRT picture is the output height times the aspect wide: no more than the largest picture.
TEST(RunOptionsTest, CrtPicturesWiderThanAPictureAreRefused) {
  RunOptions options;
  std::string message;
  // No output height is given, so the default counts: 2160 * 8 = 17280, more than 16384.
  EXPECT_EQ(parse({"--display", "crt", "--aspect", "8:1"}, options, message), ParseResult::refused);
  EXPECT_EQ(message, "run: --crt-output is at most 16384");
  // 2048 * 8 is exactly 16384, which is still allowed. The height comes after the aspect and the
  // display here, so the check has to wait until the last word is read.
  EXPECT_EQ(parsed({"--aspect", "8:1", "--display", "crt", "--crt-output", "2048"}).pictures.crt_output, 2048);
  EXPECT_EQ(parsed({"--aspect", "8:1"}).pictures.crt_output, 2160);  // sharp pictures only
}

TEST(RunOptionsTest, PairTestOptions) {
  // The pad shift reads the leading number of -3x and ignores the x, as --height does, and it may
  // be negative.
  const RunOptions o = parsed({"--pairtest", "9", "--pairtest-ticks", "0", "--pairtest-whole", "--pairtest-windows",
                               "--pairtest-pad-shift", "-3x"});
  EXPECT_TRUE(o.pairtest);
  EXPECT_EQ(o.pair.start_field, 9u);
  EXPECT_EQ(o.pair.ticks, 1);  // below 1 is taken as 1
  EXPECT_TRUE(o.pair.whole);
  EXPECT_TRUE(o.pair.windows);
  EXPECT_EQ(o.pair.pad_shift, -3);
}

TEST(RunOptionsTest, DriverOptionsAreTakenWhole) {
  // The tuning text is stored unread. An unknown key in it is found later, when the run sets its
  // driver up, and not by this parser.
  const RunOptions o = parsed({"--autodrive", "a.txt", "--autodrive-p2", "--record", "r.txt", "--autodrive-tuning", "kp=2"});
  EXPECT_EQ(o.autodrive, "a.txt");
  EXPECT_TRUE(o.autodrive_p2);
  EXPECT_EQ(o.record, "r.txt");
  EXPECT_EQ(o.autodrive_tuning, "kp=2");
}

}  // namespace
}  // namespace kelvarn::app
