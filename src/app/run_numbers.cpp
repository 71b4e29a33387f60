/*
 * Strict number readers built on std::from_chars, which skips no spaces and takes no plus sign;
 * prefixes and signs are therefore handled before the shared helper.
 */
#include "app/run_numbers.h"

#include <charconv>

namespace kelvarn::app {

namespace {

template <typename T>
std::optional<T> whole(std::string_view text, int base) {
  // Parsing stops at the first foreign character, so "12x" ends short of the end and gives
  // nothing.
  T value{};
  const char* end = text.data() + text.size();
  const auto [at, ec] = std::from_chars(text.data(), end, value, base);
  if (text.empty() || ec != std::errc() || at != end) return std::nullopt;
  return value;
}

}  // namespace

std::optional<uint64_t> parse_decimal(std::string_view text) {
  if (text.starts_with('-')) return std::nullopt;
  return whole<uint64_t>(text, 10);
}

std::optional<int64_t> parse_signed(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    // Without this test "+-5" would be read as -5.
    if (text.starts_with('-')) return std::nullopt;
  }
  return whole<int64_t>(text, 10);
}

std::optional<uint32_t> parse_hex32(std::string_view text) {
  // A bare "0x" leaves an empty text, which the helper refuses.
  if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
  if (text.starts_with('-')) return std::nullopt;
  return whole<uint32_t>(text, 16);
}

std::optional<uint32_t> parse_c_number(std::string_view text) {
  if (text.starts_with('-')) return std::nullopt;
  if (text.starts_with("0x") || text.starts_with("0X")) return parse_hex32(text);
  // "010" gives 8 and "08" gives nothing; a lone "0" falls through to decimal.
  if (text.size() > 1 && text.starts_with('0')) return whole<uint32_t>(text.substr(1), 8);
  return whole<uint32_t>(text, 10);
}

}  // namespace kelvarn::app
