// `kelvarn run` and `kelvarn search` as their own processes, through main and the command dispatch.
#include <gtest/gtest.h>

#include "app/dispatch.h"
#include "run_fixture.h"
#include "support/disc_builder.h"

namespace kelvarn::app {
namespace {

class RunProcessTest : public RunFixture {
 protected:
  // Only the program path is quoted here. The arguments reach the shell as they are, so a caller
  // quotes each path it puts into them. The result is compared with the exit code of the process.
  int kelvarn(const std::string& arguments) {
    return run_shell(test::shell_quote(kelvarn_program().string()) + " " + arguments);
  }
};

// The boot fails only after both logs have been opened, so each holds its header line and nothing
// more. The exit code is 1 and the message goes to stderr alone.
TEST_F(RunProcessTest, ABootFailureIsReportedWithHeaderOnlyLogs) {
  const SyntheticDisc& wrong = synthetic_disc(0x06010000);
  ASSERT_FALSE(wrong.path.empty());
  EXPECT_EQ(kelvarn("--disc " + test::shell_quote(wrong.path.string()) + " run --fields 5 --saveram none --out " +
                    test::shell_quote(out.string())),
            1);
  EXPECT_EQ(stderr_text, "kelvarn: unexpected first program 0MURVO.DAT (this port is for Quav Murvo Championship USA)\n");
  EXPECT_EQ(stdout_text, "");
  EXPECT_EQ(file(out / "scenes.tsv"), "frame\told\tnew\n");
  EXPECT_EQ(file(out / "counters.tsv"), "frame\tkey\n");
}

// --fields is the last word, so nothing is left to be its value. A usage error exits with 2, not
// the 1 of a failed boot, and prints its reason before the usage text.
TEST_F(RunProcessTest, AnOptionWithoutItsValueIsAUsageError) {
  const SyntheticDisc& disc = synthetic_disc();
  ASSERT_FALSE(disc.path.empty());
  EXPECT_EQ(kelvarn("run --disc " + test::shell_quote(disc.path.string()) + " --fields"), 2);
  EXPECT_EQ(stderr_text, std::string("run: --fields needs a value\n") + kUsageText);
}

TEST_F(RunProcessTest, SearchIsDispatchedWithTheWordsAfterIt) {
  const SyntheticDisc& disc = synthetic_disc();
  ASSERT_FALSE(disc.path.empty());
  EXPECT_EQ(kelvarn("--disc " + test::shell_quote(disc.path.string()) + " search --races 1"), 2);
  EXPECT_EQ(stderr_text, "search: --out is required\n");
  // A disc whose first program is not the game's fails the boot, reported by the search.
  const SyntheticDisc& wrong = synthetic_disc(0x06010000);
  // This time --out is given, so the option check passes and the run gets as far as the boot.
  EXPECT_EQ(kelvarn("--disc " + test::shell_quote(wrong.path.string()) + " search --saveram none --out " +
                    test::shell_quote((temp / "a.inp").string())),
            1);
  EXPECT_TRUE(stderr_text.ends_with("search: unexpected first program 0MURVO.DAT (this port is for Quav Murvo Championship USA)\n"))
      << stderr_text;
}

}  // namespace
}  // namespace kelvarn::app
