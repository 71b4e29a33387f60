/*
 * Checks a stable sort by integer key, and two helpers that measure how many bits a set of values
 * needs, against results from the standard library or worked out by hand. The sort tests draw
 * records from a generator with a fixed seed, so a failure repeats. Each copies the list, sorts
 * the copy with a standard algorithm and compares the two item by item; the order of making tells
 * apart records whose keys are equal.
 */
#include "gfx/key_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace kelvarn::gfx {
namespace {

struct Record {
  uint64_t key;
  uint32_t made;  // the order of making, which equal keys keep
  uint32_t tie;   // what order_ties orders equal keys by
};

std::vector<Record> records(std::mt19937_64& random, size_t n, uint32_t bits, uint64_t distinct, uint64_t offset = 0) {
  std::vector<Record> out;
  // A shift by 64 is undefined for a 64-bit value, so the full mask is a case of its own.
  const uint64_t mask = bits == 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
  for (size_t i = 0; i < n; ++i) {
    // With `distinct` set, keys are multiples of mask / distinct, which spreads few values over
    // the whole width: 12 bits and 40 values give 0, 102, 204 up to 3978. One value makes every
    // key 0 before the offset.
    const uint64_t key = distinct == 0 ? random() & mask : random() % distinct * (mask / distinct);
    out.push_back({key + offset, uint32_t(i), uint32_t(random() % 4)});
  }
  return out;
}

TEST(StableKeySort, SortsLikeAStableComparisonSort) {
  struct Case {
    const char* what;
    size_t n;
    uint32_t bits;
    uint64_t distinct;  // 0: any key of `bits` bits
    uint64_t offset = 0;
  };
  const Case cases[] = {
      {"nothing", 0, 20, 0},           {"one record", 1, 20, 0},
      {"keys of one digit", 500, 10, 0}, {"keys across digits", 3000, 39, 0},
      {"whole 64-bit keys", 2000, 64, 0}, {"few keys, many ties", 3000, 39, 7},
      {"every key equal", 300, 30, 1},   {"a digit's bits all used", 1024, 20, 0},
      {"a narrow range far from zero", 2000, 14, 0, uint64_t(0xABC) << 50},
      {"one whole digit", 1500, 11, 0},   {"two digits of 11 bits", 3000, 22, 0},
      {"three digits, the bits not a multiple", 3000, 23, 0},
  };
  std::mt19937_64 random(7);
  // Shared by all cases, so the sort also meets a spare list left at another size with old records
  // in it.
  std::vector<Record> spare;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Record> sorted = records(random, c.n, c.bits, c.distinct, c.offset);
    std::vector<Record> expected = sorted;
    std::stable_sort(expected.begin(), expected.end(), [](const Record& a, const Record& b) { return a.key < b.key; });
    stable_key_sort(sorted, spare);
    ASSERT_EQ(sorted.size(), expected.size());
    for (size_t i = 0; i < sorted.size(); ++i) {
      ASSERT_EQ(sorted[i].key, expected[i].key) << i;
      // Equal keys alone would pass an unstable sort; the order of making shows that ties kept
      // their places.
      ASSERT_EQ(sorted[i].made, expected[i].made) << i;
    }
  }
}

TEST(StableKeySort, ByAKeyOfTheRecordsChoice) {
  std::mt19937_64 random(3);
  std::vector<Record> items = records(random, 1500, 40, 0), spare;
  std::vector<Record> expected = items;
  // `tie` takes only four values, so 1500 records form long runs whose order rests on stability
  // alone.
  std::stable_sort(expected.begin(), expected.end(), [](const Record& a, const Record& b) { return a.tie < b.tie; });
  stable_key_sort(items, spare, [](const Record& r) { return uint64_t(r.tie); });
  for (size_t i = 0; i < items.size(); ++i) ASSERT_EQ(items[i].made, expected[i].made) << i;
}

TEST(StableKeySort, OrderTiesSortsOnlyWithinRunsOfEqualKeys) {
  std::mt19937_64 random(11);
  std::vector<Record> items = records(random, 2000, 12, 40), spare;
  stable_key_sort(items, spare);
  // Falling back to `made` leaves no two records equal, so std::sort, which is not stable, has
  // just one possible result.
  const auto by_tie = [](const Record& a, const Record& b) { return a.tie != b.tie ? a.tie < b.tie : a.made < b.made; };
  std::vector<Record> expected = items;
  std::sort(expected.begin(), expected.end(), [&](const Record& a, const Record& b) {
    return a.key != b.key ? a.key < b.key : by_tie(a, b);
  });
  order_ties(items, by_tie);
  for (size_t i = 0; i < items.size(); ++i) {
    ASSERT_EQ(items[i].key, expected[i].key) << i;
    ASSERT_EQ(items[i].made, expected[i].made) << i;
  }
}

TEST(FieldRange, BitsOfTheRange) {
  FieldRange none, one, wide;
  one.note(5);
  for (const uint64_t v : {100u, 355u, 101u}) wide.note(v);
  EXPECT_EQ(none.bits(), 0u);
  EXPECT_EQ(one.bits(), 0u);
  EXPECT_EQ(wide.bits(), 8u);  // 255 above 100
  EXPECT_EQ(wide.min, 100u);
}

// Shift and width follow from distances to the lowest value. The addresses become 512, 516 and
// 540; the distances 4 and 28 share two low zero bits, and 28 >> 2 = 7 takes three bits.
TEST(SteppedField, LeavesOutTheLowBitsAllValuesShare) {
  struct Case {
    const char* what;
    std::vector<uint64_t> values;
    uint32_t shift, bits;
  };
  const Case cases[] = {
      {"command addresses / 8, 32 bytes apart", {0x1000 / 8, 0x1020 / 8, 0x10E0 / 8}, 2, 3},
      {"odd values 8 apart, the lowest not first", {13, 5, 21}, 3, 2},
      {"one value", {77}, 0, 0},
      {"values of no shared low bit", {4, 7, 6}, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SteppedField f;
    for (const uint64_t v : c.values) f.note(v);
    EXPECT_EQ(f.shift(), c.shift);
    EXPECT_EQ(f.bits(), c.bits);
    for (const uint64_t v : c.values) {
      // A single value has a width of 0 bits, so it must pack to 0 and still unpack to itself.
      EXPECT_LT(f.pack(v), uint64_t(1) << c.bits);
      EXPECT_EQ(f.unpack(f.pack(v)), v);
    }
  }
  EXPECT_EQ(SteppedField{}.bits(), 0u);
}

}  // namespace
}  // namespace kelvarn::gfx
