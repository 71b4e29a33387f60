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

// A field's range and the low bits that all its values share, so that its sort key leaves those
// out too: (value - min) >> shift() takes bits() bits, and (packed << shift()) + min gives the
// value back.
struct SteppedField {
  FieldRange range;
  uint64_t first = 0, differ = 0;  // the first value noted; the bits any value differs from it in
  bool noted = false;

  void note(uint64_t value) {
    if (!noted) first = value;
    noted = true;
    differ |= value ^ first;
    range.note(value);
  }
  uint32_t shift() const { return differ == 0 ? 0 : uint32_t(std::countr_zero(differ)); }
  uint32_t bits() const { return noted ? uint32_t(std::bit_width((range.max - range.min) >> shift())) : 0; }
  uint64_t pack(uint64_t value) const { return (value - range.min) >> shift(); }
  uint64_t unpack(uint64_t packed) const { return (packed << shift()) + range.min; }
};

// Sorts `items` by `key(item)` (a 64-bit value), records of equal keys keeping their order; only
// the bits that the keys' range needs are sorted on. `spare` is working storage (its contents are
// lost), kept by the caller so that nothing is allocated once both have grown.
template <typename Item, typename Key>
void stable_key_sort(std::vector<Item>& items, std::vector<Item>& spare, Key key) {
  // As few passes as digits of up to 11 bits allow, the bits shared out evenly between them: 22
  // bits take two passes of 11 rather than three of 10 or fewer.
  constexpr uint32_t kMostDigitBits = 11, kMostBuckets = 1u << kMostDigitBits;
  constexpr uint32_t kMostDigits = (64 + kMostDigitBits - 1) / kMostDigitBits;
  const size_t n = items.size();
  if (n < 2) return;
  FieldRange range;
  for (const Item& item : items) range.note(key(item));
  const uint32_t digits = (range.bits() + kMostDigitBits - 1) / kMostDigitBits;
  if (digits == 0) return;
  const uint32_t digit_bits = (range.bits() + digits - 1) / digits;
  const uint32_t buckets = 1u << digit_bits;
  const auto digit = [&](const Item& item, uint32_t d) {
    return (key(item) - range.min) >> (d * digit_bits) & (buckets - 1);
  };
  std::array<std::array<uint32_t, kMostBuckets>, kMostDigits> counts;
  for (uint32_t d = 0; d < digits; ++d) std::fill_n(counts[d].begin(), buckets, 0u);
  for (const Item& item : items) {
    for (uint32_t d = 0; d < digits; ++d) ++counts[d][digit(item, d)];
  }
  spare.resize(n);
  for (uint32_t d = 0; d < digits; ++d) {
    std::array<uint32_t, kMostBuckets>& count = counts[d];
    // A digit every record shares moves nothing.
    if (count[digit(items[0], d)] == n) continue;
    uint32_t start = 0;
    for (uint32_t b = 0; b < buckets; ++b) {
      const uint32_t here = count[b];
      count[b] = start;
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
