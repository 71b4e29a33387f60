/*
 * Checks the settings record through its text forms: set_setting writes values in, setting_text
 * reads them back, and window_size, effective_resolution and effective_tick derive what the
 * program uses from the record. Tests start from init_settings, so later expected values rest on
 * the defaults listed in the first test; changing a default means revisiting the other tables too.
 * Refused input is checked as closely as accepted input.
 */
#include <gtest/gtest.h>

#include <limits>

#include "app/settings.h"
#include "app/settings_values.h"

namespace kelvarn::app {
namespace {

// Reads the texts in setting_keys() order, so two whole records compare in one step and a change
// to an unexpected key still shows.
std::vector<std::string> all_texts(const Settings& s) {
  std::vector<std::string> texts;
  for (const std::string& key : setting_keys()) texts.push_back(setting_text(s, key));
  return texts;
}

TEST(Settings, DefaultRecordWritesEveryKeyInTableOrder) {
  const std::vector<std::string> keys = {
      "disc", "settings_shown", "tick", "scale", "fullscreen", "aspect", "resolution", "hud", "renderer",
      "draw_distance", "depth", "texture_filter", "anisotropy", "geometry", "display", "crt_resolution",
      "crt_mask", "crt_strength", "crt_beam", "crt_beam_brightness", "frame_log"};
  const std::vector<std::string> texts = {
      "", "false", "60", "3", "true", "16:9", "window", "race", "modern", "full", "auto",
      "bilinear", "8", "float", "sharp", "2x", "aperture", "70", "off", "60", ""};
  EXPECT_EQ(setting_keys(), keys);
  EXPECT_EQ(all_texts(init_settings()), texts);
  EXPECT_EQ(init_settings().aspect, 1.7777777777777777);
  // Keys are case-sensitive and an unknown key gives an empty text, which disc and frame_log also
  // give by default.
  EXPECT_EQ(setting_text(init_settings(), "Tick"), "");
}

struct SetCase {
  const char* key;
  const char* text;
  bool accepted;
  const char* written;  // the key's text form afterwards
};

// Numbers may follow a blank or a plus sign but must use up the whole text: " 2" and "+16" pass,
// "3x" and "50%" fail. Words must match exactly, though a switch takes several: "no" is stored and
// written back as "false".
TEST(Settings, SetSettingChangesOnlyValidValues) {
  const SetCase cases[] = {
      {"scale", "3x", false, "3"},
      {"scale", "8", true, "8"},
      {"scale", " 2", true, "2"},
      {"crt_resolution", "original", false, "2x"},
      {"crt_resolution", "window", false, "2x"},
      {"crt_resolution", "1x", true, "1x"},
      {"Tick", "30", false, "60"},
      {"tick", "45", false, "60"},
      {"tick", "30", true, "30"},
      {"fullscreen", "TRUE", false, "true"},
      {"fullscreen", " on", false, "true"},
      {"fullscreen", "no", true, "false"},
      {"crt_beam", "yes", true, "on"},
      {"settings_shown", "1", true, "true"},
      {"disc", "\"D:\\x.chd\"", true, "\"D:\\x.chd\""},
      {"crt_mask", "Slot", false, "aperture"},
      {"crt_mask", "shadow", true, "shadow"},
      {"renderer", "orvane", true, "orvane"},
      {"texture_filter", "anisotropic", true, "anisotropic"},
      {"anisotropy", "17", false, "8"},
      {"anisotropy", "+16", true, "16"},
      {"crt_strength", "100", true, "100"},
      {"crt_strength", "0", true, "0"},
      {"crt_strength", "101", false, "70"},
      {"crt_strength", "-1", false, "70"},
      {"crt_strength", "50%", false, "70"},
      {"crt_strength", "", false, "70"},
      {"crt_strength", "4294967366", false, "70"},  // wraps to 70 in 32 bits
      {"crt_strength", "99999999999999999999999", false, "70"},
      {"crt_beam_brightness", "24", false, "60"},
      {"crt_beam_brightness", "25", true, "25"},
      {"resolution", "original", true, "original"},
      {"resolution", "8x", true, "8x"},
      {"resolution", "9x", false, "window"},
      {"resolution", "0x", false, "window"},
      {"resolution", "1X", false, "window"},
      {"resolution", "10x", false, "window"},
  };
  for (const SetCase& c : cases) {
    Settings s = init_settings();
    const std::vector<std::string> before = all_texts(s);
    EXPECT_EQ(set_setting(c.key, c.text, s), c.accepted) << c.key << " = " << c.text;
    if (!c.accepted) {
      EXPECT_EQ(all_texts(s), before) << c.key << " = " << c.text;
    }
    // The "Tick" row names no known key, so setting_text would give an empty text instead of the
    // row's "60".
    if (find_setting(c.key)) {
      EXPECT_EQ(setting_text(s, c.key), c.written) << c.key << " = " << c.text;
    }
  }
}

// The written form follows the ratio, not the text typed: 7:3 equals 21:9 and comes back as
// "21:9", and 1:8 comes back as "0.125:1". Ratios from 1:8 to 8:1 are accepted, both ends
// included. A blank may stand before a number but not before the colon.
TEST(Settings, AspectParsesAndWritesBack) {
  struct Case {
    const char* text;
    bool valid;
    const char* written;
  };
  const Case cases[] = {
      {"16:9", true, "16:9"},   {"4:3", true, "4:3"},     {"16:10", true, "16:10"}, {"fill", true, "fill"},
      {"1.85:1", true, "1.85:1"}, {"2.39:1", true, "2.39:1"}, {"7:3", true, "21:9"}, {" 16: 9", true, "16:9"},
      {"8:1", true, "8:1"},     {"1:8", true, "0.125:1"},
      {"0:1", false, ""},       {"16:", false, ""},       {":9", false, ""},        {"16", false, ""},
      {"16:9:1", false, ""},    {"16 :9", false, ""},     {"-16:-9", false, ""},    {"Fill", false, ""},
      {"inf:1", false, ""},     {"nan:1", false, ""},     {"1e400:1", false, ""},   {"9:1", false, ""},
      {"1:9", false, ""},       {"1e-300:1e300", false, ""},
  };
  for (const Case& c : cases) {
    // A marker value: a failed parse must leave the caller's variable untouched.
    double value = -5;
    EXPECT_EQ(parse_aspect(c.text, value), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(aspect_text(value), c.written) << c.text;
    } else {
      EXPECT_EQ(value, -5) << c.text;
    }
  }
  double value = 0;
  ASSERT_TRUE(parse_aspect("16:9", value));
  EXPECT_EQ(value, 1.7777777777777777);
  EXPECT_EQ(aspect_text(-1), "fill");
}

// Members are assigned directly because set_setting would refuse such values. The fallback word
// need not be the default: texture_filter starts as "bilinear" but falls back to "nearest", and
// crt_resolution falls back to "window", a word set_setting refuses for that key.
TEST(Settings, OutOfListValuesWriteTheFallbackWord) {
  Settings s = init_settings();
  s.hud = 7;
  s.renderer = -3;
  s.draw_distance = 4;
  s.depth = 9;
  s.texture_filter = 3;
  s.geometry = 2;
  s.display = 5;
  s.crt_mask = 9;
  s.resolution = 12;
  s.crt_resolution = -1;
  const char* expected[][2] = {{"hud", "race"},         {"renderer", "modern"}, {"draw_distance", "full"},
                               {"depth", "auto"},       {"texture_filter", "nearest"}, {"geometry", "game"},
                               {"display", "sharp"},    {"crt_mask", "aperture"}, {"resolution", "original"},
                               {"crt_resolution", "window"}};
  for (const auto& [key, text] : expected) EXPECT_EQ(setting_text(s, key), text) << key;
}

TEST(Settings, CopySettingCopiesOneMember) {
  Settings from = init_settings(), to = init_settings();
  ASSERT_TRUE(set_setting("disc", "a.chd", from));
  ASSERT_TRUE(set_setting("crt_mask", "slot", from));
  copy_setting(from, to, "disc");
  // An unknown key is ignored. The mask stays at 1, the number behind "aperture", although the
  // source record holds "slot".
  copy_setting(from, to, "nonsense");
  EXPECT_EQ(to.disc, "a.chd");
  EXPECT_EQ(to.crt_mask, 1);
}

TEST(Settings, WindowSizeAndEffectiveValues) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> keys;
    int32_t width, height, resolution, tick;
  };
  // The height is 240 times scale and the width follows the aspect: scale 3 gives 720 and 720 * 16
  // / 9 = 1280; scale 1 at 1.85:1 gives 240 * 1.85 = 444. Original resolution on the default
  // display overrides both the aspect and the tick, giving 960 by 720 at 30. With the crt display
  // those overrides drop away and the resolution comes from crt_resolution.
  const Case cases[] = {
      {{}, 1280, 720, -1, 60},
      {{{"aspect", "4:3"}}, 960, 720, -1, 60},
      {{{"aspect", "fill"}}, 960, 720, -1, 60},
      {{{"resolution", "original"}}, 960, 720, 0, 30},
      {{{"resolution", "original"}, {"display", "crt"}}, 1280, 720, 2, 60},
      {{{"resolution", "original"}, {"display", "crt"}, {"crt_resolution", "1x"}}, 1280, 720, 1, 60},
      {{{"scale", "2"}, {"aspect", "21:9"}}, 1120, 480, -1, 60},
      {{{"scale", "1"}, {"aspect", "1.85:1"}}, 444, 240, -1, 60},
      {{{"tick", "30"}}, 1280, 720, -1, 30},
  };
  for (const Case& c : cases) {
    Settings s = init_settings();
    for (const auto& [key, text] : c.keys) ASSERT_TRUE(set_setting(key, text, s)) << key;
    int32_t width = 0, height = 0;
    window_size(s, width, height);
    EXPECT_EQ(width, c.width) << c.keys.size();
    EXPECT_EQ(height, c.height) << c.keys.size();
    EXPECT_EQ(effective_resolution(s), c.resolution) << c.keys.size();
    EXPECT_EQ(effective_tick(s), c.tick) << c.keys.size();
  }
}

}  // namespace
}  // namespace kelvarn::app
