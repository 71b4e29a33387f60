#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvarn::app {

// Number forms of the run options. Each reads the whole text and gives nothing when the text is
// not a number of that form or does not fit.

// Decimal digits: "0" to "18446744073709551615".
std::optional<uint64_t> parse_decimal(std::string_view text);
// Decimal digits with an optional sign.
std::optional<int64_t> parse_signed(std::string_view text);
// Hexadecimal digits with an optional "0x", at most 32 bits: a guest address.
std::optional<uint32_t> parse_hex32(std::string_view text);
// "0x" and hexadecimal digits, a leading 0 and octal digits, else decimal; at most 32 bits.
std::optional<uint32_t> parse_c_number(std::string_view text);

}  // namespace kelvarn::app
