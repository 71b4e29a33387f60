#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/pair_stats.h"
#include "app/pair_test.h"
#include "machine/machine.h"
#include "run_fixture.h"
#include "support/synthetic_race.h"
#include "trace_fixture.h"

namespace kelvarn::app {
namespace {

class PairTestRun : public RunFixture {
 protected:
  // B held all the time, through the legs too, so that the player car moves.
  int race(std::vector<std::string> words, const test::SyntheticRaceOptions& race = {}) {
    const std::filesystem::path script = temp / "drive.inp";
    std::ofstream(script) << "1-100000 P1_B\n";
    words.insert(words.begin(), {"--out", out.string(), "--input", script.string()});
    return run(words, test::synthetic_race(race));
  }
  // The lines of the run's standard output that begin with the text.
  std::vector<std::string> lines_with(const std::string& text) const {
    std::vector<std::string> found;
    std::istringstream in(stdout_text);
    for (std::string line; std::getline(in, line);)
      if (line.starts_with(text)) found.push_back(line);
    return found;
  }
  size_t rows(const std::string& name) const { return lines_with("pairtest: " + name).size(); }
};

TEST_F(PairTestRun, WholeStepsOnBothLegsDifferInNothing) {
  ASSERT_EQ(race({"--fields", "120", "--pairtest", "40", "--pairtest-whole"}), 0) << stderr_text;
  const auto points = lines_with("pairtest: ");
  ASSERT_FALSE(points.empty());
  EXPECT_TRUE(points[0].ends_with(" frame points (0 cut short by the scene's end)")) << points[0];
  EXPECT_EQ(lines_with("pairtest: player car, no wall check 3: positions within 1/256 unit (0x100): yes (largest 0x0); "
                       "speed within 0.1%: yes (largest 0.0000%)")
                .size(),
            1u)
      << stdout_text;
  EXPECT_EQ(lines_with("pairtest: CPU cars (driving), no push check 3: positions within 1/256 unit (0x100): yes").size(), 1u);
  // The groups without a step print nothing.
  EXPECT_EQ(rows("player car, wall"), 0u);
  EXPECT_EQ(rows("CPU cars (driving), body push"), 0u);

  // Every difference column of pairtest.tsv is 0.
  std::istringstream tsv(file(out / "pairtest.tsv"));
  std::string line;
  std::getline(tsv, line);
  EXPECT_TRUE(line.starts_with("field\t+24\t+28\t+32\t+36\t+40\t+44\t+12\t+16\t+20\t+112\t")) << line;
  EXPECT_TRUE(line.ends_with("\tahead\tcounter\tx_full\tz_full")) << line;
  size_t pairs = 0;
  while (std::getline(tsv, line)) {
    std::istringstream columns(line);
    std::vector<std::string> cells;
    for (std::string cell; std::getline(columns, cell, '\t');) cells.push_back(cell);
    ASSERT_EQ(cells.size(), 34u) << line;
    for (size_t i = 1; i <= 18; ++i) EXPECT_EQ(cells[i], "0") << line;
    EXPECT_EQ(cells[30], "0");  // ahead
    ++pairs;
  }
  EXPECT_GT(pairs, 10u);
  EXPECT_TRUE(points[0].starts_with("pairtest: " + std::to_string(pairs) + " frame points")) << points[0];
}

TEST_F(PairTestRun, HalfStepsReportTheWordsThatMovedAndLeaveOutStoppedCpuCars) {
  test::SyntheticRaceOptions o;
  o.cpu_leaves_at = 20;  // CPU slot 1 stops driving at race frame 20
  ASSERT_EQ(race({"--fields", "200", "--pairtest", "1"}, o), 0) << stderr_text;
  const auto points = lines_with("pairtest: ");
  ASSERT_FALSE(points.empty());
  const uint64_t pairs = std::stoull(points[0].substr(10));
  ASSERT_GT(pairs, 30u);
  EXPECT_EQ(lines_with("pairtest: player car, no wall, " + std::to_string(pairs) + " object steps").size(), 1u) << stdout_text;
  // Slot 0 drives in every pair, slot 1 only in the pairs that end before race frame 20.
  const auto cpu = lines_with("pairtest: CPU cars (driving), no push, ");
  ASSERT_EQ(cpu.size(), 1u);
  const uint64_t cpu_steps = std::stoull(cpu[0].substr(std::string("pairtest: CPU cars (driving), no push, ").size()));
  EXPECT_GT(cpu_steps, pairs);
  EXPECT_LT(cpu_steps, pairs + 20);
  // Rows: the player drives straight along z, the CPU cars round the circle; y never moves;
  // +0x200 moves by 63 a step (no row), +0x204 by 64.
  EXPECT_EQ(lines_with("pairtest: +0x020 ").size(), 2u) << stdout_text;
  EXPECT_EQ(lines_with("pairtest: +0x018 ").size(), 1u);
  EXPECT_EQ(lines_with("pairtest: +0x01C ").size(), 0u);
  EXPECT_EQ(lines_with("pairtest: +0x200 ").size(), 0u);
  EXPECT_EQ(lines_with("pairtest: +0x204 ").size(), 1u);
  EXPECT_FALSE(file(out / "pair30.tsv").empty());
}

TEST_F(PairTestRun, ARaceEndingDuringALegCutsThePairShort) {
  test::SyntheticRaceOptions o;
  o.time_limit = 30;  // the car stops at race frame 30, the loop ends 5 frames later
  o.finish_frames = 5;
  ASSERT_EQ(race({"--fields", "400", "--pairtest", "1", "--pairtest-ticks", "1000"}, o), 0) << stderr_text;
  const auto points = lines_with("pairtest: ");
  ASSERT_EQ(points.size(), 1u) << stdout_text;  // no group has a step
  EXPECT_TRUE(points[0].starts_with("pairtest: 0 frame points (")) << points[0];
  EXPECT_FALSE(points[0].starts_with("pairtest: 0 frame points (0 cut")) << points[0];
}

TEST_F(PairTestRun, WindowsLogLegTwoOnly) {
  ASSERT_EQ(race({"--fields", "60", "--pairtest", "30", "--pairtest-windows"}), 0) << stderr_text;
  const std::string windows = file(out / "pairwin.tsv");
  ASSERT_FALSE(windows.empty());
  EXPECT_EQ(std::count(windows.begin(), windows.end(), '\t'), 12 * std::count(windows.begin(), windows.end(), '\n'));
  EXPECT_EQ(file(out / "pairtest.tsv").find('\n'), file(out / "pairtest.tsv").size() - 1);  // header only
}

TEST_F(PairTestRun, SixtyHertzIsRefused) {
  for (const auto& words : {std::vector<std::string>{"--pairtest", "1", "--tick-at", "100,60"},
                            std::vector<std::string>{"--pairtest", "1", "--full-step"}}) {
    SetUp();
    EXPECT_EQ(race(words), 1);
    EXPECT_EQ(stderr_text, "kelvarn: run: --pairtest runs at --tick 30\n");
  }
}

TEST(PairStatsTest, RatiosNeedAMoveOverSixtyThreeAndTheSpeedOverFourThousand) {
  PairStats stats(3);
  const uint32_t start[3] = {0, 0, 0}, full[3] = {63, 64, 5000}, half[3] = {70, 80, 5010};
  stats.add(start, full, half, 2);
  EXPECT_TRUE(stats.ratios[0].empty());
  ASSERT_EQ(stats.ratios[1].size(), 1u);
  EXPECT_FLOAT_EQ(stats.ratios[1][0], 16.0f / 64);
  EXPECT_EQ(stats.largest[0], 7);
  EXPECT_DOUBLE_EQ(stats.largest_speed_error, 10.0 / 5000);
  // Differences wrap at 32 bits: 0x80000000 is one past 0x7FFFFFFF.
  PairStats wrapped(1);
  const uint32_t a[1] = {0}, b[1] = {0x7FFFFFFF}, c[1] = {0x80000000u};
  wrapped.add(a, b, c, 5);
  EXPECT_EQ(wrapped.largest[0], 1);
}

}  // namespace
}  // namespace kelvarn::app

