#pragma once
// A stable sort of records by the low bits of their 64-bit `key`, a least significant digit first
// radix sort: the per-field polygon builds sort thousands of small records every field, where a
// comparison sort spends most of its time on mispredicted branches.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

namespace kelvarn::gfx {

// The range of one field of a set of records, so that the field takes only the bits its range
// needs in their sort key.
struct FieldRange {
  uint64_t min = std::numeric_limits<uint64_t>::max(), max = 0;

  void note(uint64_t value) {
    min = std::min(min, value);
    max = std::max(max, value);
  }
  uint32_t bits() const { return max < min ? 0 : uint32_t(std::bit_width(max - min)); }
};

// Sorts `items` by `key(item)` (a 64-bit value), records of equal keys keeping their order; only
// the bits that the keys' range needs are sorted on. `spare` is working storage (its contents are
// lost), kept by the caller so that nothing is allocated once both have grown.
template <typename Item, typename Key>
void stable_key_sort(std::vector<Item>& items, std::vector<Item>& spare, Key key) {
  constexpr uint32_t kDigitBits = 10, kBuckets = 1u << kDigitBits;
  constexpr uint32_t kMostDigits = (64 + kDigitBits - 1) / kDigitBits;
  const size_t n = items.size();
  if (n < 2) return;
  FieldRange range;
  for (const Item& item : items) range.note(key(item));
  const uint32_t digits = (range.bits() + kDigitBits - 1) / kDigitBits;
  const auto digit = [&](const Item& item, uint32_t d) {
    return (key(item) - range.min) >> (d * kDigitBits) & (kBuckets - 1);
  };
  std::array<std::array<uint32_t, kBuckets>, kMostDigits> counts;
  for (uint32_t d = 0; d < digits; ++d) counts[d].fill(0);
  for (const Item& item : items) {
    for (uint32_t d = 0; d < digits; ++d) ++counts[d][digit(item, d)];
  }
  spare.resize(n);
  for (uint32_t d = 0; d < digits; ++d) {
    std::array<uint32_t, kBuckets>& count = counts[d];
    // A digit every record shares moves nothing.
    if (count[digit(items[0], d)] == n) continue;
    uint32_t start = 0;
    for (uint32_t& c : count) {
      const uint32_t here = c;
      c = start;
      start += here;
    }
    for (const Item& item : items) spare[count[digit(item, d)]++] = item;
    items.swap(spare);
  }
}

// The same by the records' `key` member.
template <typename Item>
void stable_key_sort(std::vector<Item>& items, std::vector<Item>& spare) {
  stable_key_sort(items, spare, [](const Item& item) { return item.key; });
}

// Puts each run of records of equal `key` in the order of `less`; a run already in that order (as
// records made in that order are) is only looked over.
template <typename Item, typename Less>
void order_ties(std::vector<Item>& items, Less less) {
  for (auto begin = items.begin(); begin != items.end();) {
    auto end = begin + 1;
    bool ordered = true;
    for (; end != items.end() && end->key == begin->key; ++end) ordered = ordered && !less(*end, *(end - 1));
    if (!ordered) std::sort(begin, end, less);
    begin = end;
  }
}

}  // namespace kelvarn::gfx
