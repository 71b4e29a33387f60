#include "sound/modulated_reads_avx2.h"

#include "sound/sample_pairs_avx2.h"

namespace kelvarn::sound {

// Of each position only the low 24 bits of c >> 8 reach the address (sound RAM is 2^19 bytes), so
// 32-bit lanes hold it exactly.
[[gnu::target("avx2")]] uint32_t read_modulated16_avx2(const ModulatedReads& m, uint32_t c, int32_t step,
                                                       int32_t mul, int32_t shift, uint32_t k, int32_t* v) {
  const __m256i mul8 = _mm256_set1_epi32(mul);
  const __m256i up8 = _mm256_set1_epi32(m.up);
  const __m256i last = _mm256_set1_epi32(0x7FFFE);
  const __m128i shift1 = _mm_cvtsi32_si128(shift), down1 = _mm_cvtsi32_si128(int32_t(m.down));
  const __m256i step8 = _mm256_set1_epi32(int32_t(uint32_t(step) * 8));
  __m256i p = _mm256_add_epi32(_mm256_set1_epi32(int32_t(c)),
                               _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(step)));
  uint32_t j = 0;
  for (; j + 8 <= k; j += 8, p = _mm256_add_epi32(p, step8)) {
    const __m256i mx = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m.x + j)));
    const __m256i my = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m.y + j)));
    const __m256i moved = _mm256_mullo_epi32(_mm256_sra_epi32(_mm256_add_epi32(mx, my), down1), up8);
    const __m256i pos = _mm256_add_epi32(_mm256_srli_epi32(p, 8), moved);  // in 1/64 entries
    const __m256i at = _mm256_and_si256(
        _mm256_add_epi32(_mm256_set1_epi32(int32_t(m.start)), _mm256_slli_epi32(_mm256_srli_epi32(pos, 6), 1)), last);
    if (!_mm256_testz_si256(_mm256_cmpeq_epi32(at, last), _mm256_cmpeq_epi32(at, at))) break;
    alignas(32) uint32_t a[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(a), at);
    const uint8_t* e[8];
    for (uint32_t i = 0; i < 8; ++i) e[i] = m.ram + a[i];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(v + j), interpolate_pairs(sample_pairs(e, m.sign), pos, mul8, shift1));
  }
  return j;
}

}  // namespace kelvarn::sound
