#include "sound/stretch_reads_avx2.h"

#include <algorithm>

#include "sound/sample_pairs_avx2.h"

namespace kelvarn::sound {

// The lanes past the last sample repeat it and are not stored.
[[gnu::target("avx2")]] void read_stretch16_avx2(const uint8_t* q, int32_t rel, int32_t step, uint32_t sign,
                                                 int32_t mul, int32_t shift, uint32_t k, int32_t* v) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i ramp = _mm256_mullo_epi32(lane, _mm256_set1_epi32(step));
  const __m256i mul8 = _mm256_set1_epi32(mul);
  const __m128i shift1 = _mm_cvtsi32_si128(shift);
  for (uint32_t j = 0; j < k; j += 8, rel += 8 * step) {
    const int32_t last = int32_t(std::min(k - j, 8u)) - 1;
    const uint8_t* e[8];
    for (int32_t i = 0; i < 8; ++i) e[i] = q + 2 * uint32_t((rel + std::min(i, last) * step) >> 14);
    const __m256i p = _mm256_add_epi32(_mm256_set1_epi32(rel),
                                       _mm256_permutevar8x32_epi32(ramp, _mm256_min_epi32(lane, _mm256_set1_epi32(last))));
    const __m256i out = interpolate_pairs(sample_pairs(e, sign), _mm256_srai_epi32(p, 8), mul8, shift1);
    if (last == 7) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(v + j), out);
    } else {
      _mm256_maskstore_epi32(v + j, _mm256_cmpgt_epi32(_mm256_set1_epi32(last + 1), lane), out);
    }
  }
}

}  // namespace kelvarn::sound
