#pragma once
// kelvarn default-settings PATH: writes a fresh settings file holding every key's default.
#include <string>
#include <vector>

namespace kelvarn::app {

// args: the command word and the path. 0 when written, 1 with "kelvarn: <reason>" on standard
// error when not, 2 with the usage text for another number of arguments.
int default_settings_command(const std::vector<std::string>& args);

}  // namespace kelvarn::app
