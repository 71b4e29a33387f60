/*
 * Takes settings through their file in both directions: load_settings fills a Settings from disk,
 * while write_default_settings and rewrite_settings turn one back into text. A bad line or value
 * gives a warning and the load still succeeds; a file that can't be read or created gives false,
 * an error text and default values. A file that is missing gets written, whereas one that exists
 * is left as it is by loading. The expected default text is the same constant that the
 * default-settings command is tested against.
 */
#include <cstring>

#include "app/settings_file.h"
#include "host_default_ini.h"
#include "support/host_temp_folder.h"

namespace kelvarn::app {
namespace {

using SettingsFile = HostTempFolder;

TEST_F(SettingsFile, DefaultFileIsTheGoldenText) {
  EXPECT_EQ(std::strlen(kSettingsHeader), 234u);
  EXPECT_EQ(write_default_settings(init_settings(), ""), kDefaultSettingsFile);
  // Setting every key on an empty base has to build the same file, header and comments included,
  // as writing the defaults directly.
  EXPECT_EQ(rewrite_settings(init_settings(), "", setting_keys()), kDefaultSettingsFile);
}

TEST_F(SettingsFile, MissingFileIsWrittenWithTheDefaults) {
  const std::string file = path("sub/kelvarn.ini");
  Settings s = init_settings();
  // A value other than the default, to show that loading overwrites what the caller had in the
  // struct.
  s.scale = 7;
  std::vector<std::string> warnings;
  std::string error;
  ASSERT_TRUE(load_settings(file, s, warnings, error)) << error;
  EXPECT_EQ(s.scale, 3);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(contents(file), kDefaultSettingsFile);
}

TEST_F(SettingsFile, EmptyFileGivesDefaultsAndIsNotWritten) {
  const std::string file = path("kelvarn.ini");
  // An empty file still exists, so it counts as the user's own and must not be filled in.
  put(file, "");
  Settings s;
  std::vector<std::string> warnings;
  std::string error;
  ASSERT_TRUE(load_settings(file, s, warnings, error)) << error;
  EXPECT_TRUE(warnings.empty());
  // Turning the loaded settings back into text compares all the written keys with their defaults
  // in one step.
  EXPECT_EQ(write_default_settings(s, ""), kDefaultSettingsFile);
  EXPECT_EQ(contents(file), "");
}

TEST_F(SettingsFile, ValuesAndWarningsInFileThenLookupOrder) {
  const std::string file = path("kelvarn.ini");
  // The unclosed "[video" opens no section, and the real one follows later. The last tick line
  // wins even though its value is bad, so the result is the default 60 and not the earlier 30.
  put(file,
      "disc = top level is never read\n"
      "[GAME]\n"
      "Disc = \"D:\\games\\a.chd\"\n"
      "tick = 30\n"
      "tick = 45\x1b[2J\n"
      "[video\n"
      "= 5\n"
      "[ video ]\n"
      "CRT_Mask = Slot\n"
      "hud = stretch\n"
      "aspect = 1.85:1\n"
      "[window]\n"
      "scale = 3x\n"
      "unknown = kept\n"
      "[debug]\n"
      "frame_log = \"log.csv\"\n");
  Settings s;
  std::vector<std::string> warnings;
  std::string error;
  ASSERT_TRUE(load_settings(file, s, warnings, error)) << error;
  EXPECT_EQ(s.disc, "D:\\games\\a.chd");
  EXPECT_EQ(s.scale, 3);
  EXPECT_EQ(s.hud, 2);
  // Key names ignore case but this value doesn't: "Slot" is refused and the default, 1, stays.
  EXPECT_EQ(s.crt_mask, 1);
  EXPECT_EQ(s.aspect, 1.85);
  // The quotes stay here, while the pair around disc is taken off.
  EXPECT_EQ(s.frame_log, "\"log.csv\"");
  EXPECT_EQ(s.tick, 60);
  // Line errors come first, with their numbers, then bad values without one. The latter don't
  // follow the file: crt_mask is reported before tick, although tick stands higher up. The escape
  // byte is spelled out as \x1b so that it can't act on a terminal.
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          file + ":6: a section line must end with ]",
                          file + ":7: not a section, a comment or key = value",
                          file + ": crt_mask = Slot is not valid; the default is used",
                          file + ": tick = 45\\x1b[2J is not valid; the default is used",  // echoed safely
                      }));
}

TEST_F(SettingsFile, ScaleAndDiscReadAsFileValues) {
  struct Case {
    const char* line;
    const char* disc;
    int32_t scale;
    bool warned;
  };
  // A scale is read from its leading digits, so "3x" gives 3, while 0, 9 and a number too large
  // for 32 bits fall back to 3 with a warning. Quotes around disc come off only as a pair: a
  // single one is part of the name.
  const Case cases[] = {
      {"scale = 3x", "", 3, false},    {"scale = 0", "", 3, true},      {"scale = x3", "", 3, true},
      {"scale = 9", "", 3, true},      {"scale = 99999999999", "", 3, true}, {"scale = 8 wide", "", 8, false},
      {"disc = \"", "\"", 3, false},  {"disc = \"\"", "", 3, false},     {"disc = a\"", "a\"", 3, false},
  };
  for (const Case& c : cases) {
    const std::string file = path("kelvarn.ini");
    // The two keys live in different sections, so the header is picked from the start of the line.
    bool disc = std::strncmp(c.line, "disc", 4) == 0;
    put(file, std::string(disc ? "[game]\n" : "[window]\n") + c.line + "\n");
    Settings s;
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(load_settings(file, s, warnings, error)) << error;
    EXPECT_EQ(s.disc, c.disc) << c.line;
    EXPECT_EQ(s.scale, c.scale) << c.line;
    EXPECT_EQ(warnings.size(), c.warned ? 1u : 0u) << c.line;
  }
}