namespace kelvarn::app {
namespace {

using PairTestTrace = TraceFixture;

// In a whole-step leg the script advances two fields per field, plus the pad shift.
TEST_F(PairTestTrace, WholeStepLegsReadTheScriptTwiceAsFast) {
  for (int64_t shift : {0, 1}) {
    SetUp();
    start("# Recorded by kelvarn\n10-1000/2x1 P1_A\n");  // A on the even fields
    PairTestOptions pair_options;
    pair_options.start_field = 10;
    pair_options.ticks = 3;
    pair_options.pad_shift = shift;
    PairTest pair(pair_options);
    std::string error;
    ASSERT_TRUE(pair.open_logs(out, error)) << error;
    tracer->set_pair_test(&pair);
    set_scene(kRaceLoop);
    m.frame_point = kRaceLoop;
    m.write16(0x060B000A, 1);  // the player car moves
    m.field = 10;
    tracer->step(m);  // the pair starts at this frame point
    ASSERT_TRUE(pair.in_leg());
    EXPECT_TRUE(m.one_field && m.full_step);
    m.field = 11;
    tracer->step(m);
    EXPECT_EQ(m.pads[0], shift == 0 ? 0x0400 : 0) << shift;  // script field 12 (or 13)
    tracer->set_pair_test(nullptr);
    pair.close_logs();
  }
}

}  // namespace
}  // namespace kelvarn::app
