#pragma once
// The 16.16 arithmetic of the game's geometry: signed 64-bit products summed as the SH-2's
// multiply-and-accumulate does (wrapping at 64 bits), then shifted right arithmetically and cut
// to 32 bits. Sums are kept in uint64 so that a wrap is defined behaviour.
#include <cstdint>

namespace kelvarn::game {

// The signed 64-bit product as a wrapping accumulator term.
constexpr uint64_t mac_term(int32_t a, int32_t b) { return uint64_t(int64_t(a) * b); }

// The accumulator shifted right arithmetically by n, low 32 bits.
constexpr int32_t mac_shift(uint64_t sum, unsigned n) { return int32_t(uint32_t(uint64_t(int64_t(sum) >> n))); }

// (a0 b0 + a1 b1) >> 16.
constexpr int32_t fx_sum2(int32_t a0, int32_t b0, int32_t a1, int32_t b1) {
  return mac_shift(mac_term(a0, b0) + mac_term(a1, b1), 16);
}

// (a0 b0 + a1 b1 + a2 b2) >> 16.
constexpr int32_t fx_sum3(int32_t a0, int32_t b0, int32_t a1, int32_t b1, int32_t a2, int32_t b2) {
  return mac_shift(mac_term(a0, b0) + mac_term(a1, b1) + mac_term(a2, b2), 16);
}

// Wrapping 32-bit sum of signed values.
constexpr int32_t wrap_add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
constexpr int32_t wrap_sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
constexpr int32_t wrap_neg(int32_t a) { return int32_t(0u - uint32_t(a)); }

}  // namespace kelvarn::game
