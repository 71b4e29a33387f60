#include "sound/slot_sends_avx2.h"

#include <immintrin.h>

namespace kelvarn::sound {

namespace {

// The lanes below k of eight: all ones, the others zero.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i lanes_below(uint32_t k) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(int32_t(k)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// Adds x to the eight values at p, those of the lanes in mask only.
[[gnu::target("avx2"), gnu::always_inline]] inline void add_to(int32_t* p, __m256i x, __m256i mask, bool whole) {
  if (whole) {
    __m256i* q = reinterpret_cast<__m256i*>(p);
    _mm256_storeu_si256(q, _mm256_add_epi32(_mm256_loadu_si256(q), x));
  } else {
    _mm256_maskstore_epi32(p, mask, _mm256_add_epi32(_mm256_maskload_epi32(p, mask), x));
  }
}

}  // namespace

[[gnu::target("avx2")]] void send_values_avx2(const int32_t* v, uint32_t k, int32_t* mix, uint32_t effect_shift,
                                              const SendMix& m, int32_t* left, int32_t* right) {
  const bool direct = m.keep != 0, far_side = m.far_keep != 0;
  int32_t* near = m.far_left ? right : left;
  int32_t* far = m.far_left ? left : right;
  const __m128i eshift = _mm_cvtsi32_si128(int32_t(effect_shift)), shift = _mm_cvtsi32_si128(m.shift),
                far_shift = _mm_cvtsi32_si128(m.far_shift);
  const __m256i far_keep = _mm256_set1_epi32(m.far_keep), three_quarters = _mm256_set1_epi32(m.three_quarters);
  for (uint32_t j = 0; j < k; j += 8) {
    const bool whole = k - j >= 8;
    const __m256i mask = lanes_below(k - j);
    const __m256i x = whole ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + j)) : _mm256_maskload_epi32(v + j, mask);
    if (mix != nullptr) add_to(mix + j, _mm256_sra_epi32(_mm256_slli_epi32(x, 8), eshift), mask, whole);
    if (!direct) continue;
    const __m256i d = _mm256_sra_epi32(x, shift);
    const __m256i q = _mm256_sra_epi32(d, far_shift);
    const __m256i q3 = _mm256_add_epi32(q, _mm256_add_epi32(q, q));
    const __m256i q34 = _mm256_srai_epi32(_mm256_add_epi32(q3, _mm256_and_si256(_mm256_srai_epi32(q3, 31), _mm256_set1_epi32(3))), 2);  // x 3/4 toward zero
    add_to(near + j, d, mask, whole);
    if (far_side) add_to(far + j, _mm256_and_si256(_mm256_blendv_epi8(q, q34, three_quarters), far_keep), mask, whole);
  }
}

}  // namespace kelvarn::sound
