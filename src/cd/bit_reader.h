#pragma once
// Reads fields of 0 to 32 bits, most significant bit first and with no byte alignment, from a
// byte span. Bits past the end read as zero and mark the reader as overrun, so a decoder can
// consume first and check once.
#include <cstddef>
#include <cstdint>
#include <span>

namespace kelvarn::cd {

class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  // The next `bits` bits without consuming them; zeros past the end.
  uint32_t peek(int bits) const;
  void skip(int bits);
  uint32_t read(int bits) {
    uint32_t v = peek(bits);
    skip(bits);
    return v;
  }

  // True once more bits were consumed than the span holds.
  bool overrun() const { return position_ > bytes_.size() * 8; }
  // Bytes touched so far, a partly read last byte included.
  size_t bytes_used() const { return (position_ + 7) / 8; }

 private:
  std::span<const uint8_t> bytes_;
  uint64_t position_ = 0;  // in bits
};

}  // namespace kelvarn::cd
