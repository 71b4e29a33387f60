/*
 * Runs the whole command in the test process with a synthetic disc and game, and judges it by what
 * a user sees: exit code, both output streams and the files in the output folder. Good runs are
 * checked for exact log lines and for being repeatable. The failing ones cover each stage, from
 * option checks through folder creation and boot to lost output and a fatal error. That last case
 * ends the process, so it runs in a forked child.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "app/crash_report.h"
#include "app/run_command.h"
#include "machine/machine.h"
#include "run_fixture.h"

namespace kelvarn::app {
namespace {

using RunCommandTest = RunFixture;

TEST_F(RunCommandTest, RunsTheGivenFieldsAndWritesItsLogs) {
  ASSERT_EQ(run({"--fields", "12", "--out", out.string()}), 0) << stderr_text;
  EXPECT_EQ(stdout_text, "run: stopped at field 12\n");
  EXPECT_EQ(stderr_text, "");
  // The game's frame n ends in field n + 1. Its scene changes in frame 5, so the log shows the
  // change at 6.
  EXPECT_EQ(file(out / "scenes.tsv"),
            "frame\told\tnew\n"
            "1\t-\t06004000/00\n"
            "6\t06004000/00\t06011170/00\n");
  EXPECT_EQ(file(out / "handlers.tsv"), "frame\told\tnew\n1\t-\t00000000\n");
  EXPECT_TRUE(file(out / "counters.tsv").starts_with("frame\tkey\n1\t06004000/00#1@00000001\n"));
  EXPECT_FALSE(std::filesystem::exists(out / "fields.tsv"));
}

TEST_F(RunCommandTest, LogsAndDumpsAreTheSameInTwoRuns) {
  const std::filesystem::path script = temp / "pads.txt";
  std::ofstream(script) << "2-20/3x1 P1_A\n9 P1_Start\n";
  const auto words = [&](const std::filesystem::path& folder) {
    return std::vector<std::string>{"--fields", "30", "--out", folder.string(), "--input", script.string(),
                                    "--field-log", "--cars-log", "--watch", "060b0114:2,060aa168:4",
                                    "--dump-at", "4,25", "--dump-at-event", "06011170+2"};
  };
  ASSERT_EQ(run(words(temp / "a")), 0) << stderr_text;
  // The machine is one object for the whole process. Without this the second run would start with
  // what the first one left behind.
  orv::Machine::reset_for_tests();
  ASSERT_EQ(run(words(temp / "b")), 0) << stderr_text;

  size_t compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(temp / "a")) {
    const std::filesystem::path name = entry.path().filename();
    // file gives an empty string for a missing file, so a non-empty file that the second run
    // failed to write shows up as a difference.
    EXPECT_TRUE(file(entry.path()) == file(temp / "b" / name)) << name;
    ++compared;
  }
  EXPECT_EQ(compared, 6u + 3 * 12);  // five logs and cars.bin, three dumps of eleven files and their pictures
  // The script's presses reach the game: the race copies port 1 into the player car's pad.
  EXPECT_NE(file(temp / "a" / "watch.tsv").find("\t060b0114\t400\n"), std::string::npos);
  EXPECT_GT(std::filesystem::file_size(temp / "a" / "cars.bin"), 0u);
}

TEST_F(RunCommandTest, RefusalsHaveTheirTextsAndCodes) {
  struct Case {
    std::vector<std::string> words;
    int code;
    std::string error;  // standard error begins with it
  };
  const std::string usage_text = "usage: kelvarn [--disc <path.chd>]";
  // Code 2 is for words that cannot be parsed or addresses that are not mapped, and repeats the
  // usage text; code 1 is for a readable value that is not accepted or a file that cannot be used.
  // The hold at 060ffffe is four bytes wide, so its last two bytes lie past 0x060FFFFF. The
  // /dev/zero cases matter because reading that device to its end would never finish.
  const Case cases[] = {
      {{"--fields"}, 2, "run: --fields needs a value\n" + usage_text},
      {{"--frames", "3"}, 2, "run: unknown option --frames\n" + usage_text},
      {{"--fields", "x"}, 2, "run: bad --fields value x\n" + usage_text},
      {{"--hold", "060a0000:3=1"}, 2, "run: bad --hold value 060a0000:3=1\n" + usage_text},
      {{"--snapcheck", "5"}, 2, "run: bad --snapcheck value 5\n" + usage_text},
      {{"--watch", "1000:4"}, 2, "run: --watch 00001000:4 is not mapped memory\n" + usage_text},
      {{"--hold", "060ffffe:4=1"}, 2, "run: --hold 060ffffe:4 is not mapped memory\n" + usage_text},
      {{"--tick", "45"}, 1, "kelvarn: run: --tick is 30 or 60\n"},
      {{"--tick-at", "100"}, 1, "kelvarn: run: --tick-at is F,30 or F,60\n"},
      {{"--resolution", "window"}, 1, "kelvarn: run: --resolution is original or 1x..8x\n"},
      {{"--aspect", "fill"}, 1, "kelvarn: run: --aspect is W:H\n"},
      {{"--crt-phases", "0.5"}, 1, "kelvarn: run: --crt-phases is 1..16 (0: off)\n"},
      {{"--pairtest", "100", "--tick", "60"}, 1, "kelvarn: run: --pairtest runs at --tick 30\n"},
      {{"--input", "/nonexistent/pads.txt"}, 1,
       "kelvarn: cannot open input script /nonexistent/pads.txt: No such file or directory\n"},
      {{"--input", "/dev/zero"}, 1, "kelvarn: cannot open input script /dev/zero: not a regular file\n"},
      {{"--input-align", "/nonexistent/scenes.tsv"}, 1,
       "kelvarn: cannot read /nonexistent/scenes.tsv: No such file or directory\n"},
      {{"--input-align", "/dev/zero"}, 1, "kelvarn: cannot read /dev/zero: not a regular file\n"},
  };
  for (const Case& c : cases) {
    // Several runs share this test, so the fixture's reset is called by hand before each of them.
    SetUp();
    std::vector<std::string> words = {"--out", out.string()};
    // The case's words come last, so a lone --fields really has nothing after it to take as its
    // value.
    words.insert(words.end(), c.words.begin(), c.words.end());
    EXPECT_EQ(run(words), c.code) << c.words[0];
    EXPECT_TRUE(stderr_text.starts_with(c.error)) << c.words[0] << ": " << stderr_text;
    EXPECT_EQ(stdout_text, "");
    EXPECT_FALSE(std::filesystem::exists(out)) << c.words[0];  // refused before anything is made
  }
}

TEST_F(RunCommandTest, AnOutputFolderThatCannotBeMadeIsAnError) {
  std::ofstream(temp / "plain") << "a file, not a folder";
  // The parent of the wanted folder is a regular file, so no folder can be made below it.
  EXPECT_EQ(run({"--out", (temp / "plain" / "run").string()}), 1);
  EXPECT_EQ(stderr_text, "kelvarn: run: cannot create " + (temp / "plain" / "run").string() + "\n");
}

TEST_F(RunCommandTest, LostOutputFailsTheRun) {
  std::filesystem::create_directories(out / "wramh_3.bin");  // a folder where the dump should go
  // A dump that cannot be written does not stop the run: it reaches field 5 and the other half of
  // the dump is written. The loss is remembered and turns the exit code into 1 at the end.
  EXPECT_EQ(run({"--fields", "5", "--out", out.string(), "--dump-at", "3"}), 1);
  EXPECT_EQ(stdout_text, "run: stopped at field 5\n");
  EXPECT_EQ(stderr_text, "run: cannot write " + (out / "wramh_3.bin").string() +
                             "\nkelvarn: run: output was lost (see the lines above)\n");
  EXPECT_TRUE(std::filesystem::exists(out / "wraml_3.bin"));
}

TEST_F(RunCommandTest, ABootFailureLeavesHeaderOnlyLogs) {
  // The boot header names another load address, which fails the boot's check of the first program.
  const SyntheticDisc& wrong = synthetic_disc(0x06010000);
  ASSERT_TRUE(wrong.disc && wrong.files);
  testing::internal::CaptureStderr();
  // Called directly because the fixture's run takes the default disc. The three logs are opened
  // before the boot, so they exist with their header lines although no field ran.
  const int code = run_command(*wrong.disc, *wrong.files, {"run", "--fields", "5", "--out", out.string()},
                               synthetic_game());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "kelvarn: unexpected first program 0MURVO.DAT (this port is for Quav Murvo Championship USA)\n");
  EXPECT_EQ(code, 1);
  EXPECT_EQ(file(out / "scenes.tsv"), "frame\told\tnew\n");
  EXPECT_EQ(file(out / "handlers.tsv"), "frame\told\tnew\n");
  EXPECT_EQ(file(out / "counters.tsv"), "frame\tkey\n");
}

TEST_F(RunCommandTest, SnapcheckOutcomes) {
  struct Case {
    const char* snapcheck;
    int code;
    const char* stdout_text;
  };
  // The synthetic game can be resumed after even race frames. Field 6 ends frame 5, so the
  // snapshot waits for field 7, which ends frame 6, and a delay of 5 compares at field 12. A delay
  // of 0 gives no comparison and 7 + 50 lies past the last field; both count as failures. Field 0
  // switches the check off.
  const Case cases[] = {
      {"6,5", 0,
       "snapcheck: snapshot at field 7\nsnapcheck: field 12 after restore: equal\nrun: stopped at field 20\n"},
      {"6,0", 1, "snapcheck: snapshot at field 7\nrun: stopped at field 20\n"},
      {"6,50", 1, "snapcheck: snapshot at field 7\nrun: stopped at field 20\n"},
      {"0,5", 0, "run: stopped at field 20\n"},
  };
  for (const Case& c : cases) {
    SetUp();
    EXPECT_EQ(run({"--fields", "20", "--out", out.string(), "--snapcheck", c.snapcheck}), c.code) << c.snapcheck;
    EXPECT_EQ(stdout_text, c.stdout_text) << c.snapcheck;
    EXPECT_EQ(stderr_text, c.code ? "kelvarn: snapcheck: not equal or not reached\n" : "") << c.snapcheck;
  }
}

TEST_F(RunCommandTest, AFatalErrorLeavesTheCrashContext) {
  const SyntheticDisc& d = synthetic_disc();
  ASSERT_TRUE(d.disc && d.files);
  const std::filesystem::path work = temp.path();
  // The braces run in a forked child, so its change of folder and its exit do not touch this
  // process. The codes tell the outcomes apart: 3 is the fatal error, 9 a failed chdir and 8 a run
  // that returned although it should have stopped.
  EXPECT_EXIT(
      {
        // The crash report goes to local/logs of the working folder.
        if (chdir(work.c_str()) != 0) std::_Exit(9);
        install_machine_crash_reports();  // as the program's main does
        run_command(*d.disc, *d.files, {"run", "--out", "out", "--saveram", "none.bin"}, synthetic_game(7));
        std::_Exit(8);
      },
      testing::ExitedWithCode(3), "kelvarn: 0x06004000: synthetic game stops\ncrash report: ");
  // The parent reads what the child left on disk: both memory dumps are written in full even
  // though the run died.
  EXPECT_EQ(std::filesystem::file_size(work / "out" / "wramh_stop.bin"), 0x100000u);
  EXPECT_EQ(std::filesystem::file_size(work / "out" / "wraml_stop.bin"), 0x100000u);
  std::string report;
  for (const auto& entry : std::filesystem::directory_iterator(work / "local" / "logs"))
    if (entry.path().extension() == ".txt") report = file(entry.path());
  EXPECT_NE(report.find("field: 7\nrecent calls:"), std::string::npos) << report;
}

}  // namespace
}  // namespace kelvarn::app
