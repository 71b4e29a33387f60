#pragma once
// The free runs of the shader-visible descriptor heap, handed out first fit and merged when given back.
#include <cstdint>
#include <mutex>
#include <vector>

namespace tovrel::rhi {

class HeapRanges {
 public:
  struct Range {
    uint32_t start;
    uint32_t count;
    bool operator==(const Range&) const = default;
  };

  explicit HeapRanges(uint32_t capacity);

  // The first index of a run of n entries; fails when n is 0 or no free range is big enough.
  uint32_t take(uint32_t n);
  void give(uint32_t start, uint32_t n);
  std::vector<Range> ranges();

 private:
  std::mutex lock_;
  std::vector<Range> free_;
};

}  // namespace tovrel::rhi
