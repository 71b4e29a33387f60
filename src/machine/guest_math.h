#pragma once
// Guest arithmetic: the SH-2 works on 32-bit registers that wrap, and keeps memory big-endian.
// Ported code does its arithmetic through these helpers (or in unsigned types) so that no
// operation depends on signed overflow or on the host's byte order.
#include <bit>
#include <cstdint>
#include <cstring>

namespace kelvarn::orv {

// ----- big-endian bytes -----

// Each a single host load or store (and a byte swap on a little-endian host): the accessors make
// them on every guest access.
inline uint32_t load_be16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap16(v);
  return v;
}

inline uint32_t load_be32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
  return v;
}

inline void store_be16(uint8_t* p, uint32_t v) {
  uint16_t h = uint16_t(v);
  if constexpr (std::endian::native == std::endian::little) h = __builtin_bswap16(h);
  std::memcpy(p, &h, 2);
}

inline void store_be32(uint8_t* p, uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}

// ----- sign extension (EXTS.B, EXTS.W) -----

constexpr int32_t sext8(uint32_t v) { return int8_t(uint8_t(v)); }
constexpr int32_t sext16(uint32_t v) { return int16_t(uint16_t(v)); }

// ----- wrapping 32-bit register arithmetic -----

constexpr uint32_t add32(uint32_t a, uint32_t b) { return a + b; }
constexpr uint32_t sub32(uint32_t a, uint32_t b) { return a - b; }
constexpr uint32_t neg32(uint32_t a) { return 0u - a; }
// MUL.L: the low 32 bits of the product, the same for signed and unsigned operands.
constexpr uint32_t mul32(uint32_t a, uint32_t b) { return a * b; }

// Shifts by any count: a count of 32 or more shifts every bit out, as repeated SHLL/SHLR/SHAR do.
constexpr uint32_t shl32(uint32_t v, uint32_t n) { return n >= 32 ? 0 : v << n; }
constexpr uint32_t shr32(uint32_t v, uint32_t n) { return n >= 32 ? 0 : v >> n; }
constexpr uint32_t sar32(uint32_t v, uint32_t n) {
  return uint32_t(int32_t(v) >> (n >= 32 ? 31 : n));
}

// DMULS.L: the high 32 bits of the signed 64-bit product.
constexpr int32_t dmuls_hi(int32_t a, int32_t b) { return int32_t(uint64_t(int64_t(a) * b) >> 32); }

// 16.16 fixed-point product: signed 64-bit product shifted right by 16, cut to 32 bits.
constexpr int32_t fx_mul(int32_t a, int32_t b) { return int32_t(uint32_t(uint64_t(int64_t(a) * b >> 16))); }

}  // namespace kelvarn::orv
