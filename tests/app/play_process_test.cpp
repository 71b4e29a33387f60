// `kelvarn play` as its own process, through main: what a user meets when the disc, the display
// or the command line is wrong, and, in a window on a virtual X server drawn by lavapipe, when the
// disc is not the game or the sound driver does not exist.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/dispatch.h"
#include "rhi/lavapipe.h"
#include "run_fixture.h"
#include "support/disc_builder.h"
#include "support/xvfb_server.h"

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


// The program with its window on Xvfb and lavapipe as the only Vulkan driver, so that play finds no GPU and
// draws in software; the renderer and its set-up come before the boot, which these discs fail.
class PlayWindowProcessTest : public PlayProcessTest {
 protected:
  static inline test::XvfbServer* server = nullptr;
  static inline std::string not_started;

  static inline std::optional<std::string> display_before;

  static void SetUpTestSuite() {
    tovrel::rhi::test::useLavapipe();
    if (const char* display = std::getenv("DISPLAY")) display_before = display;
    server = new test::XvfbServer;
    server->start(640, 480, not_started);
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
    // The server set DISPLAY for this process; the tests after these see the display they started with.
    if (display_before)
      setenv("DISPLAY", display_before->c_str(), 1);
    else
      unsetenv("DISPLAY");
  }
  void SetUp() override {
    if (server->display().empty()) GTEST_SKIP() << "Xvfb cannot start: " << not_started;
  }
  // SDL's X11 video and the Vulkan driver keep blocks they free only at unload, which the leak check of the
  // sanitized program would count.
  int kelvarn_in_window(const std::string& environment, const std::string& arguments) {
    return kelvarn("DISPLAY=" + server->display() + " SDL_VIDEODRIVER=x11 ASAN_OPTIONS=detect_leaks=0 " +
                       environment,
                   arguments);
  }
  std::string not_the_game() {
    const SyntheticDisc& disc = synthetic_disc(0x06010000);
    EXPECT_FALSE(disc.path.empty());
    return test::shell_quote(disc.path.string());
  }
  std::string play_words() const {
    return " play --window 320x240 --saveram " + test::shell_quote((temp / "none.bin").string());
  }

  // The line came on standard error before the boot's message.
  void expect_before_the_boot(const std::string& line) {
    const size_t at = stderr_text.find(line);
    const size_t boot = stderr_text.find("kelvarn: unexpected first program 0MURVO.DAT");
    EXPECT_NE(at, std::string::npos) << stderr_text;
    EXPECT_NE(boot, std::string::npos) << stderr_text;
    EXPECT_LT(at, boot) << stderr_text;
  }
};

TEST_F(PlayWindowProcessTest, ADiscWhoseBootHeaderIsNotTheGames) {
  EXPECT_EQ(kelvarn_in_window("SDL_AUDIODRIVER=dummy", "--disc " + not_the_game() + play_words()), 1);
  expect_before_the_boot("play: no GPU found: drawing in software\n");
  EXPECT_EQ(stdout_text.find("stopped"), std::string::npos) << stdout_text;
}

TEST_F(PlayWindowProcessTest, AnAudioDriverSdlLacksPlaysSilentUpToTheBoot) {
  EXPECT_EQ(kelvarn_in_window("SDL_AUDIODRIVER=no-such-driver", "--disc " + not_the_game() + play_words()), 1);
  expect_before_the_boot("play: no sound: ");
}


TEST_F(PlayWindowProcessTest, NoVulkanDeviceAtAll) {
  const std::string no_driver = "VK_DRIVER_FILES=/nonexistent.json VK_ICD_FILENAMES=/nonexistent.json";
  EXPECT_EQ(kelvarn_in_window("SDL_AUDIODRIVER=dummy " + no_driver, "--disc " + not_the_game() + play_words()), 1);
  EXPECT_EQ(stderr_text.rfind("kelvarn: ", 0), 0u) << stderr_text;
  EXPECT_EQ(stderr_text.find("no GPU found"), std::string::npos) << stderr_text;
  EXPECT_EQ(stderr_text.find("0MURVO.DAT"), std::string::npos) << stderr_text;
}

}  // namespace
}  // namespace kelvarn::app
