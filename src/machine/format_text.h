#pragma once
// printf-style formatting into a std::string, for the fatal-error and log texts.
#include <string>

namespace kelvarn::orv {

[[gnu::format(printf, 1, 2)]] std::string format_text(const char* format, ...);

}  // namespace kelvarn::orv
