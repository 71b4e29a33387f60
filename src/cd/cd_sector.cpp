#include "cd/cd_sector.h"

#include <array>
#include <cstring>

namespace kelvarn::cd {
namespace {

constexpr uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr uint32_t kParityP = 2076;  // 86 columns of 24 bytes: 172 parity bytes
constexpr uint32_t kParityQ = 2248;  // 52 diagonals of 43 bytes: 104 parity bytes

constexpr std::array<uint32_t, 256> make_edc_table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t v = i;
    for (int bit = 0; bit < 8; ++bit) v = (v & 1) ? (v >> 1) ^ 0xD8018001u : v >> 1;
    table[i] = v;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kEdcTable = make_edc_table();

// Multiplication by 2 in GF(2^8) with the field polynomial 0x11D.
constexpr uint8_t mul2(uint8_t x) { return uint8_t(x << 1 ^ (x >> 7) * 0x1D); }

constexpr std::array<uint8_t, 256> make_div3_table() {
  std::array<uint8_t, 256> table{};
  for (unsigned x = 0; x < 256; ++x) table[uint8_t(x ^ mul2(uint8_t(x)))] = uint8_t(x);
  return table;
}
constexpr std::array<uint8_t, 256> kDiv3 = make_div3_table();

// The bytes from 12 on that the Q parity covers: header, data, EDC and the P parity, 1118 pairs.
constexpr uint32_t kQCovered = 2236;

// Parity pair (a, b) over `count` bytes from `data`, the first at offset `first` and each next one
// `step` further on, wrapping at kQCovered: a P column steps down its 24 rows of 86 bytes, a Q
// diagonal through 43 pairs of bytes 44 pairs apart.
void parity_pair(const uint8_t* data, uint32_t first, uint32_t step, uint32_t count, uint8_t& a_out,
                 uint8_t& b_out) {
  uint8_t a = 0;
  uint8_t b = 0;
  for (uint32_t i = 0, o = first; i < count; ++i) {
    const uint8_t d = data[o];
    a = mul2(uint8_t(a ^ d));
    b ^= d;
    o += step;
    if (o >= kQCovered) o -= kQCovered;
  }
  a = kDiv3[uint8_t(mul2(a) ^ b)];
  a_out = a;
  b_out = uint8_t(b ^ a);
}

uint8_t bcd(uint32_t v) { return uint8_t(v / 10 << 4 | v % 10); }

}  // namespace

uint32_t sector_edc(std::span<const uint8_t> bytes) {
  const uint8_t* b = bytes.data();
  const uint32_t* table = kEdcTable.data();
  uint32_t crc = 0;
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n; ++i) crc = crc >> 8 ^ table[(crc ^ b[i]) & 0xFF];
  return crc;
}

void rebuild_sync_and_ecc(std::span<uint8_t, kRawSectorBytes> sector) {
  std::memcpy(sector.data(), kSync, sizeof kSync);
  uint8_t* s = sector.data();
  // A Mode 2 sector's header counts as zeros: it is cleared while the parity is computed (the
  // parity bytes lie far past it) and put back after.
  uint8_t header[4];
  std::memcpy(header, s + 12, sizeof header);
  if (s[15] == 2) std::memset(s + 12, 0, sizeof header);
  for (uint32_t c = 0; c < 86; ++c) parity_pair(s + 12, c, 86, 24, s[kParityP + c], s[kParityP + 86 + c]);
  for (uint32_t r = 0; r < 52; ++r)
    parity_pair(s + 12, 86 * (r / 2) + r % 2, 88, 43, s[kParityQ + r], s[kParityQ + 52 + r]);
  std::memcpy(s + 12, header, sizeof header);
}

void build_mode1_sector(uint32_t lba, std::span<const uint8_t, kUserSectorBytes> user,
                        std::span<uint8_t, kRawSectorBytes> sector) {
  uint8_t* s = sector.data();
  std::memset(s, 0, kRawSectorBytes);
  uint32_t address = lba + 150;
  s[12] = bcd(address / (60 * 75));
  s[13] = bcd(address / 75 % 60);
  s[14] = bcd(address % 75);
  s[15] = 1;
  std::memcpy(s + 16, user.data(), kUserSectorBytes);
  std::memcpy(s, kSync, sizeof kSync);
  uint32_t edc = sector_edc(std::span<const uint8_t>(s, 2064));
  for (int i = 0; i < 4; ++i) s[2064 + i] = uint8_t(edc >> (8 * i));
  rebuild_sync_and_ecc(sector);
}

}  // namespace kelvarn::cd
