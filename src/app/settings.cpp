/*
 * Looks up rows of the settings table by key and hands the work to their set, text and copy
 * functions, so an unknown key ends as false, an empty string or no change. The derived values
 * build on effective_resolution, which the tick and the window size both consult.
 */
#include "app/settings.h"

#include <cmath>

namespace kelvarn::app {

Settings init_settings() { return Settings{}; }

const SettingRow* find_setting(std::string_view key) {
  for (const SettingRow& row : settings_table())
    if (key == row.key) return &row;
  return nullptr;
}

const std::vector<std::string>& setting_keys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> out;
    for (const SettingRow& row : settings_table()) out.emplace_back(row.key);
    return out;
  }();
  return keys;
}

bool set_setting(std::string_view key, std::string_view text, Settings& settings) {
  const SettingRow* row = find_setting(key);
  return row && row->set(settings, text);
}

std::string setting_text(const Settings& settings, std::string_view key) {
  const SettingRow* row = find_setting(key);
  return row ? row->text(settings) : std::string();
}

void copy_setting(const Settings& from, Settings& to, std::string_view key) {
  if (const SettingRow* row = find_setting(key)) row->copy(from, to);
}

int32_t effective_resolution(const Settings& settings) {
  if (settings.display == 1) return settings.crt_resolution == 1 ? 1 : 2;
  return settings.resolution;
}

int32_t effective_tick(const Settings& settings) {
  // Tick 60 with resolution 0 gives 30 under display 0, but 60 under display 1, where the
  // effective resolution is 1 or 2.
  return settings.tick == 60 && effective_resolution(settings) != 0 ? 60 : 30;
}

void window_size(const Settings& settings, int32_t& width, int32_t& height) {
  int64_t scale = settings.scale;
  width = int32_t(scale * 320);
  height = int32_t(scale * 240);
  // Scale 3 at 16:9 gives 720 x 16 / 9 = 1280 instead of 960; aspect 0 keeps 960.
  if (effective_resolution(settings) != 0 && settings.aspect > 4.0 / 3.0)
    width = int32_t(std::llround(double(scale) * 240.0 * settings.aspect));
}

}  // namespace kelvarn::app
