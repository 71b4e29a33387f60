#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/guest_math.h"

// Byte-order helpers for the backup images (big-endian, as the console stores them) and the odd-pads
// side file (little-endian). Callers check the bounds before they call.
namespace kelvarn::game {

using orv::load_be16;
using orv::load_be32;
using orv::store_be16;
using orv::store_be32;

inline uint64_t load_le(const uint8_t* p, size_t width) {
  uint64_t v = 0;
  for (size_t i = width; i-- > 0;) v = v << 8 | p[i];
  return v;
}
inline void append_le(std::vector<uint8_t>& out, uint64_t v, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace kelvarn::game
