#pragma once
// What the AVX2 sample reads share: eight pairs of neighbouring 16-bit entries loaded one by one
// (a gather instruction is slower on the CPUs this runs on), interpolated and attenuated as the
// plain reads do. Only for functions built for AVX2.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace kelvarn::sound {

// The eight big-endian entry pairs w, each as loaded from memory, sign control sign (both halves)
// applied: the first entry of each in its lane's high half.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i sample_words(const int32_t (&w)[8], uint32_t sign) {
  const __m256i swap = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7, 6, 5, 4,
                                        11, 10, 9, 8, 15, 14, 13, 12);
  const __m256i pairs = _mm256_setr_epi32(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
  return _mm256_xor_si256(_mm256_shuffle_epi8(pairs, swap), _mm256_set1_epi32(int32_t(sign)));
}

// The eight entry pairs at e, as sample_words.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i sample_pairs(const uint8_t* const (&e)[8], uint32_t sign) {
  int32_t w[8];
  for (uint32_t i = 0; i < 8; ++i) std::memcpy(&w[i], e[i], 4);
  return sample_words(w, sign);
}

// Each pair interpolated pos AND 63 sixty-fourths of the way to its second entry, a (64 - f) +
// b f in one 16-bit multiply-add, then times mul (0-127) and shifted down by shift, lane by lane.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i interpolate_pairs(__m256i pairs, __m256i pos, __m256i mul,
                                                                              __m256i shift) {
  const __m256i f = _mm256_and_si256(pos, _mm256_set1_epi32(63));
  const __m256i weights = _mm256_or_si256(_mm256_slli_epi32(_mm256_sub_epi32(_mm256_set1_epi32(64), f), 16), f);
  const __m256i x = _mm256_srai_epi32(_mm256_madd_epi16(pairs, weights), 6);  // within 16 bits
  return _mm256_srav_epi32(_mm256_madd_epi16(x, mul), shift);
}

}  // namespace kelvarn::sound
