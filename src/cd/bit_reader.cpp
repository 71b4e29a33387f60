#include "cd/bit_reader.h"

namespace kelvarn::cd {

uint32_t BitReader::peek(int bits) const {
  if (bits == 0) return 0;
  uint64_t window = 0;  // 40 bits starting at the byte that holds the current bit
  uint64_t first = position_ / 8;
  for (uint64_t i = 0; i < 5; ++i) {
    uint64_t at = first + i;
    window = window << 8 | (at < bytes_.size() ? bytes_[at] : 0);
  }
  unsigned used = unsigned(position_ % 8);
  return uint32_t(window >> (40 - used - unsigned(bits)) & ((uint64_t(1) << bits) - 1));
}

void BitReader::skip(int bits) { position_ += unsigned(bits); }

}  // namespace kelvarn::cd
