#pragma once
// What play needs before its disc is found: the list kept for the settings menu's restart and the
// settings file named on the command line, read with its warnings.
#include <string>
#include <vector>

#include "app/settings.h"

namespace kelvarn::app {

struct PlaySettings {
  std::string path;   // the settings file: kelvarn.ini beside the program, or the last "--settings"
  Settings settings;  // as read from it; the defaults when it could not be read
};

// The program's absolute path (from /proc/self/exe), then the words as the process received them.
std::vector<std::string> launch_args(const std::vector<std::string>& words);

// Reads the settings file the words name (from index 1); prints "play: %s (defaults used)" when it
// cannot be read and one "play: %s" line per warning.
PlaySettings load_play_settings(const std::vector<std::string>& words);

}  // namespace kelvarn::app
