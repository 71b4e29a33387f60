/*
 * Processes eight 32-bit samples per vector, with mul as the fixed-point product and clip as the
 * 24-bit saturation after it. The weighted sum and the overdrive load and store whole vectors, so
 * a count of 9 touches 16 elements of their arrays. The scaling stage masks its last vector
 * instead, since its input or output can be a caller's lane with no spare room. No state is kept
 * between calls.
 */
#include "sound/effect_stages_avx2.h"

#include <immintrin.h>

namespace kelvarn::sound {

namespace {

// (c x) >> 12 in each lane, c in every lane: the even lanes' and the odd lanes' 64-bit products.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i mul(__m256i c, __m256i x) {
  // A logical shift is enough, as only the low 32 bits of each product are kept and the sign bits
  // above them are dropped.
  const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(c, x), 12);
  // Right by 12 and left by 32 in one shift, which puts the result in the odd lane; 0xAA then
  // picks the odd lanes.
  const __m256i odd = _mm256_slli_epi64(_mm256_mul_epi32(c, _mm256_srli_epi64(x, 32)), 20);
  return _mm256_blend_epi32(even, odd, 0xAA);
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i clip(__m256i x) {
  return _mm256_min_epi32(_mm256_max_epi32(x, _mm256_set1_epi32(-0x800000)), _mm256_set1_epi32(0x7FFFFF));
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i load(const int32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

[[gnu::target("avx2"), gnu::always_inline]] inline void store(int32_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

}  // namespace

[[gnu::target("avx2")]] void weighted_sum_avx2(const int32_t* c, const int32_t* const* x, uint32_t terms, int32_t* out,
                                               uint32_t count) {
  for (uint32_t n = 0; n < count; n += 8) {
    __m256i sum = _mm256_setzero_si256();
    // Each shifted product is at most 2^23 in size, so the few terms summed here cannot overflow
    // 32 bits before the clip.
    for (uint32_t t = 0; t < terms; ++t) sum = _mm256_add_epi32(sum, mul(_mm256_set1_epi32(c[t]), load(x[t] + n)));
    store(out + n, clip(sum));
  }
}

[[gnu::target("avx2")]] void scaled_avx2(int32_t g, const int32_t* x, int32_t* out, uint32_t count, uint32_t shift) {
  const __m256i gain = _mm256_set1_epi32(g);
  const __m128i down = _mm_cvtsi32_si128(int32_t(shift));
  uint32_t n = 0;
  for (; n + 8 <= count; n += 8) store(out + n, _mm256_sra_epi32(clip(mul(gain, clip(load(x + n)))), down));
  if (n == count) return;
  // With count 13, n stops at 8 and lanes 0-4 are selected; the other three are neither read nor
  // written.
  const __m256i tail = _mm256_cmpgt_epi32(_mm256_set1_epi32(int32_t(count - n)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256i v = clip(mul(gain, clip(_mm256_maskload_epi32(x + n, tail))));
  _mm256_maskstore_epi32(out + n, tail, _mm256_sra_epi32(v, down));
}

[[gnu::target("avx2")]] void overdrive_avx2(int32_t g, int32_t h, const int32_t* x, int32_t* out, uint32_t count) {
  const __m256i gain = _mm256_set1_epi32(g), output = _mm256_set1_epi32(h);
  for (uint32_t n = 0; n < count; n += 8) {
    __m256i y = load(x + n);
    for (int i = 0; i < 11; ++i) {
      const __m256i d = mul(gain, y);
      // Saturating every round keeps the next product in range. With g = 3072, a sample of 1,000
      // becomes 750, then 1,500.
      y = clip(_mm256_add_epi32(d, d));
    }
    store(out + n, clip(mul(output, y)));
  }
}

}  // namespace kelvarn::sound
