#include "cd/crc16.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// The CRC register after `n` more bytes, eight at a step.
unsigned crc_by_tables(unsigned crc, const uint8_t* b, std::size_t n) {
  // Plain pointers: the hunk check runs this over every byte of every hunk read.
  const uint16_t* t = kTables.data();
  std::size_t i = 0;
  for (; n - i >= 8; i += 8) {
    const uint64_t w = load_le64(b + i);
    crc = t[7 * 256 + ((crc >> 8) ^ (w & 0xFF))] ^ t[6 * 256 + ((crc & 0xFF) ^ (w >> 8 & 0xFF))] ^
          t[5 * 256 + (w >> 16 & 0xFF)] ^ t[4 * 256 + (w >> 24 & 0xFF)] ^ t[3 * 256 + (w >> 32 & 0xFF)] ^
          t[2 * 256 + (w >> 40 & 0xFF)] ^ t[256 + (w >> 48 & 0xFF)] ^ t[w >> 56];
  }
  for (; i < n; ++i) crc = (crc << 8 & 0xFFFF) ^ t[(crc >> 8) ^ b[i]];
  return crc;
}

#if defined(__x86_64__)

// x^k modulo the polynomial x^16 + x^12 + x^5 + 1.
constexpr uint64_t power_mod(unsigned k) {
  uint32_t r = 1;
  for (unsigned i = 0; i < k; ++i) r = (r << 1 & 0x10000) ? (r << 1 ^ 0x11021) : r << 1;
  return r;
}

// Sixteen bytes as one number, the first byte highest, and back.
__attribute__((target("ssse3"))) __m128i reversed(__m128i x) {
  return _mm_shuffle_epi8(x, _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
}

// A hunk folded 16 bytes a step with carry-less multiplies: the bytes so far, as a polynomial of
// degree below 128 (first bit highest), keep their remainder when their top and bottom halves are
// multiplied by x^192 and x^128 modulo the polynomial and the next 16 bytes are added. The CRC
// register is the remainder of that polynomial times x^16, which the tables give from its 16 bytes;
// the initial value counts as the first two bytes added to it. Under ASan each table look-up is
// checked, and a hunk's CRC took a fifth of fuzz_chd's time.
__attribute__((target("pclmul,ssse3"))) unsigned crc_by_folding(unsigned crc, const uint8_t* b, std::size_t blocks) {
  auto load = [b](std::size_t block) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * block)); };
  const __m128i factors = _mm_set_epi64x(int64_t(power_mod(192)), int64_t(power_mod(128)));
  __m128i x = _mm_xor_si128(reversed(load(0)), _mm_set_epi64x(int64_t(uint64_t(crc) << 48), 0));
  for (std::size_t block = 1; block < blocks; ++block)
    x = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, factors, 0x11), _mm_clmulepi64_si128(x, factors, 0x00)),
                      reversed(load(block)));
  uint8_t folded[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(folded), reversed(x));
  return crc_by_tables(0, folded, sizeof folded);
}

// Folding needs the carry-less multiply and the byte shuffle.
bool cpu_folds() {
  static const bool folds = (__builtin_cpu_init(), __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3"));
  return folds;
}

#endif

}  // namespace

uint16_t crc16(std::span<const uint8_t> bytes) {
  unsigned crc = 0xFFFF;
  std::size_t done = 0;
#if defined(__x86_64__)
  if (bytes.size() >= 32 && cpu_folds()) {
    done = bytes.size() / 16 * 16;
    crc = crc_by_folding(crc, bytes.data(), done / 16);
  }
#endif
  return uint16_t(crc_by_tables(crc, bytes.data() + done, bytes.size() - done));
}

}  // namespace kelvarn::cd
