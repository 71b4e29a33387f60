#pragma once
// Play's command line: the options that change the running settings (each listed as set by the
// command line), the save files, the window size, the field limit, the settings shot and the
// input script.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/input_script.h"
#include "app/settings.h"

namespace kelvarn::app {

// Where the save file's first image comes from when the save file does not exist yet.
inline constexpr char kPlayBaseline[] = "local/oracle/saveram/baseline.bin";

struct PlayOptions {
  std::string save_path;                       // the settings file's folder joined with "kelvarn.sav"
  std::string baseline_path = kPlayBaseline;
  std::vector<std::string> command_line_keys;  // in the order set, repeats kept
  int32_t window_width = 0, window_height = 0;  // 0 by 0: the settings' size
  uint64_t fields = 0;                         // the Machine's field limit, 0 none
  bool menu_may_open = true;                   // the menu may open by itself on the first field
  uint64_t shot_field = 0;                     // 0 none
  int32_t shot_row = 0;
  std::string shot_file = "local/run/settings_shot.ppm";
  InputScript script;
  bool script_loaded = false;
};

enum class PlayParse { ok, usage, refused };

// Reads the options from index 1 into the options and the running settings. usage for an unknown
// word, a missing or bad value and a key value the settings refuse; refused, with the reader's
// message in error, for an input script that cannot be read.
PlayParse parse_play_options(const std::vector<std::string>& args, const std::filesystem::path& settings_file,
                             Settings& running, PlayOptions& options, std::string& error);

// Sets the key from the word after args[index]; when accepted, index moves to the value and the key
// joins the list. False without a value or when the value is refused.
bool set_option_key(const std::vector<std::string>& args, Settings& running, std::vector<std::string>& keys,
                    const std::string& key, size_t& index);

// A CRT display with 1x or 2x chosen on the command line (through "--resolution" or "--display")
// and no "--crt-resolution" takes that resolution for the CRT version too.
void apply_crt_rule(Settings& running, std::vector<std::string>& keys);

}  // namespace kelvarn::app
