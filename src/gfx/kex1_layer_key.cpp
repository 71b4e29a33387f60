/*
 * Chains one FNV-1a hash through four byte ranges in a fixed order, each call continuing from the
 * last result, so equal bytes in these ranges give an equal key.
 */
#include "gfx/kex1_layer_key.h"

namespace kelvarn::gfx {

namespace {

constexpr uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

uint64_t fnv1a(uint64_t hash, const uint8_t* bytes, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * kFnvPrime;
  return hash;
}

}  // namespace

uint64_t kex1_layer_colour_hash(const uint8_t* cram, const uint8_t* regs) {
  uint64_t hash = fnv1a(kFnvOffsetBasis, cram, 4096);
  hash = fnv1a(hash, regs + 0x0E, 2);
  hash = fnv1a(hash, regs + 0xE0, 8);
  return fnv1a(hash, regs + 0xF0, 8);
}

}  // namespace kelvarn::gfx
