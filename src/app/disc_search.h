#pragma once
// Finding the user's disc image: the searching rule of play, which explains itself when it finds
// nothing, and the short rule of the other disc commands.
#include <filesystem>
#include <string>
#include <vector>

namespace kelvarn::app {

// The image's title name, looked for beside the executable and under "local".
inline constexpr char kDiscTitleName[] = "Quav Murvo Championship (USA).chd";

struct DiscSearch {
  bool found = false;
  std::filesystem::path path;                   // the chosen image when found
  std::string source;                           // "--disc", "KELVARN_DISC", "settings", "beside the exe", "dev tree"
  std::vector<std::filesystem::path> looked_at;  // in the order looked at; may hold a "*.chd" pattern
  std::string message;                          // why nothing was found, when the search can tell
};

struct DiscSearchInputs {
  std::string disc_option;               // the command line's --disc value
  std::string environment;               // KELVARN_DISC
  std::string settings_disc;             // the settings' disc key
  std::filesystem::path settings_folder;  // folder of the settings file
  std::filesystem::path exe_folder;
  std::filesystem::path current_folder;
};

// The search for play; the first rule that applies decides.
DiscSearch find_disc_image(const DiscSearchInputs& in);
// The result for one named path: found when it names a regular file (links followed).
DiscSearch check_named_disc(const std::filesystem::path& path, const std::string& source);
// True when the path's extension, lower-cased, is ".chd".
bool has_chd_extension(const std::filesystem::path& path);
// The message play prints when no image was found.
std::string no_disc_text(const DiscSearch& search, const std::filesystem::path& settings_path);
// The image path of the disc commands other than play; it may name nothing, so that opening it
// reports the reader's own message.
std::string command_disc_path(const std::string& disc_option, const std::string& environment,
                              const std::filesystem::path& exe_folder);

}  // namespace kelvarn::app
