#pragma once
// Writing the keys the settings menu changed back to kelvarn.ini, keeping every other line of the
// user's file as it is.
#include <string>
#include <string_view>

#include "files/file_io.h"

namespace kelvarn::app {

class SettingsMenu;

// Writes a file whole or not at all; false with the cause in error.
using SettingsFileWriter = bool (*)(const std::string& path, std::string_view bytes, std::string& error);

// Writes the keys whose values differ from the last write (and settings_shown, set to true the
// first time); only for an interactive menu. A failure prints "play: settings not written: ..."
// and leaves the keys to the next close.
void write_menu_settings(SettingsMenu& menu, SettingsFileWriter write = files::write_file_atomically);

}  // namespace kelvarn::app
