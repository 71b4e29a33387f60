// `kelvarn play` as its own process, through main: what a user meets when the disc, the display
// or the command line is wrong.
#include <gtest/gtest.h>

#include "app/dispatch.h"
#include "run_fixture.h"
#include "support/disc_builder.h"

namespace kelvarn::app {
namespace {

class PlayProcessTest : public RunFixture {
 protected:
  // Runs the program with the environment words and the arguments, its settings file in the
  // test's folder.
  int kelvarn(const std::string& environment, const std::string& arguments) {
    return run_shell("env -u KELVARN_DISC " + environment + " " + test::shell_quote(kelvarn_program().string()) +
                     " " + arguments + " --settings " + test::shell_quote(settings()));
  }
  std::string settings() const { return (temp / "kelvarn.ini").string(); }
  void write_settings(const std::string& text) {
    ASSERT_TRUE(test::write_bytes(settings(), std::vector<uint8_t>(text.begin(), text.end())));
  }
  std::string synthetic() {
    const SyntheticDisc& disc = synthetic_disc();
    EXPECT_FALSE(disc.path.empty());
    return test::shell_quote(disc.path.string());
  }
};

TEST_F(PlayProcessTest, ASettingsFileNamingAMissingImage) {
  const std::string missing = (temp / "gone.chd").string();
  write_settings("[game]\ndisc = " + missing + "\n");
  EXPECT_EQ(kelvarn("", "play"), 2);
  EXPECT_EQ(stderr_text.rfind("play: No disc image found: settings names " + missing + ", which is not a file.\n", 0),
            0u)
      << stderr_text;
  EXPECT_NE(stderr_text.find("set its full path in " + settings() + " (section [game]"), std::string::npos);
  EXPECT_NE(stderr_text.find("Looked at:\n  " + missing + "\n"), std::string::npos);
  EXPECT_EQ(stdout_text, "");
}

TEST_F(PlayProcessTest, AFileThatIsNotACHD) {
  const std::string bad = (temp / "bad.chd").string();
  ASSERT_TRUE(test::write_bytes(bad, std::vector<uint8_t>(300, 1)));
  EXPECT_EQ(kelvarn("", "--disc " + test::shell_quote(bad) + " play"), 1);
  EXPECT_EQ(stdout_text, "play: disc " + bad + " (--disc)\n");
  EXPECT_EQ(stderr_text, "kelvarn: cannot open " + bad + ": not a CHD file\n");
  // The settings file was missing: play wrote the defaults there.
  EXPECT_TRUE(std::filesystem::exists(settings()));
}

TEST_F(PlayProcessTest, NoDisplay) {
  EXPECT_EQ(kelvarn("-u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11",
                    "--disc " + synthetic() + " play --saveram " + test::shell_quote((temp / "none.bin").string())),
            1);
  EXPECT_EQ(stderr_text.rfind("kelvarn: SDL could not start video and gamepads: ", 0), 0u) << stderr_text;
}

TEST_F(PlayProcessTest, ABadOptionGivesTheUsageText) {
  EXPECT_EQ(kelvarn("", "--disc " + synthetic() + " play --bogus"), 2);
  EXPECT_EQ(stderr_text, kUsageText);
  EXPECT_EQ(kelvarn("", "--disc " + synthetic() + " play --window 640x480x"), 2);
  EXPECT_EQ(stderr_text, kUsageText);
}

}  // namespace
}  // namespace kelvarn::app
