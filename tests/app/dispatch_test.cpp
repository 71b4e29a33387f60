// The command line before any disc is read: the --disc pair, the command words, the commands
// that need no disc and the disc errors that come before a command runs.
#include "app/dispatch.h"
#include "app/play_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "sound/snd_song_options.h"
#include "support/disc_builder.h"
#include "support/temp_dir.h"

namespace kelvarn::app {
namespace {

TEST(TakeDiscOption, FirstPairWithAValueIsTakenOut) {
  struct Case {
    std::vector<std::string> words;
    std::string disc;
    std::vector<std::string> rest;
  };
  const std::vector<Case> cases = {
      {{"--disc", "a.chd"}, "a.chd", {}},
      {{"info", "--disc", "a.chd", "--disc", "b.chd"}, "a.chd", {"info", "--disc", "b.chd"}},
      {{"--disc"}, "", {"--disc"}},
      {{"ls", "--disc"}, "", {"ls", "--disc"}},
      {{"--scale", "2"}, "", {"--scale", "2"}},
  };
  for (Case c : cases) {
    EXPECT_EQ(take_disc_option(c.words), c.disc);
    EXPECT_EQ(c.words, c.rest);
  }
}

TEST(LaunchArgs, TheProgramsPathThenTheWordsAsReceived) {
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(launch_args({"--disc", "a.chd", "--scale", "2"}),
            (std::vector<std::string>{program, "--disc", "a.chd", "--scale", "2"}));
  EXPECT_EQ(launch_args({}), std::vector<std::string>{program});  // no "play" added
}

struct Result {
  int code;
  std::string err;
};

Result run(std::vector<std::string> words) {
  ::testing::internal::CaptureStderr();
  int code = run_command_line(std::move(words));
  return {code, ::testing::internal::GetCapturedStderr()};
}

TEST(Dispatch, CommandsWithoutADisc) {
  const std::string missing = "/nonexistent/disc.chd";
  EXPECT_EQ(run({"help", "--disc", missing}).code, 2);
  Result help = run({"--help", "x", "y"});
  EXPECT_EQ(help.code, 2);
  EXPECT_EQ(help.err, kUsageText);
  // The picture commands run before the disc is looked for: too few words are a usage error, a
  // missing dump their own error.
  for (const char* word : {"compose", "kex1"}) {
    Result r = run({word, "--disc", missing});
    EXPECT_EQ(r.code, 2) << word;
    EXPECT_EQ(r.err, kUsageText);
  }
  Result kex1 = run({"kex1", "/nonexistent/kex1.bin", "/nonexistent/out.bin", "--disc", missing});
  EXPECT_EQ(kex1.code, 1);
  EXPECT_EQ(kex1.err, "kelvarn: cannot read /nonexistent/kex1.bin\n");
}

// Play looks for its disc itself: a missing one is reported with the places looked at, exit 2.
TEST(Dispatch, PlayWithoutItsDiscExplainsWhereItLooked) {
  test::TempDir dir;
  const std::string settings = (dir / "kelvarn.ini").string();
  ASSERT_TRUE(test::write_bytes(settings, std::vector<uint8_t>()));
  const std::string missing = (dir / "gone.chd").string();
  Result r = run({"play", "--disc", missing, "--settings", settings});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "play: No disc image found: --disc names " + missing +
                       ", which is not a file.\nKelvarn needs your own Quav Murvo Championship (USA) disc image "
                       "as a .chd file. Either put it beside kelvarn, or set its full path in " +
                       settings + " (section [game], disc = /path/to/image.chd).\nLooked at:\n  " + missing + "\n");
  // Without the word play the list is not empty, so "--settings" is the command word.
  EXPECT_EQ(run({"--disc", missing, "--settings", settings}).code, 1);
}

TEST(Dispatch, DiscErrorsComeBeforeTheCommandWord) {
  test::TempDir dir;
  const std::string bad = (dir / "bad.chd").string();
  ASSERT_TRUE(test::write_bytes(bad, std::vector<uint8_t>(200, 0)));
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"info"}, {"Play"}, {"sha1", "track:1"}, {"snd-song"}, {"--scale", "2"}}) {
    std::vector<std::string> with_disc = words;
    with_disc.insert(with_disc.end(), {"--disc", bad});
    Result r = run(with_disc);
    EXPECT_EQ(r.code, 1) << words[0];
    EXPECT_EQ(r.err, "kelvarn: cannot open " + bad + ": not a CHD file\n") << words[0];
  }
  // A lone --disc is the command word; the disc then comes from the environment.
  setenv("KELVARN_DISC", bad.c_str(), 1);
  Result r = run({"--disc"});
  unsetenv("KELVARN_DISC");
  EXPECT_EQ(r.err, "kelvarn: cannot open " + bad + ": not a CHD file\n");
}

TEST(Dispatch, SndSongRunsOnTheMountedVolume) {
  test::TempDir dir;
  std::string error;
  const std::string chd = test::make_disc_chd({{"SET.DAT", {1}}}, dir.path(), error).string();
  ASSERT_FALSE(chd.empty()) << error;
  Result usage = run({"snd-song", "SET.DAT", "0", "0", "0", "--disc", chd});
  EXPECT_EQ(usage.code, 2);
  EXPECT_EQ(usage.err, sound::kSndSongUsage);
  Result missing = run({"snd-song", "SET.DAT", "0", "0", "0", "1", (dir / "o.wav").string(), "--disc", chd});
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err, "snd-song: cannot read SDDRVS.DAT \n");
}

}  // namespace
}  // namespace kelvarn::app
