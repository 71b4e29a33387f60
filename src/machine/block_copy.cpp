#include "machine/block_copy.h"

#include <algorithm>
#include <cstring>

namespace kelvarn::orv {

bool copy_changed_blocks(uint8_t* to, const uint8_t* from, size_t n) {
  bool changed = false;
  for (size_t at = 0; at < n; at += kCopyBlockBytes) {
    const size_t length = std::min(kCopyBlockBytes, n - at);
    if (std::memcmp(to + at, from + at, length) == 0) continue;
    std::memcpy(to + at, from + at, length);
    changed = true;
  }
  return changed;
}

bool copy_changed(std::vector<uint8_t>& to, const std::vector<uint8_t>& from) {
  if (to.size() == from.size()) return copy_changed_blocks(to.data(), from.data(), from.size());
  to = from;
  return true;
}

}  // namespace kelvarn::orv
