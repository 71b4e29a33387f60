/*
 * Turns setting texts into numbers and back. A word setting is looked up in a WordList, and the
 * position found is the stored number; the other direction indexes the same list. A number setting
 * goes through read_integer or read_real, then a range check, and the output is assigned last, so
 * a refused text leaves the caller's value as it was. The functions share nothing but the constant
 * tables, so they can be called in any order.
 */
#include "app/settings_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace kelvarn::app {
namespace {

// Position is meaning in these arrays: "race" is 0, "fixed" 1, "stretch" 2. Reordering or
// inserting a word renumbers the ones after it and can shift the fallbacks given further down.
constexpr const char* kHud[] = {"race", "fixed", "stretch"};
constexpr const char* kRenderer[] = {"orvane", "modern"};
constexpr const char* kDrawDistance[] = {"game", "full"};
constexpr const char* kDepth[] = {"auto", "rov", "fallback"};
constexpr const char* kTextureFilter[] = {"nearest", "bilinear", "anisotropic"};
constexpr const char* kGeometry[] = {"game", "float"};
constexpr const char* kDisplay[] = {"sharp", "crt"};
constexpr const char* kCrtMask[] = {"none", "aperture", "slot", "shadow"};

// The widest picture shape taken, either way round: anything beyond is a typing slip, not a display.
constexpr double kMaxAspect = 8.0;

// The range from '\t' to '\r' holds tab, newline, vertical tab, form feed and carriage return,
// which with the space is the C locale's isspace set, whatever locale is active.
bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::size_t skip_spaces(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_c_space(text[i])) ++i;
  return i;
}

// Reads blanks, an optional sign and digits from the front of the text; returns how many characters
// that took, 0 when there are no digits (the value is then 0). Values beyond 32 bits saturate just
// outside the int32 range, so they fail every range check instead of wrapping.
std::size_t read_integer(std::string_view text, int64_t& value) {
  // This is 2147483649. Adding 2 rather than 1 matters for negatives: -2147483649 lies just below
  // the int32 minimum, while -2147483648 would still pass as a real value.
  constexpr int64_t kBeyond = int64_t(std::numeric_limits<int32_t>::max()) + 2;
  std::size_t i = skip_spaces(text);
  bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  std::size_t first_digit = i;
  int64_t magnitude = 0;
  // Clamping after every digit keeps the product small enough for int64 however long the text is;
  // once kBeyond is reached, further digits leave it there.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    magnitude = std::min(magnitude * 10 + (text[i] - '0'), kBeyond);
  // A lone sign or only blanks count as nothing read, even though characters were skipped.
  if (i == first_digit) {
    value = 0;
    return 0;
  }
  value = negative ? -magnitude : magnitude;
  return i;
}

bool in_range(int64_t value, int32_t low, int32_t high, int32_t& out) {
  // The comparison is made in 64 bits, before narrowing, so the cast below cannot change the
  // value.
  if (value < low || value > high) return false;
  out = int32_t(value);
  return true;
}

// The whole text as a decimal real number in the C locale, after optional leading blanks.
bool read_real(std::string_view text, double& out) {
  std::size_t i = skip_spaces(text);
  const char* end = text.data() + text.size();
  // from_chars skips no blanks and takes no plus sign, so "+4" fails here. It does accept "inf"
  // and "nan", which callers must refuse themselves. Comparing stop with end refuses trailing
  // characters.
  auto [stop, ec] = std::from_chars(text.data() + i, end, out, std::chars_format::general);
  return ec == std::errc() && stop == end;
}

}  // namespace

// The second member is a position in the array and must lie inside it, because word_text uses it
// without a check.
const WordList kHudWords{kHud, 0};
const WordList kRendererWords{kRenderer, 1};
const WordList kDrawDistanceWords{kDrawDistance, 1};
const WordList kDepthWords{kDepth, 0};
const WordList kTextureFilterWords{kTextureFilter, 0};
const WordList kGeometryWords{kGeometry, 0};
const WordList kDisplayWords{kDisplay, 0};
const WordList kCrtMaskWords{kCrtMask, 1};

bool parse_word(const WordList& list, std::string_view text, int32_t& out) {
  for (std::size_t i = 0; i < list.words.size(); ++i) {
    if (text == list.words[i]) {
      out = int32_t(i);
      return true;
    }
  }
  return false;
}

std::string word_text(const WordList& list, int32_t value) {
  // With kCrtMaskWords, 2 gives "slot", while 9 or -1 falls back to position 1, "aperture".
  bool listed = value >= 0 && std::size_t(value) < list.words.size();
  return list.words[std::size_t(listed ? value : list.fallback)];
}

bool parse_bool(std::string_view text, bool& out) {
  if (text == "true" || text == "1" || text == "yes" || text == "on") {
    out = true;
    return true;
  }
  if (text == "false" || text == "0" || text == "no" || text == "off") {
    out = false;
    return true;
  }
  return false;
}

