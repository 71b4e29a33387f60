#pragma once
// The arguments of the snd-song command.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvarn::sound {

inline constexpr char kSndSongUsage[] =
    "usage: kelvarn snd-song <SET.DAT> <map> <bank> <song> <seconds> <out.wav> [--driver F] [--race] [--dry] "
    "[--mixer BANK,NO]\n";

struct SndSongOptions {
  std::string set_file;
  std::string map_text, bank_text, song_text;  // as typed, for the report line
  uint8_t map = 0, bank = 0, song = 0;
  double seconds = 0;
  std::string out_path;
  std::string driver_file;  // empty: the default of the mode
  bool race = false;
  bool dry = false;
  uint8_t mixer_bank = 0, mixer_entry = 0;
};

// Reads the words after the command word. Map, bank, song and the mixer pair are decimal 0 to 255
// (they go to the driver as bytes); seconds is a decimal number from 0 to 24,000 (the WAV's 32-bit
// size holds a little more). Anything else: nullopt, a usage error.
std::optional<SndSongOptions> parse_snd_song_options(const std::vector<std::string>& words);

}  // namespace kelvarn::sound
