#pragma once
// The "huff" codec: a static Huffman code over byte values (codes of at most 16 bits) whose
// length table leads the hunk, then one code per byte of the hunk.
#include "cd/hunk_codec.h"

namespace kelvarn::cd {

class HuffmanCodec final : public HunkCodec {
 public:
  bool decompress(std::span<const uint8_t> in, std::span<uint8_t> out) override;
};

}  // namespace kelvarn::cd
