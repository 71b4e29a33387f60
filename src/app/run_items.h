#pragma once
#include <string_view>
#include <vector>

namespace kelvarn::app {

// Cuts a list at every separator: an empty item between two separators or at the start counts,
// one separator at the very end adds no item, and an empty text gives no items.
inline std::vector<std::string_view> split_items(std::string_view text, char separator = ',') {
  std::vector<std::string_view> items;
  while (!text.empty()) {
    const size_t at = text.find(separator);
    items.push_back(text.substr(0, at));
    text = at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
  }
  return items;
}

}  // namespace kelvarn::app
