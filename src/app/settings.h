#pragma once
// The user's settings: the 21 keys of kelvarn.ini in one plain record, the table that gives each
// key its section, text form and comment, and the values derived from them.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarn::app {

// Members in the order of the settings table and of a fresh settings file.
struct Settings {
  std::string disc;                   // game: the disc image; empty: look beside the executable
  bool settings_shown = false;        // game: the menu has opened by itself once
  int32_t tick = 60;                  // game: logic rate, 30 or 60
  int32_t scale = 3;                  // window: 1 to 8, times 320 x 240
  bool fullscreen = true;             // window
  double aspect = 16.0 / 9.0;         // video: width / height, 0 = fill the window
  int32_t resolution = -1;            // video: -1 window, 0 original, 1 to 8 times
  int32_t hud = 0;                    // video: race, fixed, stretch
  int32_t renderer = 1;               // video: orvane, modern
  int32_t draw_distance = 1;          // video: game, full
  int32_t depth = 0;                  // video: auto, rov, fallback
  int32_t texture_filter = 1;         // video: nearest, bilinear, anisotropic
  int32_t anisotropy = 8;             // video: 2 to 16 taps
  int32_t geometry = 1;               // video: game, float
  int32_t display = 0;                // video: sharp, crt
  int32_t crt_resolution = 2;         // video: 1 or 2 times
  int32_t crt_mask = 1;               // video: none, aperture, slot, shadow
  int32_t crt_strength = 70;          // video: 0 to 100
  bool crt_beam = false;              // video: rolling-beam simulation
  int32_t crt_beam_brightness = 60;   // video: 25 to 100
  std::string frame_log;              // debug: per-field timing CSV; empty: none
};

// One key of the settings file.
struct SettingRow {
  const char* section;
  const char* key;
  std::string (*text)(const Settings&);                   // the key's text form
  bool (*set)(Settings&, std::string_view);               // parses the text; changes nothing when invalid
  void (*copy)(const Settings& from, Settings& to);       // copies this one member
  const char* comment;                                    // the "; " lines written above the key
};

// The record with every key at its default.
Settings init_settings();

// The 21 rows in member order.
std::span<const SettingRow> settings_table();
// The row of a key (exact, lower case), or null.
const SettingRow* find_setting(std::string_view key);
// The 21 keys in table order.
const std::vector<std::string>& setting_keys();

// Sets one key from its text; false, and the record unchanged, for an unknown key or a bad value.
bool set_setting(std::string_view key, std::string_view text, Settings& settings);
// The key's text form; empty for an unknown key.
std::string setting_text(const Settings& settings, std::string_view key);
// Copies the one member named by the key; an unknown key copies nothing.
void copy_setting(const Settings& from, Settings& to, std::string_view key);

// The internal resolution in effect: the CRT version's own (1 or 2), else `resolution`.
int32_t effective_resolution(const Settings& settings);
// 60 only with tick 60 and a resolution other than original.
int32_t effective_tick(const Settings& settings);
// scale x 320 x 240, widened to the aspect when it is above 4:3 and the resolution not original.
void window_size(const Settings& settings, int32_t& width, int32_t& height);

}  // namespace kelvarn::app
