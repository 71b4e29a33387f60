/*
 * Turns the command line's words into one command and its exit code. run_command_line first takes
 * out the disc option, so the command word is at index 0 wherever the option stood, and answers
 * the commands that need no disc. The rest go to run_disc_command, which finds and opens the
 * image, mounts its volume and matches the command word together with the number of words. Play
 * has its own disc search, which prints where it looked.
 */
#include "app/dispatch.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/default_settings.h"
#include "app/disc_commands.h"
#include "app/disc_search.h"
#include "app/picture_commands.h"
#include "app/play_command.h"
#include "app/run_command.h"
#include "app/search_command.h"
#include "cd/chd_disc.h"
#include "cd/iso9660.h"
#include "files/file_io.h"
#include "sound/snd_song.h"

namespace kelvarn::app {

bool console_detached = false;

namespace {

// Where search finds the save file without "--saveram".
constexpr char kDefaultSaveram[] = "local/oracle/saveram/baseline.bin";

// The number after "track:"; text that is no number reads as 0.
int track_number(const std::string& word) {
  int n = 0;
  // 6 is the length of "track:". Reading stops at the first character that is not a digit, so
  // "track:12x" gives 12, and a number too large for an int leaves 0.
  const char* text = word.c_str() + 6;
  std::from_chars(text, word.c_str() + word.size(), n);
  return n;
}

bool is_track_word(const std::string& word) { return word.rfind("track:", 0) == 0; }

std::string environment(const char* name) {
  const char* v = std::getenv(name);
  // An unset variable becomes empty text, which the disc searches treat as not given.
  return v ? v : "";
}

// Play's disc: the search that explains itself when it finds nothing. False after printing that.
bool find_play_disc(const std::string& disc_option, const PlaySettings& play, std::string& path) {
  std::error_code failed;
  // If the current folder cannot be read this stays empty, and the search then tries its relative
  // path as it is.
  const std::filesystem::path current = std::filesystem::current_path(failed);
  const DiscSearch search = find_disc_image({disc_option, environment("KELVARN_DISC"), play.settings.disc,
                                             std::filesystem::path(play.path).parent_path(),
                                             files::executable_folder(), current});
  if (!search.found) {
    std::fprintf(stderr, "play: %s", no_disc_text(search, play.path).c_str());
    return false;
  }
  path = search.path.string();
  std::printf("play: disc %s (%s)\n", path.c_str(), search.source.c_str());
  // Flushed now so that the line shows before play starts, even when standard output is buffered.
  std::fflush(stdout);
  return true;
}

// The commands that need the disc image opened and, except for a track hash, mounted.
int run_disc_command(const std::vector<std::string>& words, const std::string& disc_option,
                     std::vector<std::string> launch) {
  // Filled only for play, and tested again below to tell play from the other commands.
  std::optional<PlaySettings> play_settings;
  std::string path;
  if (words[0] == "play") {
    play_settings = load_play_settings(words);
    // An image that is not found gives 2; one that is found but does not open gives 1 below.
    if (!find_play_disc(disc_option, *play_settings, path)) return 2;
  } else {
    path = command_disc_path(disc_option, environment("KELVARN_DISC"), files::executable_folder());
  }
  std::string error;
  std::unique_ptr<cd::ChdDisc> disc = cd::open_chd(path, error);
  if (!disc) return report_error(error);
  const std::string& command = words[0];
  // Handled before mounting, so a track can be hashed even if the disc has no readable ISO 9660
  // volume.
  if (command == "sha1" && words.size() == 2 && is_track_word(words[1]))
    return sha1_track(*disc, track_number(words[1]), stdout);
  std::optional<cd::Iso9660> volume = cd::open_iso9660(*disc, error);
  if (!volume) return report_error(error);
  if (play_settings) return play(*disc, *volume, words, std::move(*play_settings), std::move(launch));
  if (command == "run") return run_command(*disc, *volume, words);
  if (command == "snd-song") return sound::snd_song(*volume, words);
  if (command == "search") return search_command(*disc, *volume, {words.begin() + 1, words.end()}, kDefaultSaveram);
  if (command == "info" && words.size() == 1) return info_command(path, *disc, *volume, stdout);
  if (command == "ls" && words.size() == 1) return ls_command(*volume, stdout);
  if (command == "sha1" && words.size() == 2) return sha1_file_command(*volume, words[1], stdout);
  if (command == "extract" && words.size() == 3) return extract_command(*volume, words[1], words[2], stdout);
  // Reached by an unknown command word and by a known one with the wrong number of words.
  return usage();
}

}  // namespace

int report_error(const std::string& message) {
  std::fprintf(stderr, "kelvarn: %s\n", message.c_str());
  return 1;
}

int usage() {
  std::fputs(kUsageText, stderr);
  return 2;
}

std::string take_disc_option(std::vector<std::string>& words) {
  // The bound leaves a final "--disc" without a path among the words. Only the first pair is
  // taken: "--disc a.chd ls" leaves "ls".
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i] != "--disc") continue;
    // Copied before the erase, which destroys the word it comes from.
    std::string path = words[i + 1];
    words.erase(words.begin() + std::ptrdiff_t(i), words.begin() + std::ptrdiff_t(i + 2));
    return path;
  }
  return {};
}

int run_command_line(std::vector<std::string> words) {
  // Taken while the words are still as typed, before the option is removed and the default command
  // added.
  std::vector<std::string> launch = launch_args(words);
  const std::string disc_option = take_disc_option(words);
  // Tested after the option is gone, so a command line of nothing but a disc option still means
  // play.
  if (words.empty()) words.push_back("play");
  const std::string& command = words[0];
  if (command == "help" || command == "--help") return usage();
  if (command == "default-settings" && words.size() == 2) return default_settings_command(words);
  if (command == "compose") return compose_command(words);
  if (command == "kex1") return kex1_command(words);
  const int code = run_disc_command(words, disc_option, std::move(launch));
  std::fflush(stdout);
  return code;
}

}  // namespace kelvarn::app
