/*
 * Lets the automatic driver play a synthetic race through the run command and checks the input
 * script it leaves behind. The main promise is a closed loop: replaying a recorded script has to
 * give byte for byte the same cars. Other tests cover how the driver shares the pad with a
 * hand-written script, what happens when its script or tuning is unusable, and a snapshot taken in
 * mid-drive.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "machine/machine.h"
#include "run_fixture.h"
#include "support/synthetic_race.h"

namespace kelvarn::app {
namespace {

class RunAutoDriveTest : public RunFixture {
 protected:
  int race(std::vector<std::string> words) {
    words.insert(words.begin(), {"--out", out.string()});
    return run(words, test::synthetic_race());
  }
  // The script lines after the recorder's two header lines.
  static std::string lines(const std::filesystem::path& path) {
    std::string text = file(path);
    // With no newline left, find gives npos and npos + 1 wraps to 0, so nothing is erased and a
    // missing or empty file yields an empty string.
    for (int i = 0; i < 2; ++i) text.erase(0, text.find('\n') + 1);
    return text;
  }
};

TEST_F(RunAutoDriveTest, ARecordedDriveReplaysToTheSameCars) {
  const std::filesystem::path script = temp / "drive.inp";
  ASSERT_EQ(race({"--fields", "400", "--autodrive", script.string(), "--cars-log"}), 0) << stderr_text;
  const std::string driven = file(out / "cars.bin");
  // A floor on the size, so the comparison at the end cannot pass on two empty or nearly empty
  // logs.
  ASSERT_GT(driven.size(), 100u * 16388);
  EXPECT_TRUE(lines(script).starts_with("1-3 P1_Start\n")) << lines(script);  // the menu's Start taps
  EXPECT_NE(lines(script).find(" P1_B\n"), std::string::npos);

  // SetUp runs once for each test, so the second run needs this reset to start from the same
  // machine as the first.
  orv::Machine::reset_for_tests();
  ASSERT_EQ(race({"--fields", "400", "--input", script.string(), "--cars-log"}), 0) << stderr_text;
  // Compared inside EXPECT_TRUE, which keeps a mismatch from printing both binary files.
  EXPECT_TRUE(file(out / "cars.bin") == driven);
}

TEST_F(RunAutoDriveTest, TheDriverTakesOverPastTheScriptAndTheRecorderKeepsEverything) {
  const std::filesystem::path script = temp / "pads.inp", drive = temp / "drive.inp", record = temp / "record.inp";
  std::ofstream(script) << "30-40 P1_A\n";
  ASSERT_EQ(race({"--fields", "100", "--input", script.string(), "--autodrive", drive.string(), "--record",
                  record.string(), "--autodrive-tuning", "kp=3"}),
            0)
      << stderr_text;
  const std::string driven = lines(drive);
  // The race loop reads a hand-written line one field late; the driver follows from field 42.
  EXPECT_TRUE(driven.starts_with("31-41 P1_A\n42 P1_B\n")) << driven;
  EXPECT_EQ(lines(record), driven);
}

TEST_F(RunAutoDriveTest, TheSecondDriverAloneMakesNoDriver) {
  const std::filesystem::path script = temp / "pads.inp";
  std::ofstream(script) << "50 P1_A\n";
  // The option for the second driver is accepted without --autodrive but starts nothing, so the
  // script stays the sole source of presses.
  ASSERT_EQ(race({"--fields", "60", "--input", script.string(), "--autodrive-p2", "--field-log"}), 0) << stderr_text;
  EXPECT_EQ(file(out / "fields.tsv").find("\t0800\t"), std::string::npos);  // no Start tap reached the car
}

TEST_F(RunAutoDriveTest, UnwritableScriptsAreReportedAtEveryCheckpointAndTheRunGoesOn) {
  const std::filesystem::path blocked = temp / "file";
  // A plain file stands where the script's folder should be, so each attempt to write fails. The
  // run still ends with code 0.
  std::ofstream(blocked) << "x";
  const std::string path = (blocked / "drive.inp").string();
  ASSERT_EQ(race({"--fields", "700", "--autodrive", path}), 0) << stderr_text;
  EXPECT_EQ(stderr_text, "run: cannot write " + path + "\nrun: cannot write " + path + "\n");
  EXPECT_EQ(stdout_text, "run: stopped at field 700\n");
}

TEST_F(RunAutoDriveTest, ABadTuningIsRefused) {
  EXPECT_EQ(race({"--autodrive", (temp / "d.inp").string(), "--autodrive-tuning", "speed=3"}), 1);
  EXPECT_EQ(stderr_text, "kelvarn: autodrive tuning: unknown key speed\n");
}

TEST_F(RunAutoDriveTest, TheSnapshotCheckRollsTheDriverBack) {
  ASSERT_EQ(race({"--fields", "200", "--autodrive", (temp / "d.inp").string(), "--snapcheck", "100,40"}), 0)
      << stderr_text << stdout_text;
  // 100 + 40 = 140. The driver's own state has to go back with the machine, or the repeated fields
  // would be steered differently and the comparison would fail.
  EXPECT_NE(stdout_text.find("snapcheck: field 140 after restore: equal\n"), std::string::npos) << stdout_text;
}

}  // namespace
}  // namespace kelvarn::app
