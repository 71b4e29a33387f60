#include "cd/crc16.h"

#include <array>
#include <bit>
#include <cstring>

namespace kelvarn::cd {
namespace {

// Eight tables of 256 one after the other: the first holds the CRC of each byte value, table k
// that of the byte followed by k zero bytes, so eight bytes are taken in one step of eight
// independent lookups.
constexpr std::array<uint16_t, 8 * 256> make_tables() {
  std::array<uint16_t, 8 * 256> tables{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned crc = byte << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
    tables[byte] = uint16_t(crc);
  }
  for (unsigned at = 256; at < 8 * 256; ++at) {
    const unsigned prior = tables[at - 256];
    tables[at] = uint16_t((prior << 8 & 0xFFFF) ^ tables[prior >> 8]);
  }
  return tables;
}

constexpr std::array<uint16_t, 8 * 256> kTables = make_tables();

// Eight bytes as one little-endian word: one load for the eight lookups of a step.
uint64_t load_le64(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

}  // namespace

uint16_t crc16(std::span<const uint8_t> bytes) {
  // Plain pointers: the hunk check runs this over every byte of every hunk read.
  const uint8_t* b = bytes.data();
  const uint16_t* t = kTables.data();
  unsigned crc = 0xFFFF;
  std::size_t i = 0;
  for (const std::size_t n = bytes.size(); n - i >= 8; i += 8) {
    const uint64_t w = load_le64(b + i);
    crc = t[7 * 256 + ((crc >> 8) ^ (w & 0xFF))] ^ t[6 * 256 + ((crc & 0xFF) ^ (w >> 8 & 0xFF))] ^
          t[5 * 256 + (w >> 16 & 0xFF)] ^ t[4 * 256 + (w >> 24 & 0xFF)] ^ t[3 * 256 + (w >> 32 & 0xFF)] ^
          t[2 * 256 + (w >> 40 & 0xFF)] ^ t[256 + (w >> 48 & 0xFF)] ^ t[w >> 56];
  }
  for (; i < bytes.size(); ++i) crc = (crc << 8 & 0xFFFF) ^ t[(crc >> 8) ^ b[i]];
  return uint16_t(crc);
}

}  // namespace kelvarn::cd
