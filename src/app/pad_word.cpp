/*
 * Looks a button name up in a fixed table, case included: "Start" gives 11, the mask 0x0800, while
 * "start" gives -1, which must not be used as a shift count.
 */
#include "app/pad_word.h"

#include <array>
#include <utility>

namespace kelvarn::app {

namespace {

// Bits 0 to 2 have no button.
constexpr std::array<std::pair<std::string_view, int>, 13> kButtons = {{
    {"Right", 15}, {"Left", 14}, {"Down", 13}, {"Up", 12}, {"Start", 11}, {"A", 10}, {"C", 9},
    {"B", 8}, {"R", 7}, {"X", 6}, {"Y", 5}, {"Z", 4}, {"L", 3},
}};

}  // namespace

int button_bit(std::string_view name) {
  for (const auto& [button, bit] : kButtons)
    if (button == name) return bit;
  return -1;
}

}  // namespace kelvarn::app
