// `kelvarn play` in the test process on the synthetic disc and game with the fake host: the run
// and its stop line, the order of the host objects, the options and their errors, the saves, the
// input script and the switches handed to the modern renderer.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/dispatch.h"
#include "app/play_options.h"
#include "option_dat_fixture.h"
#include "play_fixture.h"
#include "rhi/lavapipe.h"
#include "support/disc_builder.h"

namespace kelvarn::app {
namespace {

using PlayTest = PlayFixture;

TEST_F(PlayTest, PlaysTheFieldsAndDestroysTheHostInReverse) {
  // With --fields the run ends by itself, and each field is presented once: 120 fields, 120
  // presents.
  EXPECT_EQ(play({"--fields", "120"}), 0) << stderr_text;
  EXPECT_NE(stdout_text.find("play: stopped at field 120\n"), std::string::npos) << stdout_text;
  EXPECT_EQ(record.presents, 120);
  EXPECT_EQ(record.title, "Kelvarn");
  EXPECT_TRUE(record.fullscreen);
  EXPECT_EQ(record.width, 1280);  // scale 3 widened to 16:9
  EXPECT_EQ(record.height, 720);
  // The presenter's report reads the sound output's counters before the output goes.
  EXPECT_EQ(record.events, (std::vector<std::string>{"make window", "make renderer", "make audio", "audio counters",
                                                     "destroy audio", "destroy renderer", "destroy window"}));
  // Position 0 means that this is the very first text on stderr, so nothing was reported before
  // it.
  EXPECT_EQ(stderr_text.find("play: settings menu: no OPTION.DAT on the disc (no settings menu)\n"), 0u)
      << stderr_text;
  // The renderer was set up from the settings before the first picture.
  ASSERT_GE(record.renderer_calls.size(), 3u);
  EXPECT_EQ(record.renderer_calls[0], "set_depth_mode 0");
  EXPECT_EQ(record.renderer_calls[1], "set_texture_filter 1 8");
  EXPECT_EQ(record.renderer_calls[2].rfind("set_display", 0), 0u) << record.renderer_calls[2];
  // Modern renderer (the default): the depth line before the stop line.
  EXPECT_EQ(stdout_text.find("play: depth: rov\n"), stdout_text.find("play: "));
  // The machine is one instance for the whole test process. A limit or hook left in it would reach
  // into the next test's run.
  EXPECT_EQ(orv::Machine::instance().field_limit, 0u);
  EXPECT_FALSE(orv::Machine::instance().per_field_hook);
}

TEST_F(PlayTest, ADiscThatIsNotTheGameIsReportedAfterTheHostWasMade) {
  // The disc is checked once the host exists, so this failure still has to take the host down
  // again: the last event is the window's destruction.
  EXPECT_EQ(play({"--fields", "5"}, synthetic_disc(0x06010000)), 1);
  EXPECT_NE(stderr_text.find("kelvarn: unexpected first program 0MURVO.DAT"), std::string::npos) << stderr_text;
  EXPECT_EQ(stdout_text.find("stopped"), std::string::npos);
  EXPECT_EQ(record.events.back(), "destroy window");
}

TEST_F(PlayTest, HostFailures) {
  window_error = "SDL could not start video and gamepads: no display";
  EXPECT_EQ(play({"--fields", "5"}), 1);
  EXPECT_NE(stderr_text.find("kelvarn: SDL could not start video and gamepads: no display\n"), std::string::npos);
  // The window is made first, so when it fails nothing else has been made and nothing is left to
  // destroy.
  EXPECT_TRUE(record.events.empty());

  window_error.clear();
  // Sound is optional, unlike the window: play reports the missing device and runs all its fields.
  no_audio = true;
  EXPECT_EQ(play({"--fields", "5"}), 0);
  EXPECT_NE(stderr_text.find("play: no sound: no audio output device\n"), std::string::npos) << stderr_text;
  EXPECT_NE(stdout_text.find("play: stopped at field 5\n"), std::string::npos);
}

TEST_F(PlayTest, TheLastSettingsFileWinsAndItsWarningsArePrinted) {
  const std::string other = (temp / "other" / "kelvarn.ini").string();
  std::filesystem::create_directories(temp / "other");
  const std::string text = "[window]\nscale = 99\n";
  ASSERT_TRUE(test::write_bytes(other, std::vector<uint8_t>(text.begin(), text.end())));
  // The backup change on frame 1 makes play write a save within the three fields, which shows
  // where saves go.
  entry = synthetic_game(0, [](uint32_t frame) {
    if (frame == 1) game::backup_changed();
  });
  EXPECT_EQ(play({"--fields", "3", "--settings", other}), 0) << stderr_text;
  // rfind with position 0 tests whether the text begins with "play: ".
  EXPECT_EQ(stderr_text.rfind("play: ", 0), 0u) << stderr_text;
  EXPECT_NE(stderr_text.find("99"), std::string::npos) << stderr_text;
  // The fixture's usual settings file must not come into being when another one is named.
  EXPECT_FALSE(std::filesystem::exists(settings_file()));
  EXPECT_EQ(record.width, 1280);  // the bad scale kept its default
  EXPECT_TRUE(std::filesystem::exists(temp / "other" / "kelvarn.sav")) << "saves beside the settings file";

  // A frame log that cannot be made is no failure.
  EXPECT_EQ(play({"--fields", "3", "--frame-log", temp.path().string()}), 0);
  EXPECT_NE(stderr_text.find("play: cannot create the frame log " + temp.path().string() + " (no frame log)\n"),
            std::string::npos)
      << stderr_text;
}

// With lavapipe the only Vulkan driver there is no GPU: play takes the software device and says so.
TEST(PlayRenderer, WithoutAGpuPlayDrawsInSoftware) {
  // The driver has to be chosen before the renderer is made, since that is when play looks for a
  // GPU.
  tovrel::rhi::test::useLavapipe();
  std::string error;
  testing::internal::CaptureStderr();
  const std::unique_ptr<gfx::Renderer> renderer = PlayHost::make_play_renderer(error);
  const std::string stderr_text = testing::internal::GetCapturedStderr();
  ASSERT_NE(renderer, nullptr) << error;
  EXPECT_NE(stderr_text.find("play: no GPU found: drawing in software\n"), std::string::npos) << stderr_text;
}

// The options alone, on the settings they change.
struct Parsed {
  PlayParse result;
  Settings settings;
  PlayOptions options;
};

// Parses the options without starting a host. The settings path serves as a name, from which the
// default save path is taken. The CRT rule runs after all the words, because it depends on which
// keys the command line named, and it is skipped when parsing failed. The error text is dropped;
// tests that need it go through play.
Parsed parse(std::vector<std::string> words) {
  words.insert(words.begin(), "play");
  Parsed p{PlayParse::ok, init_settings(), {}};
  std::string error;
  p.result = parse_play_options(words, "/games/kelvarn.ini", p.settings, p.options, error);
  if (p.result == PlayParse::ok) apply_crt_rule(p.settings, p.options.command_line_keys);
  return p;
}

TEST(PlayOptionTable, EachKeyOptionSetsItsKeyAndIsListed) {
  struct Case {
    std::vector<std::string> words;
    std::string key, text;
  };
  // Each row holds the words, the settings key they must change and the text that the key must
  // then read back as.
  const std::vector<Case> cases = {
      {{"--frame-log", "f.csv"}, "frame_log", "f.csv"},   {{"--resolution", "4x"}, "resolution", "4x"},
      {{"--renderer", "orvane"}, "renderer", "orvane"},   {{"--draw-distance", "game"}, "draw_distance", "game"},
      {{"--depth", "fallback"}, "depth", "fallback"},     {{"--texture-filter", "nearest"}, "texture_filter", "nearest"},
      {{"--anisotropy", "4"}, "anisotropy", "4"},         {{"--geometry", "game"}, "geometry", "game"},
      {{"--display", "crt"}, "display", "crt"},           {{"--crt-resolution", "1x"}, "crt_resolution", "1x"},
      {{"--crt-mask", "slot"}, "crt_mask", "slot"},       {{"--crt-strength", "40"}, "crt_strength", "40"},
      {{"--crt-beam", "on"}, "crt_beam", "on"},           {{"--crt-beam-brightness", "80"}, "crt_beam_brightness", "80"},
      {{"--tick", "30"}, "tick", "30"},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.words);
    ASSERT_EQ(p.result, PlayParse::ok) << c.words[0];
    EXPECT_EQ(setting_text(p.settings, c.key), c.text) << c.words[0];
    EXPECT_EQ(p.options.command_line_keys, std::vector<std::string>{c.key}) << c.words[0];
    // Of the options in this table, only the frame log also keeps the menu from opening by itself.
    EXPECT_EQ(p.options.menu_may_open, c.key != "frame_log") << c.words[0];
    // A value the key refuses, and the option as the last word, are usage errors.
    if (c.key != "frame_log") {  // any path is a frame log's name
      EXPECT_EQ(parse({c.words[0], "bogus!"}).result, PlayParse::usage) << c.words[0];
    }
    // The option stands last, with no value after it.
    EXPECT_EQ(parse({c.words[0]}).result, PlayParse::usage) << c.words[0];
  }
  // In order, repeats kept; the later value wins.
  const Parsed twice = parse({"--tick", "30", "--scale", "2", "--tick", "60"});
  // The list records every use, not the set of keys, so tick appears twice.
  EXPECT_EQ(twice.options.command_line_keys, (std::vector<std::string>{"tick", "scale", "tick"}));
  EXPECT_EQ(twice.settings.tick, 60);
}

TEST(PlayOptionTable, ScaleWindowAndNumbers) {
  // Scale is read leniently: leading digits count, text without any gives 0, and the result is
  // held within 1 to 8. So "3x" gives 3, "abc" and "-4" give 1, and a number too large for any
  // integer gives 8. None of these is a usage error.
  for (const auto& [text, scale] : std::vector<std::pair<std::string, int32_t>>{
           {"0", 1}, {"12", 8}, {"abc", 1}, {"5", 5}, {"3x", 3}, {"99999999999999999999", 8}, {"-4", 1}})
    EXPECT_EQ(parse({"--scale", text}).settings.scale, scale) << text;
  const Parsed window = parse({"--window", "640x480"});
  ASSERT_EQ(window.result, PlayParse::ok);
  EXPECT_EQ(window.options.window_width, 640);
  EXPECT_EQ(window.options.window_height, 480);
  // The window size is strict, in contrast: two unsigned numbers with one x between them.
  // 4294967937 is 2^32 + 641, which would pass as 641 if it were cut to 32 bits.
  for (const char* bad : {"0x480", "640x", "640x480x", "x480", "640", "4294967937x480", "-640x480", "+640x480"})
    EXPECT_EQ(parse({"--window", bad}).result, PlayParse::usage) << bad;
  // The largest 64-bit value is accepted; the first entry of the list below is one more and must
  // be refused, not wrapped to 0.
  EXPECT_EQ(parse({"--fields", "18446744073709551615"}).options.fields, ~uint64_t(0));
  for (const char* bad : {"18446744073709551616", "12x", "-1", ""}) {
    EXPECT_EQ(parse({"--fields", bad}).result, PlayParse::usage) << bad;
    EXPECT_EQ(parse({"--settings-shot", bad}).result, PlayParse::usage) << bad;
  }
  // Field 0 is raised to 1 instead of being refused.
  EXPECT_EQ(parse({"--settings-shot", "0"}).options.shot_field, 1u);
  EXPECT_EQ(parse({"--settings-row", "x"}).result, PlayParse::usage);
  // Each word is followed by a value, so the refusal is for the word itself and not for a missing
  // argument.
  for (const char* word : {"--bogus", "play", "--disc"}) EXPECT_EQ(parse({word, "x"}).result, PlayParse::usage);
}

TEST(PlayOptionTable, PathsAndTheMenuOpeningByItself) {
  const Parsed plain = parse({});
  // The default save path is the settings path with its extension changed to .sav.
  EXPECT_EQ(plain.options.save_path, "/games/kelvarn.sav");
  EXPECT_EQ(plain.options.baseline_path, kPlayBaseline);
  EXPECT_TRUE(plain.options.menu_may_open);
  const Parsed paths = parse({"--save", "a.sav", "--saveram", "b.bin", "--settings-shot-out", "s.ppm",
                              "--settings-row", "4", "--settings", "other.ini"});
  EXPECT_EQ(paths.options.save_path, "a.sav");
  EXPECT_EQ(paths.options.baseline_path, "b.bin");
  EXPECT_EQ(paths.options.shot_file, "s.ppm");
  EXPECT_EQ(paths.options.shot_row, 4);
  // None of these paths, nor the row, stops the menu from opening by itself.
  EXPECT_TRUE(paths.options.menu_may_open);
  test::TempDir dir;
  const std::string script = (dir / "pads.inp").string();
  // The bytes spell "1 P1_A", a valid script line, so --input is tried with a file that can be
  // read.
  ASSERT_TRUE(test::write_bytes(script, std::vector<uint8_t>{'1', ' ', 'P', '1', '_', 'A', '\n'}));
  // Each of these options alone is enough to keep the menu closed at the start.
  for (const std::vector<std::string>& words : {std::vector<std::string>{"--window", "640x480"}, {"--fields", "9"},
                                                {"--frame-log", "f.csv"}, {"--settings-shot", "3"},
                                                {"--input", script}})
    EXPECT_FALSE(parse(words).options.menu_may_open) << words[0];
}

TEST(PlayOptionTable, TheCrtRule) {
  const Parsed crt = parse({"--display", "crt", "--resolution", "1x"});
  // No --crt-resolution was given, so with the CRT display the rule carries over the 1x of
  // --resolution. It also adds crt_resolution to the end of the list, as if it had been typed.
  EXPECT_EQ(crt.settings.crt_resolution, 1);
  EXPECT_EQ(crt.options.command_line_keys, (std::vector<std::string>{"display", "resolution", "crt_resolution"}));
  // A value given on the command line beats the rule.
  EXPECT_EQ(parse({"--display", "crt", "--resolution", "1x", "--crt-resolution", "2x"}).settings.crt_resolution, 2);
  EXPECT_EQ(parse({"--display", "crt", "--resolution", "4x"}).settings.crt_resolution, 2);  // only 1x and 2x
  EXPECT_EQ(parse({"--resolution", "1x"}).settings.crt_resolution, 2);                     // sharp display
}

TEST_F(PlayTest, UsageAndScriptErrors) {
  EXPECT_EQ(play({"--window", "640x"}), 2);
  // Compares the end of stderr only, since a message may stand before the usage text.
  EXPECT_EQ(stderr_text.substr(stderr_text.size() - std::string(kUsageText).size()), kUsageText);
  EXPECT_EQ(play({"--bogus"}), 2);
  // A script that cannot be opened ends with 1, not with the 2 of a usage error.
  EXPECT_EQ(play({"--input", (temp / "missing.inp").string()}), 1);
  EXPECT_NE(stderr_text.find("kelvarn: cannot open input script " + (temp / "missing.inp").string()),
            std::string::npos)
      << stderr_text;
  // All three failures come before any host object is made.
  EXPECT_TRUE(record.events.empty());
}

TEST_F(PlayTest, NoSaveAndNoBaselineThenTheFirstBackupWriteCreatesTheSaveFile) {
  // The game reports its backup change on frame 3. The run of two fields ends before that and must
  // leave no file; the run of six passes it.
  entry = synthetic_game(0, [](uint32_t frame) {
    if (frame == 3) game::backup_changed();
  });
  EXPECT_EQ(play({"--fields", "2"}), 0);
  EXPECT_FALSE(std::filesystem::exists(save_file()));
  EXPECT_EQ(play({"--fields", "6"}), 0);
  EXPECT_TRUE(std::filesystem::exists(save_file()));
  EXPECT_EQ(std::filesystem::file_size(save_file()), game::kSaveFileSize);
}

TEST_F(PlayTest, ASaveOptionNamingNoFileLoadsTheBaselineAndSavesThere) {
  game::Device& internal = game::save_devices()[game::kInternalDevice];
  // This local record hides the fixture's record, which the rest of this test does not use.
  std::vector<uint8_t> record(game::KetDirRecord::kBytes, 0);
  record[0] = 'B', record[1] = 'A', record[2] = 'S', record[3] = 'E';
  // The size is a four-byte field with the high byte first, so its low byte is at +3. The 10 has
  // to agree with the ten data bytes stored beside the record.
  record[game::KetDirRecord::kSize + 3] = 10;
  internal.saves["BASE"] = {record, std::vector<uint8_t>(10, 7)};
  std::vector<uint8_t> baseline;
  std::string error;
  ASSERT_TRUE(game::build_save_image(baseline, error)) << error;
  const std::string baseline_file = (temp / "baseline.bin").string();
  ASSERT_TRUE(test::write_bytes(baseline_file, baseline));
  // The save devices outlive the building of the image. Without this reset, BASE could still be in
  // memory and the test would pass without the baseline being loaded.
  reset_saves();
  // A write is needed to see what play loaded: the backup change on frame 1 makes it save its
  // devices to the named file.
  entry = synthetic_game(0, [](uint32_t frame) {
    if (frame == 1) game::backup_changed();
  });
  const std::string named = (temp / "named.sav").string();
  EXPECT_EQ(play({"--fields", "4", "--save", named, "--saveram", baseline_file}), 0) << stderr_text;
  std::vector<uint8_t> saved;
  ASSERT_TRUE(test::read_bytes(named, saved));
  // Equal in every byte: the baseline was loaded whole and written back unchanged.
  EXPECT_TRUE(saved == baseline);
  EXPECT_FALSE(std::filesystem::exists(save_file()));
}

TEST_F(PlayTest, AnUnreadableSaveFileStopsPlay) {
  // A folder with the save file's name exists but cannot be read as a file. A missing save is a
  // normal first start, whereas this one stops play before the host is made.
  std::filesystem::create_directory(save_file());
  EXPECT_EQ(play({"--fields", "4"}), 1);
  EXPECT_EQ(stderr_text.rfind("kelvarn: " + save_file() + ": "), stderr_text.find("kelvarn: ")) << stderr_text;
  EXPECT_TRUE(record.events.empty());
}

TEST_F(PlayTest, TheScriptsPadsOverrideTheWindowsPads) {
  window_ready = [](RecordedWindow& w) { w.pads = {0x0200, 0}; };  // C held on the keyboard
  const std::string script = (temp / "pads.inp").string();
  ASSERT_TRUE(test::write_bytes(script, std::vector<uint8_t>{'0', '-', '9', '9', ' ', 'P', '1', '_', 'A', '\n'}));
  // The script holds A on fields 0 to 99, which covers the whole run of 20 fields.
  EXPECT_EQ(play({"--fields", "20", "--input", script}), 0) << stderr_text;
  EXPECT_EQ(orv::Machine::instance().read16(0x060B0114), 0x0400);  // the synthetic game's copy of pad 1
  // The same held key without a script: C now reaches the game, so the 0x0400 above was the script
  // taking its place.
  EXPECT_EQ(play({"--fields", "20"}), 0);
  EXPECT_EQ(orv::Machine::instance().read16(0x060B0114), 0x0200);
}

TEST_F(PlayTest, HostDrawingFromTheSettings) {
  ASSERT_TRUE(test::write_bytes(settings_file(), std::vector<uint8_t>()));
  {
    const std::string text = "[video]\naspect = fill\nresolution = 2x\n";
    ASSERT_TRUE(test::write_bytes(settings_file(), std::vector<uint8_t>(text.begin(), text.end())));
  }
  EXPECT_EQ(play({"--fields", "3"}), 0) << stderr_text;
  ASSERT_FALSE(record.host_drawing.empty());
  EXPECT_EQ(record.host_drawing[0], "1 1 2.400000");
  // One entry: the renderer was told once in the whole run.
  EXPECT_EQ(record.float_geometry, std::vector<bool>{true});

  // The settings file still applies, so only the first of the three values changes; the command
  // line overrides just the keys it names.
  EXPECT_EQ(play({"--fields", "3", "--renderer", "orvane", "--geometry", "game"}), 0);
  EXPECT_EQ(record.host_drawing[0], "0 1 2.400000");
  EXPECT_EQ(record.float_geometry, std::vector<bool>{false});
  // The depth line belongs to the modern renderer, so it must be absent here.
  EXPECT_EQ(stdout_text.find("depth"), std::string::npos) << stdout_text;
  EXPECT_NE(stdout_text.find("play: stopped at field 3\n"), std::string::npos);
}

// The synthetic disc with the settings menu's font.
const SyntheticDisc& disc_with_menu() { return synthetic_disc_with({{"OPTION.DAT", OptionDat().bytes()}}); }

// The result of the read is not checked. Callers search the text, so a settings file that is
// missing shows up as a failed search.
std::string text_of(const std::string& path) {
  std::vector<uint8_t> bytes;
  test::read_bytes(path, bytes);
  return {bytes.begin(), bytes.end()};
}

TEST_F(PlayTest, AFirstStartWritesTheSettingsAndOpensTheMenuByItself) {
  // Escape closes the menu in its first frames; the player closes the window a few fields later.
  window_ready = [](RecordedWindow& w) {
    // The hook is stored in the window it refers to, so the reference to w stays valid for as long
    // as the hook can be called.
    w.on_pump = [&w](int32_t pumps) {
      if (pumps == 3) w.escape = true;
      if (pumps == 12) w.open = false;
    };
  };
  // No options at all, because --fields would keep the menu from opening by itself. The run
  // therefore depends on the window closing at pump 12 to end.
  EXPECT_EQ(play({}, disc_with_menu()), 0) << stderr_text;
  EXPECT_NE(stdout_text.find("play: stopped at field "), std::string::npos) << stdout_text;
  EXPECT_EQ(record.menu_open_calls, (std::vector<bool>{true, false}));
  EXPECT_TRUE(record.fullscreen);
  // This key is what keeps the menu closed at the second start below.
  EXPECT_NE(text_of(settings_file()).find("settings_shown = true\n"), std::string::npos) << text_of(settings_file());

  // Once shown it stays closed at the next start.
  window_ready = [](RecordedWindow& w) { w.on_pump = [&w](int32_t pumps) { w.open = pumps < 6; }; };
  EXPECT_EQ(play({}, disc_with_menu()), 0) << stderr_text;
  EXPECT_TRUE(record.menu_open_calls.empty());
}

TEST_F(PlayTest, WithAScriptTheSettingsKeyStillOpensTheMenu) {
  const std::string script = (temp / "pads.inp").string();
  ASSERT_TRUE(test::write_bytes(script, std::vector<uint8_t>{'0', '-', '9', '9', ' ', 'P', '1', '_', 'A', '\n'}));
  window_ready = [](RecordedWindow& w) {
    w.pads = {0x0200, 0};
    // Escape waits until the menu is really open instead of counting pumps, so the test does not
    // depend on how many pumps the opening takes.
    w.on_pump = [&w](int32_t pumps) {
      if (pumps == 4) w.settings_key = true;
      if (w.menu_open) w.escape = true;
    };
  };
  EXPECT_EQ(play({"--fields", "30", "--input", script}, disc_with_menu()), 0) << stderr_text;
  EXPECT_EQ(record.menu_open_calls, (std::vector<bool>{true, false}));
  // The script still overrides the held C key after the menu has been opened and closed.
  EXPECT_EQ(orv::Machine::instance().read16(0x060B0114), 0x0400);
  EXPECT_NE(stdout_text.find("play: stopped at field 30\n"), std::string::npos);
}


// The shot is the renderer's menu picture as PPM, its folder made first; a path that cannot be a file
// is reported and play still stops cleanly.
TEST_F(PlayTest, TheSettingsShotIsWrittenAsPpm) {
  // Makes the fake renderer hand out a menu picture; here it is two pixels wide and one high.
  menu_drawn = true;
  const std::string shot = (temp / "run" / "shot.ppm").string();
  // No --fields is needed: the shot ends the run at its own field.
  EXPECT_EQ(play({"--settings-shot", "2", "--settings-shot-out", shot}, disc_with_menu()), 0) << stderr_text;
  EXPECT_NE(stdout_text.find("play: settings menu shot at field 2: " + shot + "\n"), std::string::npos)
      << stdout_text;
  // The header is followed by six colour bytes, three for each pixel. None of them is zero, so the
  // string literal is taken to its full length.
  EXPECT_EQ(text_of(shot), std::string("P6\n2 1\n255\n\x01\x02\x03\x04\x05\x06"));

  // The temporary folder exists, so it cannot be written as a file. The shot is lost, but the exit
  // code stays 0.
  const std::string folder = temp.path().string();
  EXPECT_EQ(play({"--settings-shot", "2", "--settings-shot-out", folder}, disc_with_menu()), 0) << stderr_text;
  EXPECT_NE(stderr_text.find("play: cannot write " + folder + "\n"), std::string::npos) << stderr_text;
  EXPECT_NE(stdout_text.find("play: stopped at field 2\n"), std::string::npos) << stdout_text;
}

}  // namespace
}  // namespace kelvarn::app
