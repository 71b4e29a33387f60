/*
 * Keeps the free runs in a vector sorted by start, each call working under one lock. take cuts
 * from the front of the first run that fits, and give puts a run back in order and joins it to its
 * neighbours. With capacity 10, take(4) returns 0 and leaves {4, 6}; give(0, 4) restores {0, 10}.
 */
#include "rhi/heap_ranges.h"

#include <string>

#include "rhi/rhi_error.h"

namespace tovrel::rhi {

HeapRanges::HeapRanges(uint32_t capacity) : free_{{0, capacity}} {}

uint32_t HeapRanges::take(uint32_t n) {
  std::lock_guard guard(lock_);
  if (n != 0) {
    for (auto it = free_.begin(); it != free_.end(); ++it) {
      if (it->count < n) continue;
      uint32_t start = it->start;
      it->start += n;
      it->count -= n;
      if (it->count == 0) free_.erase(it);
      return start;
    }
  }
  throwRule("descriptor set of " + std::to_string(n) + " entries: the shader-visible descriptor heap has no room");
}

void HeapRanges::give(uint32_t start, uint32_t n) {
  std::lock_guard guard(lock_);
  auto it = free_.begin();
  while (it != free_.end() && it->start < start) ++it;
  // insert may move the vector's storage, so `it` is taken anew from its result.
  it = free_.insert(it, {start, n});
  auto next = it + 1;
  if (next != free_.end() && it->start + it->count == next->start) {
    it->count += next->count;
    // The following run is merged first: erasing it leaves `it` valid for the merge with the
    // previous one.
    free_.erase(next);
  }
  if (it != free_.begin()) {
    auto prev = it - 1;
    if (prev->start + prev->count == it->start) {
      prev->count += it->count;
      free_.erase(it);
    }
  }
}

std::vector<HeapRanges::Range> HeapRanges::ranges() {
  std::lock_guard guard(lock_);
  return free_;
}

}  // namespace tovrel::rhi
