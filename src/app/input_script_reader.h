#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "app/input_script.h"

namespace kelvarn::app {

// The largest script file read: far above a recorded race, far below what would exhaust memory.
constexpr std::size_t kInputScriptLimit = std::size_t(64) << 20;

// Reads a script file into the script, adding to what it already holds. False with a message on
// the first error: "cannot open input script PATH: CAUSE" (also for a file that is not a regular
// file or is over kInputScriptLimit), "PATH:LINE: bad line", "PATH:LINE: unknown button PIECE" or
// "PATH:LINE: period 0".
bool read_input_script(const std::string& path, InputScript& script, std::string& error);

// The same for the text of a script; path only names it in the messages.
bool parse_input_script(std::string_view text, const std::string& path, InputScript& script,
                        std::string& error);

}  // namespace kelvarn::app
