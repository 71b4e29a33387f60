#pragma once
// Big-endian and little-endian field loads from byte buffers. Every integer field of a CHD image
// is big-endian; ISO 9660 directory records carry little-endian copies of their numbers.
#include <cstdint>

namespace kelvarn::cd {

// Loads a big-endian unsigned number of `bytes` bytes (1 to 8).
constexpr uint64_t load_be(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}

constexpr uint16_t load_be16(const uint8_t* p) { return uint16_t(load_be(p, 2)); }
constexpr uint32_t load_be32(const uint8_t* p) { return uint32_t(load_be(p, 4)); }
constexpr uint64_t load_be64(const uint8_t* p) { return load_be(p, 8); }

constexpr uint32_t load_le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace kelvarn::cd
