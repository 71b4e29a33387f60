#pragma once
// Layouts: when two are the same, when one is valid, and the cache of what each distinct layout is made into.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "rhi/rhi_types.h"

namespace tovrel::rhi {

// Same `graphics`, same `count` and the first `count` entries equal byte for byte; the name does not count.
bool sameLayout(const Layout& a, const Layout& b);

// At most 16 entries of kind 0 to 4 and visibility 0 to 2, registers below 32 used once per class (b; t for
// read-only buffers and textures; u for storage buffers and storage textures), and at most 64 slots: 2 for the heap,
// each constants entry's count, 2 per buffer entry, 1 per texture entry (a table of one). Else "layout '%s' is not
// valid (...)".
void validateLayout(const Layout& layout);

// What each distinct layout was made into, kept for the device's life; a layout that fails is not kept.
template <typename Made>
class LayoutCache {
 public:
  Made& get(const Layout& layout, const std::function<std::unique_ptr<Made>(const Layout&)>& make) {
    std::lock_guard guard(lock_);
    for (auto& [kept, made] : entries_)
      if (sameLayout(kept, layout)) return *made;
    validateLayout(layout);
    entries_.emplace_back(layout, make(layout));
    return *entries_.back().second;
  }
  size_t size() {
    std::lock_guard guard(lock_);
    return entries_.size();
  }

 private:
  std::mutex lock_;
  std::vector<std::pair<Layout, std::unique_ptr<Made>>> entries_;
};

}  // namespace tovrel::rhi
