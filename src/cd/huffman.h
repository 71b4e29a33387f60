#pragma once
// Canonical Huffman decoding as the image format uses it: the code lengths come first in the bit
// stream, codes are handed out from the longest length down (long codes get the smallest
// values), and symbols are matched most significant bit first through a lookup table.
#include <cstdint>
#include <vector>

#include "cd/bit_reader.h"

namespace kelvarn::cd {

class HuffmanDecoder {
 public:
  HuffmanDecoder(int symbol_count, int max_bits);

  // Reads the lengths as fixed-width fields with a run form ("1 w n": w repeated n + 3 times,
  // "1 1": a literal 1); the hunk map uses it.
  bool read_run_coded_lengths(BitReader& in);
  // Reads the lengths coded with a small Huffman code of their own; the huff codec uses it.
  bool read_huffman_coded_lengths(BitReader& in);

  // The next symbol, or -1 when the bits match no code.
  int decode(BitReader& in) const;

  // Gives the codes for the current lengths and fills the lookup table; false when the lengths
  // do not form a usable prefix code.
  bool build();
  std::vector<uint8_t>& lengths() { return lengths_; }

 private:
  int max_bits_;
  std::vector<uint8_t> lengths_;
  std::vector<uint32_t> lookup_;  // indexed by max_bits_ peeked bits: symbol << 5 | code length
};

}  // namespace kelvarn::cd
