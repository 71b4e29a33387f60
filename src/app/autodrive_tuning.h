#pragma once
#include <string>
#include <string_view>

#include "app/autodrive.h"

namespace kelvarn::app {

// Applies "key=value,..." over the tuning: each value is a decimal number read from its start
// (0 when it begins with none). An empty item or one without "=" fails with
// "autodrive tuning: bad item ITEM", a key that is not one of the twelve with
// "autodrive tuning: unknown key KEY"; items before the failing one stay applied.
bool parse_autodrive_tuning(std::string_view text, AutoDriveTuning& tuning, std::string& error);

}  // namespace kelvarn::app
