/*
 * Reads tuning text one comma-separated item at a time and stores each value through a table from
 * key names to member pointers, so one loop body serves every setting. Keys the text leaves out
 * keep the caller's values.
 */
#include "app/autodrive_tuning.h"

#include <cstdlib>
#include <utility>

namespace kelvarn::app {

namespace {

constexpr std::pair<std::string_view, double AutoDriveTuning::*> kKeys[] = {
    {"ahead", &AutoDriveTuning::ahead}, {"aheadv", &AutoDriveTuning::aheadv},
    {"kp", &AutoDriveTuning::kp},       {"kd", &AutoDriveTuning::kd},
    {"dead", &AutoDriveTuning::dead},   {"lift", &AutoDriveTuning::lift},
    {"curve", &AutoDriveTuning::curve}, {"turn", &AutoDriveTuning::turn},
    {"vmax", &AutoDriveTuning::vmax},   {"offset", &AutoDriveTuning::offset},
    {"hairpin", &AutoDriveTuning::hairpin}, {"brake", &AutoDriveTuning::brake},
};

}  // namespace

bool parse_autodrive_tuning(std::string_view text, AutoDriveTuning& tuning, std::string& error) {
  if (text.empty()) return true;
  for (;;) {
    const size_t comma = text.find(',');
    // Without a comma, find gives npos and substr takes all the remaining text.
    const std::string_view item = text.substr(0, comma);
    const size_t equals = item.find('=');
    if (item.empty() || equals == std::string_view::npos) {
      error = "autodrive tuning: bad item " + std::string(item);
      return false;
    }
    const std::string_view key = item.substr(0, equals);
    double AutoDriveTuning::*member = nullptr;
    for (const auto& [name, field] : kKeys)
      if (name == key) member = field;
    if (!member) {
      error = "autodrive tuning: unknown key " + std::string(key);
      return false;
    }
    // strtod needs a terminated string, which a view doesn't promise, hence the copy.
    tuning.*member = std::strtod(std::string(item.substr(equals + 1)).c_str(), nullptr);
    if (comma == std::string_view::npos) return true;
    // After a trailing comma the text is empty, so "kp=1," sets kp and then fails as a bad item.
    text = text.substr(comma + 1);
  }
}

}  // namespace kelvarn::app
