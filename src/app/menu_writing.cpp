#include "app/menu_writing.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/settings_file.h"
#include "app/settings_menu.h"

namespace kelvarn::app {
namespace {

// The file's text as it stands: empty only when there is no file yet. Any other doubt about it
// stops the write, so that a file that could not be read is never replaced by the changed keys.
bool old_settings_text(const std::string& path, std::string& text, std::string& error) {
  text.clear();
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return true;
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  std::string cause;
  if (files::read_file(path, kSettingsFileLimit, text, cause)) return true;
  error = "cannot read " + path + ": " + cause;
  return false;
}

}  // namespace

void write_menu_settings(SettingsMenu& menu, SettingsFileWriter write) {
  if (!menu.interactive) return;
  std::vector<std::string> keys;
  for (const std::string& key : setting_keys())
    if (setting_text(menu.written_settings, key) != setting_text(menu.file_settings, key)) keys.push_back(key);
  if (!menu.file_settings.settings_shown) {
    menu.file_settings.settings_shown = true;
    if (std::find(keys.begin(), keys.end(), "settings_shown") == keys.end()) keys.emplace_back("settings_shown");
  }
  if (keys.empty()) return;
  std::string text, error;
  if (!old_settings_text(menu.settings_path, text, error) ||
      !write(menu.settings_path, rewrite_settings(menu.file_settings, text, keys), error)) {
    std::fprintf(stderr, "play: settings not written: %s\n", error.c_str());
    return;
  }
  // Only a write that landed counts: after a failure the next close writes these keys again.
  menu.written_settings = menu.file_settings;
}

}  // namespace kelvarn::app
