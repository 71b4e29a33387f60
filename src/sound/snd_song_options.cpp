/*
 * Sorts the words into options, taken wherever they stand, and positional words, which are counted
 * and converted once all have been read. The number readers check the whole text rather than a
 * prefix of it, and a failure at any stage returns nullopt, without partial options.
 */
#include "sound/snd_song_options.h"

#include <charconv>
#include <cstdlib>

namespace kelvarn::sound {

namespace {

constexpr double kMaxSeconds = 24000;

std::optional<uint8_t> byte_number(std::string_view text) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  // An unsigned from_chars takes no sign and no leading space, and the test of ptr refuses
  // trailing text: 12 and 012 read as 12, but +12, 12x and 256 are refused.
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value > 255) return std::nullopt;
  return uint8_t(value);
}

// Digits with at most one decimal point among them.
std::optional<double> seconds_number(const std::string& text) {
  bool digit = false, point = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  // This lets .5 and 5. through but stops an empty text or a lone point; signs, exponents and
  // words such as inf have already failed in the loop.
  if (!digit) return std::nullopt;
  const double value = std::strtod(text.c_str(), nullptr);
  if (value > kMaxSeconds) return std::nullopt;
  return value;
}

// "B,E": the two numbers; out of range gives a usage error, not a positional argument.
struct MixerPair {
  // True when the text has the form of a pair, even if a number is too large: 1,300 reads, but
  // with entry empty.
  bool reads = false;
  std::optional<uint8_t> bank, entry;
};

MixerPair mixer_pair(const std::string& text) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return {};
  const std::string_view bank(text.data(), comma), entry(text.data() + comma + 1, text.size() - comma - 1);
  auto all_digits = [](std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!all_digits(bank) || !all_digits(entry)) return {};
  return {true, byte_number(bank), byte_number(entry)};
}

}  // namespace

std::optional<SndSongOptions> parse_snd_song_options(const std::vector<std::string>& words) {
  SndSongOptions o;
  std::vector<std::string> positional;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    const bool has_next = i + 1 < words.size();
    // An option that needs a value but is the last word falls through to the positional words.
    if (w == "--driver" && has_next) {
      o.driver_file = words[++i];
    } else if (w == "--race") {
      o.race = true;
    } else if (w == "--dry") {
      o.dry = true;
    } else if (w == "--mixer" && has_next && mixer_pair(words[i + 1]).reads) {
      const MixerPair pair = mixer_pair(words[++i]);
      if (!pair.bank || !pair.entry) return std::nullopt;
      o.mixer_bank = *pair.bank;
      o.mixer_entry = *pair.entry;
    } else if (w == "--mixer" && has_next) {
      continue;  // dropped: the next word is a positional one
    } else {
      positional.push_back(w);
    }
  }
  // An unknown option was counted as a positional word, so beside six proper ones it makes seven
  // and fails here.
  if (positional.size() != 6) return std::nullopt;
  o.set_file = positional[0];
  o.map_text = positional[1];
  o.bank_text = positional[2];
  o.song_text = positional[3];
  o.out_path = positional[5];
  const std::optional<uint8_t> map = byte_number(o.map_text), bank = byte_number(o.bank_text),
                               song = byte_number(o.song_text);
  const std::optional<double> seconds = seconds_number(positional[4]);
  if (!map || !bank || !song || !seconds) return std::nullopt;
  o.map = *map;
  o.bank = *bank;
  o.song = *song;
  o.seconds = *seconds;
  return o;
}

}  // namespace kelvarn::sound
