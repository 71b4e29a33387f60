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

// mul2 on each of the eight bytes of a word: no bit crosses from one byte into the next.
constexpr uint64_t mul2_bytes(uint64_t x) {
  return (x & 0x7F7F7F7F7F7F7F7Full) << 1 ^ (x >> 7 & 0x0101010101010101ull) * 0x1D;
}

// The two parity bytes of a column or diagonal from its sums a (times 2 a step) and b.
void store_pair(uint8_t a, uint8_t b, uint8_t& first, uint8_t& second) {
  const uint8_t p = kDiv3[uint8_t(mul2(a) ^ b)];
  first = p;
  second = uint8_t(b ^ p);
}

// The P parity of the 86 columns, eight neighbouring columns a step: a row's eight bytes are
// taken as one word and the pairs of the eight columns built side by side. The last step's two
// extra columns (past column 85) are dropped.
void p_parity(uint8_t* data) {
  for (uint32_t c = 0; c < 86; c += 8) {
    uint64_t a = 0;
    uint64_t b = 0;
    for (uint32_t row = 0; row < 24; ++row) {
      uint64_t d;
      std::memcpy(&d, data + 86 * row + c, sizeof d);
      a = mul2_bytes(a ^ d);
      b ^= d;
    }
    uint8_t a_bytes[8];
    uint8_t b_bytes[8];
    std::memcpy(a_bytes, &a, sizeof a);
    std::memcpy(b_bytes, &b, sizeof b);
    for (uint32_t i = 0; i < 8 && c + i < 86; ++i)
      store_pair(a_bytes[i], b_bytes[i], data[kParityP - 12 + c + i], data[kParityP - 12 + 86 + c + i]);
  }
}

// The Q parity covers the bytes from 12 on (header, data, EDC and P parity) as 26 rows of 43
// pairs: element i of diagonal k is pair i of row (k + i) % 26. Four neighbouring diagonals are
// built side by side, diagonal K - j in bytes 2j and 2j + 1 of a word: at each step t the word is
// the eight bytes from pair t of row (K + t) % 26, element t + j of diagonal K - j. Lanes before
// their first element take zeros (which leave them at zero); a diagonal's pair is taken at its
// last element, and the lanes that run on past it (reading on into the next row, at most to byte
// 2253 of the sector) are dropped. The seventh group takes diagonals 24, 25, 0 and 1, the last
// two of them again.
void q_parity(uint8_t* data) {
  for (uint32_t group = 0; group < 7; ++group) {
    const int32_t top = 3 + 4 * int32_t(group);  // diagonals top - 3 .. top, modulo 26
    uint64_t a = 0;
    uint64_t b = 0;
    for (int32_t t = -3; t < 43; ++t) {
      const int32_t row = (top + t + 26) % 26;
      uint64_t d;
      if (t >= 0) {
        std::memcpy(&d, data + 86 * row + 2 * t, sizeof d);
      } else {
        uint8_t bytes[8] = {};
        std::memcpy(bytes - 2 * t, data + 86 * row, size_t(8 + 2 * t));
        std::memcpy(&d, bytes, sizeof d);
      }
      a = mul2_bytes(a ^ d);
      b ^= d;
      const int32_t done = 42 - t;  // the lane pair whose diagonal ends at this step
      if (done < 0 || done > 3) continue;
      uint8_t a_bytes[8];
      uint8_t b_bytes[8];
      std::memcpy(a_bytes, &a, sizeof a);
      std::memcpy(b_bytes, &b, sizeof b);
      const uint32_t k = uint32_t(top - done) % 26;
      for (uint32_t lo = 0; lo < 2; ++lo)
        store_pair(a_bytes[2 * done + lo], b_bytes[2 * done + lo], data[kParityQ - 12 + 2 * k + lo],
                   data[kParityQ - 12 + 52 + 2 * k + lo]);
    }
  }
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
  p_parity(s + 12);
  q_parity(s + 12);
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
