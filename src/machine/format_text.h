#pragma once
// printf-style formatting into a std::string, for the fatal-error and log texts, and text from a
// user's file made safe to echo in a message.
#include <string>
#include <string_view>

namespace kelvarn::orv {

[[gnu::format(printf, 1, 2)]] std::string format_text(const char* format, ...);

// The text with every control byte (below 0x20, and 0x7F) written as "\xNN",
// so that a line echoed from a file cannot move the cursor, clear the terminal or fake a line.
std::string printable_text(std::string_view text);

}  // namespace kelvarn::orv
