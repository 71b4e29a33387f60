#include "cd/crc16.h"

#include <array>

namespace kelvarn::cd {
namespace {

constexpr std::array<uint16_t, 256> make_table() {
  std::array<uint16_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned crc = byte << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
    table[byte] = uint16_t(crc);
  }
  return table;
}

constexpr std::array<uint16_t, 256> kTable = make_table();

}  // namespace

uint16_t crc16(std::span<const uint8_t> bytes) {
  // Plain pointers: the hunk check runs this over every byte of every hunk read.
  const uint8_t* b = bytes.data();
  const uint16_t* table = kTable.data();
  unsigned crc = 0xFFFF;
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n; ++i) crc = (crc << 8 & 0xFFFF) ^ table[(crc >> 8) ^ b[i]];
  return uint16_t(crc);
}

}  // namespace kelvarn::cd
