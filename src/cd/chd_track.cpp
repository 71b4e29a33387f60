/*
 * Splits a track entry into KEY:VALUE words and copies the known keys into a ChdTrack. The words
 * are gathered in a map first, so their order does not matter. The map holds views into the
 * caller's text, which must stay alive during the call.
 */
#include "cd/chd_track.h"

#include <charconv>
#include <limits>
#include <map>

namespace kelvarn::cd {
namespace {

// Unlike std::isspace, this does not depend on the locale and accepts negative char values.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// An absent key reads as 0; anything but plain decimal digits within `limit` fails.
bool parse_number(const std::map<std::string_view, std::string_view>& fields, std::string_view key, uint32_t limit,
                  uint32_t& out, std::string& error) {
  auto it = fields.find(key);
  out = 0;
  if (it == fields.end()) return true;
  std::string_view v = it->second;
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
  // Conversion stops at the first non-digit, so "12x" fails because end falls short. The 64-bit
  // value lets 4294967296 convert and then fail the limit. A key with an empty value fails too.
  if (v.empty() || v[0] == '+' || v[0] == '-' || ec != std::errc() || end != v.data() + v.size() || value > limit) {
    error = "track metadata has a bad " + std::string(key) + " value \"" + std::string(v) + "\"";
    return false;
  }
  out = uint32_t(value);
  return true;
}

}  // namespace

bool parse_track_metadata(std::string_view text, ChdTrack& track, std::string& error) {
  std::map<std::string_view, std::string_view> fields;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && is_space(text[at])) ++at;
    size_t end = at;
    while (end < text.size() && !is_space(text[end])) ++end;
    std::string_view word = text.substr(at, end - at);
    // Only the first colon splits, so a value may contain more.
    if (size_t colon = word.find(':'); colon != std::string_view::npos)
      fields[word.substr(0, colon)] = word.substr(colon + 1);
    at = end;
  }
  uint32_t number = 0;
  // A bad PREGAP is found after frames has been written, so the track is usable only when the
  // result is true.
  if (!parse_number(fields, "TRACK", uint32_t(std::numeric_limits<int32_t>::max()), number, error) ||
      !parse_number(fields, "FRAMES", std::numeric_limits<uint32_t>::max(), track.frames, error) ||
      !parse_number(fields, "PREGAP", std::numeric_limits<uint32_t>::max(), track.pregap, error))
    return false;
  track.number = int32_t(number);
  auto text_of = [&](std::string_view key) {
    auto it = fields.find(key);
    return it == fields.end() ? std::string() : std::string(it->second);
  };
  track.type = text_of("TYPE");
  track.pgtype = text_of("PGTYPE");
  return true;
}

}  // namespace kelvarn::cd
