// `kelvarn run` and `kelvarn search` as their own processes, through main and the command dispatch.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>

#include "app/dispatch.h"
#include "run_fixture.h"
#include "support/disc_builder.h"

namespace kelvarn::app {
namespace {

// The program beside this test program's build folder.
std::filesystem::path kelvarn_program() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "src" / "app" / "kelvarn";
}

class RunProcessTest : public RunFixture {
 protected:
  int kelvarn(const std::string& arguments) {
    const std::filesystem::path program = kelvarn_program();
    EXPECT_TRUE(std::filesystem::exists(program)) << program << " is built with the kelvarn target";
    const std::string command = test::shell_quote(program.string()) + " " + arguments + " >" +
                                test::shell_quote((temp / "stdout").string()) + " 2>" +
                                test::shell_quote((temp / "stderr").string());
    const int status = std::system(command.c_str());
    stdout_text = file(temp / "stdout");
    stderr_text = file(temp / "stderr");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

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
  EXPECT_EQ(kelvarn("--disc " + test::shell_quote(wrong.path.string()) + " search --saveram none --out " +
                    test::shell_quote((temp / "a.inp").string())),
            1);
  EXPECT_TRUE(stderr_text.ends_with("search: unexpected first program 0MURVO.DAT (this port is for Quav Murvo Championship USA)\n"))
      << stderr_text;
}

}  // namespace
}  // namespace kelvarn::app
