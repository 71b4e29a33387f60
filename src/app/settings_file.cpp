#include "app/settings_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "app/ini.h"
#include "app/settings_values.h"
#include "files/file_io.h"
#include "machine/format_text.h"

namespace kelvarn::app {

const char kSettingsHeader[] =
    "; Kelvarn settings. The settings menu (F1, or the pad's Back / View button) changes most of these too; edit\n"
    "; them by hand while the game is closed. A missing key takes its default. The command line overrides a setting\n"
    "; for one run.\n";

namespace {

// The order in which a file's keys are read; crt_resolution comes last since its absence is
// filled from display and resolution as read.
constexpr const char* kLoadOrder[] = {
    "disc", "scale", "fullscreen", "aspect", "resolution", "hud", "renderer", "draw_distance", "depth",
    "texture_filter", "anisotropy", "geometry", "display", "crt_mask", "crt_strength", "crt_beam",
    "crt_beam_brightness", "frame_log", "settings_shown", "tick", "crt_resolution",
};

// A path given in double quotes (as a file manager copies it) is taken without them.
std::string_view without_quotes(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

// Applies one key's value as found in the file; the scale reads its leading number, so "3x" is 3.
bool set_from_file(const SettingRow& row, std::string_view value, Settings& settings) {
  std::string_view key = row.key;
  if (key == "disc") return row.set(settings, without_quotes(value));
  if (key == "scale") return parse_leading_int_in(value, 1, 8, settings.scale);
  return row.set(settings, value);
}

// Only a file that is plainly not there is replaced by the default file; any other doubt leaves it
// to the read, which then reports its own error.
bool file_is_missing(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) != 0 && errno == ENOENT;
}

template <class Wanted>
std::string set_keys(const Settings& settings, std::string_view base, Wanted wanted) {
  std::vector<IniError> ignored;
  IniDocument doc = parse_ini(base.empty() ? std::string_view(kSettingsHeader) : base, ignored);
  for (const SettingRow& row : settings_table())
    if (wanted(row)) ini_set(doc, row.section, row.key, row.text(settings), row.comment);
  return ini_text(doc);
}

}  // namespace

std::string settings_path() {
  std::string folder = files::executable_folder();
  return folder.empty() ? "kelvarn.ini" : folder + "/kelvarn.ini";
}

bool load_settings(const std::string& path, Settings& settings, std::vector<std::string>& warnings,
                   std::string& error) {
  settings = init_settings();
  if (file_is_missing(path)) return files::write_file_atomically(path, write_default_settings(settings, {}), error);
  std::string text;
  std::string cause;
  if (!files::read_file(path, kSettingsFileLimit, text, cause)) {
    error = "cannot read " + path + ": " + cause;
    return false;
  }
  std::vector<IniError> errors;
  IniDocument doc = parse_ini(text, errors);
  for (const IniError& e : errors) warnings.push_back(path + ":" + std::to_string(e.line) + ": " + e.message);
  for (const char* key : kLoadOrder) {
    const SettingRow& row = *find_setting(key);
    std::optional<std::string> value = ini_get(doc, row.section, row.key);
    if (!value) continue;
    if (!set_from_file(row, *value, settings))
      warnings.push_back(path + ": " + row.key + " = " + orv::printable_text(*value) +
                         " is not valid; the default is used");
  }
  // Files from before crt_resolution took the CRT version's resolution from `resolution`.
  if (!ini_get(doc, "video", "crt_resolution") && settings.display == 1 &&
      (settings.resolution == 1 || settings.resolution == 2))
    settings.crt_resolution = settings.resolution;
  return true;
}

std::string write_default_settings(const Settings& settings, std::string_view base) {
  return set_keys(settings, base, [](const SettingRow&) { return true; });
}

std::string rewrite_settings(const Settings& settings, std::string_view base, const std::vector<std::string>& keys) {
  return set_keys(settings, base, [&](const SettingRow& row) {
    return std::find(keys.begin(), keys.end(), std::string_view(row.key)) != keys.end();
  });
}

}  // namespace kelvarn::app
