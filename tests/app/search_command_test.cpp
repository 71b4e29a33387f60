/*
 * Runs whole searches in the test process on the synthetic race and checks the exit code, the log,
 * the input script and the printed text. Each call of search() goes through option parsing, boot
 * and search, and replaces stdout_text and stderr_text, so a test saves what it needs before
 * searching again. The machine is one shared instance, so a test that compares two runs resets it
 * between them. lines_with() then picks the segment and stop lines out of the text.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "search_fixture.h"

namespace kelvarn::app {
namespace {

using SearchCommandTest = SearchFixture;

// A search small enough to repeat: segments of 10 frames in race 1, a look-ahead of 20 and three
// candidates.
const std::vector<std::string> kSmall = {"--races", "1", "--seg", "10", "--look", "20", "--cands", "3"};

// The words are taken by value, so the shared kSmall stays as it is and each test extends its own
// copy.
std::vector<std::string> with(std::vector<std::string> words, const std::vector<std::string>& more) {
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

TEST_F(SearchCommandTest, TwoSearchesGiveTheSameLogAndScript) {
  const std::string out = (temp / "a.inp").string();
  ASSERT_EQ(search(with(kSmall, {"--out", out, "--fields", "300"})), 0) << stderr_text;
  // All three texts are kept now, because the second search writes to the same files and replaces
  // stdout_text.
  const std::string log = file(out + ".log"), script = file(out), printed = stdout_text;
  const auto segments = lines_with(log, "race 1 seg ");
  ASSERT_GE(segments.size(), 5u) << log;
  // Each segment line goes to the log and to stdout in the same form and order.
  EXPECT_EQ(lines_with(printed, "race 1 seg "), segments);
  EXPECT_TRUE(segments[0].find(": best ") != std::string::npos);
  // --fields stops the search at the first field between segments at or above it.
  const auto stopped = lines_with(printed, "search: stopped at field ");
  ASSERT_EQ(stopped.size(), 1u) << printed;
  // The stop line's prefix is 25 characters long, so the number starts there, and stoull ends at
  // the semicolon after it.
  EXPECT_GE(std::stoull(stopped[0].substr(25)), 300u);

  // Without the reset the second search would start from the state the first one left, and equal
  // output would prove nothing.
  orv::Machine::reset_for_tests();
  ASSERT_EQ(search(with(kSmall, {"--out", out, "--fields", "300"})), 0) << stderr_text;
  EXPECT_EQ(file(out + ".log"), log);
  EXPECT_EQ(file(out), script);
}

// A --cands of 0 still tries one candidate, number 0, in each segment. It is therefore the best
// one everywhere, and the branch count equals the segment count.
TEST_F(SearchCommandTest, OneCandidateIsOneTrialASegment) {
  const std::string out = (temp / "a.inp").string();
  ASSERT_EQ(search({"--out", out, "--races", "1", "--seg", "10", "--look", "10", "--cands", "0", "--fields", "200"}), 0);
  const auto segments = lines_with(file(out + ".log"), "race 1 seg ");
  ASSERT_FALSE(segments.empty());
  for (const std::string& line : segments) EXPECT_NE(line.find(": best 0 "), std::string::npos) << line;
  const auto stopped = lines_with(stdout_text, "search: stopped at field ");
  ASSERT_EQ(stopped.size(), 1u);
  const std::string count = std::to_string(segments.size());
  EXPECT_TRUE(stopped[0].ends_with("; " + count + " segments, " + count + " branches")) << stopped[0];
}

// A look-ahead of 5 frames with segments of 20 is raised to the segment length, so the log and the
// script match those of a search with --look 20.
TEST_F(SearchCommandTest, ALookAheadBelowTheSegmentTriesWholeSegments) {
  const std::string shortlook = (temp / "a.inp").string(), same = (temp / "b.inp").string();
  ASSERT_EQ(search({"--out", shortlook, "--races", "1", "--seg", "20", "--look", "5", "--cands", "3", "--fields", "250"}), 0);
  orv::Machine::reset_for_tests();
  ASSERT_EQ(search({"--out", same, "--races", "1", "--seg", "20", "--look", "20", "--cands", "3", "--fields", "250"}), 0);
  const std::string log = file(shortlook + ".log");
  EXPECT_FALSE(lines_with(log, "race 1 seg ").empty());
  EXPECT_EQ(log, file(same + ".log"));
  EXPECT_EQ(file(shortlook), file(same));
}

// Without --races no segment is ever opened, so the log exists but is empty, while the driver
// still produces a script.
TEST_F(SearchCommandTest, WithoutRacesTheDriverOnlyDrives) {
  const std::string out = (temp / "a.inp").string(), driven = (temp / "run.inp").string();
  ASSERT_EQ(search({"--out", out, "--fields", "200"}), 0) << stderr_text;
  EXPECT_EQ(file(out + ".log"), "");
  EXPECT_EQ(stdout_text, "search: stopped at field 200; 0 segments, 0 branches\n");
  // The same path as run's own driver (search stops before it drives field 200).
  orv::Machine::reset_for_tests();
  ASSERT_EQ(run({"--out", (temp / "run").string(), "--fields", "199", "--autodrive", driven}, test::synthetic_race()), 0);
  EXPECT_EQ(file(out), file(driven));
}

// The prefix covers the fields up to 80. Its lines must come back unchanged in the script, and the
// search may take over only after them.
TEST_F(SearchCommandTest, APrefixIsReplayedExactlyBeforeTheFirstSegment) {
  const std::filesystem::path prefix = temp / "prefix.inp";
  std::ofstream(prefix) << "5-9 P1_Start,P2_C\n20-60 P1_B\n61-80 P1_B,P1_Left,P2_A\n";
  const std::string out = (temp / "a.inp").string();
  ASSERT_EQ(search(with(kSmall, {"--out", out, "--prefix", prefix.string(), "--fields", "200"})), 0) << stderr_text;
  const std::string script = file(out);
  // The trailing 81 shows that the script's next line starts on the field right after the prefix,
  // with no gap or overlap.
  EXPECT_NE(script.find("\n5-9 P1_Start,P2_C\n20-60 P1_B\n61-80 P1_B,P1_Left,P2_A\n81"), std::string::npos) << script;
  const auto segments = lines_with(file(out + ".log"), "race 1 seg ");
  ASSERT_FALSE(segments.empty());
  const size_t at = segments[0].find(" field ");
  // The number follows the 7 characters of " field ".
  EXPECT_GT(std::stoull(segments[0].substr(at + 7)), 80u) << segments[0];
}

// The script's directory is a regular file, so each attempt to write the script fails and prints
// one line. With 10 to 14 segments there are attempts after segments 5 and 10 and one at the end,
// which makes three. The log has a path of its own because its usual place beside the script is
// blocked too.
TEST_F(SearchCommandTest, TheScriptIsWrittenEveryFifthSegmentAndAtTheEnd) {
  const std::filesystem::path blocked = temp / "file";
  std::ofstream(blocked) << "x";
  const std::string out = (blocked / "a.inp").string();
  ASSERT_EQ(search({"--out", out, "--log", (temp / "log").string(), "--races", "1", "--seg", "4", "--look", "4",
                    "--cands", "1", "--fields", "110"}),
            0);
  const auto segments = lines_with(file(temp / "log"), "race 1 seg ");
  ASSERT_GE(segments.size(), 10u);
  ASSERT_LT(segments.size(), 15u);
  const std::string failure = "search: cannot write " + out + "\n";
  EXPECT_EQ(stderr_text, failure + failure + failure);
}

// The race fails at frame 20. Trials from frame 1 look 30 frames ahead and meet the error, but
// settling 1-13 stops short of it, so a second segment can start at 13. Settling that one runs on
// to 25, passes frame 20 and ends the search with code 1.
TEST_F(SearchCommandTest, AFatalErrorScoresItsTrialAndOutsideATrialEndsTheSearch) {
  test::SyntheticRaceOptions race;
  race.fatal_at = 20;
  const std::string out = (temp / "a.inp").string();
  EXPECT_EQ(search({"--out", out, "--races", "1", "--seg", "12", "--look", "30", "--cands", "2"}, race), 1);
  const std::string log = file(out + ".log");
  // Every trial of the segments 1-13 and 13-25 fails; settling 13-25 meets the error outside a trial.
  const auto segments = lines_with(log, "race 1 seg ");
  ASSERT_EQ(segments.size(), 2u) << log;
  for (const std::string& line : segments) {
    // A failed trial gets a fixed, very low score. Here the trials all tie, and a tie goes to the
    // earliest candidate, number 0.
    EXPECT_NE(line.find(": best 0 score -1000000000000000.00 (base -1000000000000000.00) "), std::string::npos);
    EXPECT_TRUE(line.ends_with(" [0x06011170: synthetic race stops at frame 20]")) << line;
  }
  EXPECT_TRUE(log.ends_with("stopped: 0x06011170: synthetic race stops at frame 20\n")) << log;
  EXPECT_TRUE(stderr_text.starts_with("search: 0x06011170: synthetic race stops at frame 20 (field ")) << stderr_text;
  EXPECT_NE(stdout_text.find("search: stopped at field "), std::string::npos);
  // The script found so far is written even when the search ends with an error.
  EXPECT_FALSE(file(out).empty());
}

// Malformed options exit with 2, while a tuning key or prefix file that cannot be used exits with
// 1. Nothing is printed to stdout in either case.
TEST_F(SearchCommandTest, UsageErrorsComeBeforeTheBoot) {
  struct Case {
    std::vector<std::string> words;
    int code;
    std::string error;
  };
  // The seed 4294967296 is 2^32, one more than 32 bits can hold, and "1,,2" has an empty item.
  // Since search() appends --saveram and a path, the lone --out is not the last word the parser
  // sees.
  const Case cases[] = {
      {{"--races", "1"}, 2, "search: --out is required\n"},
      {{"--out", "a", "--seg", "x"}, 2, "search: bad x for --seg\n" + std::string(kSearchUsage)},
      {{"--out", "a", "--seed", "4294967296"}, 2, "search: bad 4294967296 for --seed\n" + std::string(kSearchUsage)},
      {{"--out", "a", "--races", "1,,2"}, 2, "search: bad 1,,2 for --races\n" + std::string(kSearchUsage)},
      {{"--out", "a", "--tick-at", "5"}, 2, "search: bad 5 for --tick-at\n" + std::string(kSearchUsage)},
      {{"--out", "a", "--frames", "5"}, 2, kSearchUsage},
      {{"--out"}, 2, kSearchUsage},
      {{"--out", "a", "--tuning", "speed=3"}, 1, "search: autodrive tuning: unknown key speed\n"},
      {{"--out", "a", "--prefix", "/nonexistent/p.inp"}, 1,
       "search: cannot open input script /nonexistent/p.inp: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    // The test framework sets the fixture up once per test, so the loop does it again by hand for
    // each case.
    SetUp();
    EXPECT_EQ(search(c.words), c.code) << c.words[0];
    EXPECT_EQ(stderr_text, c.error);
    EXPECT_EQ(stdout_text, "");
  }
}

}  // namespace
}  // namespace kelvarn::app
