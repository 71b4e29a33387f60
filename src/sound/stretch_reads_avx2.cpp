/*
 * Works in passes of eight: vector code turns positions into byte offsets, plain code turns those
 * into pointers, and the helpers load, blend and attenuate the pairs.
 */
#include "sound/stretch_reads_avx2.h"

#include "sound/sample_pairs_avx2.h"

namespace kelvarn::sound {

[[gnu::target("avx2")]] void read_span16_avx2(const uint8_t* q, const int32_t* rel, const int32_t* att,
                                              uint32_t sign, uint32_t k, int32_t* v) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i low = _mm256_set1_epi32(0xFFFF);
  for (uint32_t j = 0; j < k; j += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rel + j));
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(att + j));
    alignas(32) int32_t at[8];
    // The shift leaves the entry index and doubling makes it bytes: 40,000 gives entry 2, byte 4.
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm256_slli_epi32(_mm256_srai_epi32(p, 14), 1));
    const uint8_t* e[8];
    for (uint32_t i = 0; i < 8; ++i) e[i] = q + uint32_t(at[i]);
    const __m256i out = interpolate_pairs(sample_pairs(e, sign), _mm256_srai_epi32(p, 8), _mm256_and_si256(a, low),
                                          _mm256_srli_epi32(a, 16));
    if (k - j >= 8) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(v + j), out);
    } else {
      // With k = 11 the second pass has 3 samples left, so only lanes 0 to 2 are stored.
      _mm256_maskstore_epi32(v + j, _mm256_cmpgt_epi32(_mm256_set1_epi32(int32_t(k - j)), lane), out);
    }
  }
}

}  // namespace kelvarn::sound
