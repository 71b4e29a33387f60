/*
 * Prepares the restart words and the settings before play begins. The settings start as defaults
 * at the default path; a file that cannot be read is reported on stderr and does not stop the
 * launch.
 */
#include "app/play_settings.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/settings_file.h"

namespace kelvarn::app {

std::vector<std::string> launch_args(const std::vector<std::string>& words) {
  std::error_code failed;
  // With an error code passed, a failed read gives an empty first word instead of an exception.
  std::vector<std::string> args{std::filesystem::read_symlink("/proc/self/exe", failed).string()};
  args.insert(args.end(), words.begin(), words.end());
  return args;
}

PlaySettings load_play_settings(const std::vector<std::string>& words) {
  PlaySettings play{settings_path(), init_settings()};
  // A later "--settings" overwrites an earlier one; one without a value is passed over here and
  // ends as usage in parse_play_options.
  for (size_t i = 1; i + 1 < words.size(); ++i)
    if (words[i] == "--settings") play.path = words[i + 1];
  std::vector<std::string> warnings;
  std::string error;
  if (!load_settings(play.path, play.settings, warnings, error))
    std::fprintf(stderr, "play: %s (defaults used)\n", error.c_str());
  for (const std::string& line : warnings) std::fprintf(stderr, "play: %s\n", line.c_str());
  return play;
}

}  // namespace kelvarn::app
