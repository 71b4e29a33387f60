#pragma once
// The settings file kelvarn.ini: where it is, reading it into a Settings record with a warning for
// every line or value it cannot use, and producing its text so that the user's lines survive.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.h"

namespace kelvarn::app {

// The three comment lines that open a fresh settings file.
extern const char kSettingsHeader[];

// kelvarn.ini in the executable's folder.
std::string settings_path();

// The largest settings file read; a hand-edited kelvarn.ini is a few kilobytes.
constexpr std::size_t kSettingsFileLimit = std::size_t(1) << 20;

// Fills the record from the file; every key it lacks or cannot use keeps its default, and each bad
// line or value adds one warning. A missing file is created with the defaults. False, with the
// record at its defaults, when the file cannot be read (or is not a regular file, or is over
// kSettingsFileLimit) or the missing one cannot be written.
bool load_settings(const std::string& path, Settings& settings, std::vector<std::string>& warnings,
                   std::string& error);

// The base text (or, when it is empty, the header) with every key set to the record's value.
std::string write_default_settings(const Settings& settings, std::string_view base);

// The base text with only the listed keys set to the record's values; every other line kept.
std::string rewrite_settings(const Settings& settings, std::string_view base, const std::vector<std::string>& keys);

}  // namespace kelvarn::app
