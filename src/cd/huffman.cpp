/*
 * Builds a prefix-code decoder from code lengths read off the bit stream. Either reader fills
 * lengths_ and then calls build(), which assigns the codes and expands them into lookup_; decode()
 * depends on that table and matches nothing before it is filled.
 */
#include "cd/huffman.h"

#include <algorithm>
#include <array>

namespace kelvarn::cd {

HuffmanDecoder::HuffmanDecoder(int symbol_count, int max_bits)
    : max_bits_(max_bits), lengths_(size_t(symbol_count)), lookup_(size_t(1) << max_bits) {}

bool HuffmanDecoder::read_run_coded_lengths(BitReader& in) {
  // The field must be wide enough for max_bits_ itself: a limit of 16 needs 5 bits, 8 to 15 need
  // 4.
  const int field = max_bits_ >= 16 ? 5 : max_bits_ >= 8 ? 4 : 3;
  size_t filled = 0;
  while (filled < lengths_.size()) {
    uint32_t v = in.read(field);
    if (v != 1) {
      lengths_[filled++] = uint8_t(v);
      continue;
    }
    uint32_t w = in.read(field);
    if (w == 1) {
      lengths_[filled++] = 1;
      continue;
    }
    uint32_t repeat = in.read(field) + 3;
    // A run past the table is an error here, whereas read_huffman_coded_lengths cuts it short.
    if (repeat > lengths_.size() - filled) return false;
    for (uint32_t i = 0; i < repeat; ++i) lengths_[filled++] = uint8_t(w);
  }
  return !in.overrun() && build();
}

bool HuffmanDecoder::read_huffman_coded_lengths(BitReader& in) {
  // The small code: 24 symbols of at most 6 bits. Symbol v > 0 means length v - 1, symbol 0 a
  // run of the previous length.
  HuffmanDecoder small(24, 6);
  std::vector<uint8_t>& small_lengths = small.lengths();
  small_lengths[0] = uint8_t(in.read(3));
  const uint32_t start = in.read(3) + 1;
  uint32_t value = 0;
  for (uint32_t index = 1; index < 24; ++index) {
    // Symbols before `start` have no stored length, and a 7 ends the list; both leave length 0,
    // meaning unused.
    if (index < start || value == 7) {
      small_lengths[index] = 0;
    } else {
      value = in.read(3);
      small_lengths[index] = value == 7 ? 0 : uint8_t(value);
    }
  }
  if (in.overrun() || !small.build()) return false;

  size_t filled = 0;
  uint8_t last = 0;
  while (filled < lengths_.size()) {
    int v = small.decode(in);
    if (v < 0 || in.overrun()) return false;
    if (v != 0) {
      last = uint8_t(v - 1);
      lengths_[filled++] = last;
      continue;
    }
    uint32_t repeat = in.read(3) + 2;
    // Only the largest 3-bit value, 7 + 2 = 9, brings 8 more bits, so runs reach 9 + 255 = 264.
    if (repeat == 9) repeat += in.read(8);
    for (uint32_t i = 0; i < repeat && filled < lengths_.size(); ++i) lengths_[filled++] = last;
  }
  return !in.overrun() && build();
}

// Lengths {1, 2, 2} with max_bits_ 2 give symbols 1 and 2 the codes 00 and 01; halving the total
// of 2 makes 1 the next code, so symbol 0 gets 1.
bool HuffmanDecoder::build() {
  std::array<uint32_t, 33> count{};
  for (uint8_t len : lengths_) {
    if (len > max_bits_) return false;
    ++count[len];
  }
  std::array<uint32_t, 33> next_code{};
  uint32_t next = 0;
  for (int len = max_bits_; len >= 1; --len) {
    next_code[size_t(len)] = next;
    uint32_t total = next + count[size_t(len)];
    // Two codes share each shorter prefix, so an odd total would leave half a prefix over.
    if (len != 1 && total % 2 != 0) return false;
    if (len == 1 && total > 2) return false;  // more codes than one bit can tell apart
    next = total / 2;
  }
  std::fill(lookup_.begin(), lookup_.end(), 0);
  for (size_t symbol = 0; symbol < lengths_.size(); ++symbol) {
    int len = lengths_[symbol];
    if (len == 0) continue;
    uint32_t code = next_code[size_t(len)]++;
    int spare = max_bits_ - len;
    uint32_t first = code << spare;
    uint32_t entry = uint32_t(symbol) << 5 | uint32_t(len);
    // Every index that starts with the code gets the entry: with 2 spare bits, a code fills 4
    // slots.
    for (uint32_t i = 0; i < (uint32_t(1) << spare); ++i) lookup_[first + i] = entry;
  }
  return true;
}

int HuffmanDecoder::decode(BitReader& in) const {
  uint32_t entry = lookup_[in.peek(max_bits_)];
  uint32_t len = entry & 31;
  // Real entries have a nonzero length, so zero marks an index that no code covers.
  if (len == 0) return -1;
  in.skip(int(len));
  return int(entry >> 5);
}

}  // namespace kelvarn::cd