bool parse_tick(std::string_view text, int32_t& out) {
  if (text != "30" && text != "60") return false;
  out = text == "30" ? 30 : 60;
  return true;
}

bool parse_aspect(std::string_view text, double& out) {
  if (text == "fill") {
    // Zero cannot clash with a real ratio, since the smallest one accepted below is 0.125.
    out = 0;
    return true;
  }
  // Splits at the first colon; in "16:9:1" the height part is "9:1", which read_real refuses
  // because it stops before the end.
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  double width, height;
  if (!read_real(text.substr(0, colon), width) || !read_real(text.substr(colon + 1), height)) return false;
  if (!std::isfinite(width) || !std::isfinite(height) || !(width > 0) || !(height > 0)) return false;
  double ratio = width / height;
  // Finite inputs can still divide to infinity or zero, and this test refuses both. The limits 8
  // and 0.125 are exact in binary, so "8:1" and "1:8" are accepted.
  if (!(ratio >= 1 / kMaxAspect && ratio <= kMaxAspect)) return false;
  out = ratio;
  return true;
}

bool parse_resolution(std::string_view text, int32_t& out) {
  if (text == "original" || text == "window") {
    out = text == "original" ? 0 : -1;
    return true;
  }
  // The length test comes first so that both characters can be indexed; it also refuses "10x".
  if (text.size() != 2 || text[0] < '1' || text[0] > '8' || text[1] != 'x') return false;
  out = text[0] - '0';
  return true;
}

bool parse_crt_resolution(std::string_view text, int32_t& out) {
  if (text != "1x" && text != "2x") return false;
  out = text[0] - '0';
  return true;
}

bool parse_hud(std::string_view text, int32_t& out) { return parse_word(kHudWords, text, out); }
bool parse_renderer(std::string_view text, int32_t& out) { return parse_word(kRendererWords, text, out); }
bool parse_draw_distance(std::string_view text, int32_t& out) { return parse_word(kDrawDistanceWords, text, out); }
bool parse_depth(std::string_view text, int32_t& out) { return parse_word(kDepthWords, text, out); }
bool parse_texture_filter(std::string_view text, int32_t& out) { return parse_word(kTextureFilterWords, text, out); }
bool parse_geometry(std::string_view text, int32_t& out) { return parse_word(kGeometryWords, text, out); }
bool parse_display(std::string_view text, int32_t& out) { return parse_word(kDisplayWords, text, out); }
bool parse_crt_mask(std::string_view text, int32_t& out) { return parse_word(kCrtMaskWords, text, out); }

bool parse_int_in(std::string_view text, int32_t low, int32_t high, int32_t& out) {
  int64_t value;
  std::size_t used = read_integer(text, value);
  // The zero test is needed for empty text, where the count used equals the size. " 42" is
  // accepted, "42 " is not.
  return used != 0 && used == text.size() && in_range(value, low, high, out);
}

bool parse_leading_int_in(std::string_view text, int32_t low, int32_t high, int32_t& out) {
  int64_t value;
  // The count is ignored on purpose: "75%" gives 75, and "abc" gives 0, which then passes or fails
  // by the range alone.
  read_integer(text, value);
  return in_range(value, low, high, out);
}

bool parse_scale(std::string_view text, int32_t& out) { return parse_int_in(text, 1, 8, out); }
bool parse_anisotropy(std::string_view text, int32_t& out) { return parse_int_in(text, 2, 16, out); }
bool parse_crt_strength(std::string_view text, int32_t& out) { return parse_int_in(text, 0, 100, out); }
bool parse_beam_brightness(std::string_view text, int32_t& out) { return parse_int_in(text, 25, 100, out); }

std::string resolution_text(int32_t value) {
  if (value == -1) return "window";
  if (value >= 1 && value <= 8) return std::string(1, char('0' + value)) + "x";
  return "original";
}

std::string aspect_text(double value) {
  // Written as a negation so that NaN also becomes "fill".
  if (!(value > 0)) return "fill";
  static constexpr int kCommon[][2] = {{4, 3}, {16, 9}, {16, 10}, {21, 9}, {32, 9}, {5, 4}, {3, 2}};
  // The tolerance absorbs rounding: 1.7777 is within 0.0001 of 16/9 and is written "16:9". The
  // listed ratios lie further apart than that, so at most one matches.
  for (const auto& [w, h] : kCommon)
    if (std::fabs(double(w) / h - value) < 0.0001) return std::to_string(w) + ":" + std::to_string(h);
  char digits[32];
  // Six significant digits fit the buffer easily and use a point in every locale: 2.35 becomes
  // "2.35:1", a form parse_aspect reads back.
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
  return std::string(digits, end) + ":1";
}

}  // namespace kelvarn::app