TEST_F(SettingsFile, OlderCrtFileTakesCrtResolutionFromResolution) {
  struct Case {
    const char* video;
    int32_t crt_resolution;
  };
  // Without a crt_resolution line, display = crt takes it from resolution, limited to 2: 1x gives
  // 1 and 3x gives 2. With display = sharp the default 2 applies, and a crt_resolution line that
  // is present rules this out even when its value is bad.
  const Case cases[] = {
      {"display = crt\nresolution = 1x\n", 1},
      {"display = crt\nresolution = 3x\n", 2},
      {"display = sharp\nresolution = 1x\n", 2},
      {"display = crt\nresolution = 1x\ncrt_resolution = 2x\n", 2},
      {"display = crt\nresolution = 1x\ncrt_resolution = 5x\n", 2},  // present but bad: the default
  };
  for (const Case& c : cases) {
    const std::string file = path("kelvarn.ini");
    put(file, std::string("[video]\n") + c.video);
    Settings s;
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(load_settings(file, s, warnings, error)) << error;
    EXPECT_EQ(s.crt_resolution, c.crt_resolution) << c.video;
  }
}

TEST_F(SettingsFile, UnreadableOrUnwritableFileFailsWithDefaults) {
  Settings s;
  // Starts away from the default, so the later check for 60 proves that a failed load resets the
  // settings as well.
  s.tick = 30;
  std::vector<std::string> warnings;
  std::string error;
  EXPECT_FALSE(load_settings(root_.string(), s, warnings, error));
  EXPECT_EQ(error, "cannot read " + root_.string() + ": not a regular file");
  EXPECT_EQ(s.tick, 60);
  // One byte over the limit. The text is a single comment line, so its size is the only reason to
  // refuse it.
  put(path("huge.ini"), std::string(kSettingsFileLimit + 1, '#'));
  EXPECT_FALSE(load_settings(path("huge.ini"), s, warnings, error));
  EXPECT_EQ(error, "cannot read " + path("huge.ini") + ": larger than 1048576 bytes");

  // Not plainly missing (a file stands where a folder should): read, never replaced by defaults.
  put(path("blocker"), "");
  EXPECT_FALSE(load_settings(path("blocker/kelvarn.ini"), s, warnings, error));
  EXPECT_EQ(error, "cannot read " + path("blocker/kelvarn.ini") + ": Not a directory");
  EXPECT_EQ(contents(path("blocker")), "");

  // Missing, and its folder cannot be made even by root.
  s.tick = 30;
  EXPECT_FALSE(load_settings("/proc/kelvarn-none/kelvarn.ini", s, warnings, error));
  EXPECT_TRUE(error.starts_with("cannot make the folder of /proc/kelvarn-none/kelvarn.ini: ")) << error;
  EXPECT_EQ(s.tick, 60);
  // Failures are told through error alone; the shared warnings list is still empty after all four
  // of them.
  EXPECT_TRUE(warnings.empty());
}

TEST_F(SettingsFile, RewriteKeepsTheUsersFile) {
  const std::string base =
      "; my own notes\r\n"
      "[Video]\r\n"
      "crt_mask = none ; old\r\n"
      "crt_mask = shadow\r\n"
      "mystery = 12\r\n"
      "\r\n"
      "[game]\r\n"
      "tick = 30";
  Settings s = init_settings();
  // Choices are stored as numbers: crt_mask 2 is written as slot and hud 1 as fixed.
  s.crt_mask = 2;
  s.hud = 1;
  s.frame_log = "f.csv";
  s.tick = 30;
  // Covers the three ways a key can land. The last crt_mask line is changed in place while the
  // earlier one keeps its trailing note; hud is added to [Video] with its comment, before the
  // empty line; frame_log needs a new section at the end. The unknown key "mystery" and the user's
  // spelling of [Video] survive.
  EXPECT_EQ(rewrite_settings(s, base, {"crt_mask", "hud", "frame_log", "tick"}),
            "; my own notes\r\n"
            "[Video]\r\n"
            "crt_mask = none ; old\r\n"
            "crt_mask = slot\r\n"
            "mystery = 12\r\n"
            "; The HUD on a widescreen picture: race (each element at its own proportions, kept centred or at its\r\n"
            "; distance to the nearer edge), fixed (the whole 4:3 HUD centred) or stretch (stretched with the\r\n"
            "; picture). No effect with resolution = original or a 4:3 aspect.\r\n"
            "hud = fixed\r\n"
            "\r\n"
            "[game]\r\n"
            "tick = 30\r\n"
            "\r\n"
            "[debug]\r\n"
            "; A CSV of per-field timings is written to this file when set (empty: none).\r\n"
            "frame_log = f.csv\r\n");
}

}  // namespace
}  // namespace kelvarn::app
