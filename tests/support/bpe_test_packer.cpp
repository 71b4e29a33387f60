/*
 * Packs bytes by repeatedly giving the most frequent pair of neighbours an unused byte value.
 * pack_byte_pairs cuts the input into blocks; compress fills a new Table for each, put_table
 * writes that table out, and the packed bytes follow with their count. expected_words is separate
 * and builds the output to compare a decoder with.
 */
#include "support/bpe_test_packer.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

namespace kelvarn::game::testing {
namespace {

struct Table {
  std::array<uint8_t, 256> left{};
  std::array<uint8_t, 256> right{};
  std::array<bool, 256> used{};
  Table() {
    for (int c = 0; c < 256; ++c) left[c] = uint8_t(c);
  }
  bool is_pair(int c) const { return left[c] != c; }
};

// Replaces the most frequent pair by a free code until no pair repeats or no code is free.
std::vector<uint8_t> compress(std::vector<uint8_t> bytes, Table& t) {
  for (uint8_t b : bytes) t.used[b] = true;
  for (;;) {
    std::map<std::pair<uint8_t, uint8_t>, int> counts;
    for (size_t i = 0; i + 1 < bytes.size(); ++i) ++counts[{bytes[i], bytes[i + 1]}];
    // The map is ordered and max_element returns the first maximum, so ties go to the lowest pair
    // and the packing is repeatable.
    auto best = std::max_element(counts.begin(), counts.end(),
                                 [](auto& a, auto& b) { return a.second < b.second; });
    auto free_code = std::find(t.used.begin(), t.used.end(), false);
    if (best == counts.end() || best->second < 2 || free_code == t.used.end()) return bytes;
    int code = int(free_code - t.used.begin());
    // Codes are never released, even when a byte value disappears from the data, so the loop ends
    // after at most 256 rounds.
    t.used[code] = true;
    t.left[code] = best->first.first;
    t.right[code] = best->first.second;
    std::vector<uint8_t> out;
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (i + 1 < bytes.size() && bytes[i] == t.left[code] && bytes[i + 1] == t.right[code]) {
        out.push_back(uint8_t(code));
        ++i;
      } else {
        out.push_back(bytes[i]);
      }
    }
    bytes = std::move(out);
  }
}

void put_entry(std::vector<uint8_t>& out, const Table& t, int c) {
  out.push_back(t.left[c]);
  if (t.is_pair(c)) out.push_back(t.right[c]);
}

// Runs of literal codes are skipped with a count byte >= 0x80; runs of pairs are listed with k < 0x80.
void put_table(std::vector<uint8_t>& out, const Table& t) {
  int c = 0;
  while (c < 256) {
    if (!t.is_pair(c)) {
      int run = 0;
      while (c + run < 256 && run < 128 && !t.is_pair(c + run)) ++run;
      // A run of 1 to 128 becomes 128 to 255. With no pairs at all the table is 255, 128, 254: 128
      // literals skipped, code 128 written as its own entry, then the last 127 skipped.
      out.push_back(uint8_t(run + 127));
      c += run;
      if (c < 256) put_entry(out, t, c++);
    } else {
      int run = 0;
      while (c + run < 256 && run < 128 && t.is_pair(c + run)) ++run;
      out.push_back(uint8_t(run - 1));
      for (int i = 0; i < run; ++i) put_entry(out, t, c++);
    }
  }
}

}  // namespace

std::vector<uint8_t> pack_byte_pairs(std::span<const uint8_t> data, size_t block_bytes) {
  std::vector<uint8_t> blocks;
  // block_bytes must be at least 1, or the loop never advances, and small enough for the packed
  // size to fit the 16-bit count.
  for (size_t at = 0; at < data.size(); at += block_bytes) {
    size_t n = std::min(block_bytes, data.size() - at);
    Table t;
    std::vector<uint8_t> packed = compress({data.begin() + at, data.begin() + at + n}, t);
    put_table(blocks, t);
    blocks.push_back(uint8_t(packed.size() >> 8));
    blocks.push_back(uint8_t(packed.size()));
    blocks.insert(blocks.end(), packed.begin(), packed.end());
  }
  uint32_t length = uint32_t(blocks.size());
  std::vector<uint8_t> out = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
  out.insert(out.end(), blocks.begin(), blocks.end());
  return out;
}

std::vector<uint8_t> expected_words(std::span<const uint8_t> data, uint16_t parameter) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < data.size(); i += 2) {
    uint32_t word = uint32_t(data[i]) << 8 | (i + 1 < data.size() ? data[i + 1] : 0);
    // A carry out of bit 15 is dropped below: 0xFFFF plus 1 gives 0x0000.
    word += parameter;
    out.push_back(uint8_t(word >> 8));
    out.push_back(uint8_t(word));
  }
  return out;
}

}  // namespace kelvarn::game::testing
