#include "sound/slot_sends_avx2.h"

#include <immintrin.h>

namespace kelvarn::sound {

namespace {

// The lanes below k of eight: all ones, the others zero.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i lanes_below(uint32_t k) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(int32_t(k)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// Adds x to the eight values at p, those of the lanes in mask only unless whole.
template <bool kWhole>
[[gnu::target("avx2"), gnu::always_inline]] inline void add_to(int32_t* p, __m256i x, __m256i mask) {
  if constexpr (kWhole) {
    __m256i* q = reinterpret_cast<__m256i*>(p);
    _mm256_storeu_si256(q, _mm256_add_epi32(_mm256_loadu_si256(q), x));
  } else {
    _mm256_maskstore_epi32(p, mask, _mm256_add_epi32(_mm256_maskload_epi32(p, mask), x));
  }
}

// One run's sends, its choices taken once.
class Sends {
 public:
  [[gnu::target("avx2")]] Sends(int32_t* mix, uint32_t effect_shift, const SendMix& m, int32_t* left, int32_t* right)
      : mix_(mix), near_(m.far_left ? right : left), far_(m.far_left ? left : right), direct_(m.keep != 0),
        far_side_(m.far_keep != 0), three_quarters_(m.three_quarters != 0), eshift_(_mm_cvtsi32_si128(int32_t(effect_shift))),
        shift_(_mm_cvtsi32_si128(m.shift)), far_shift_(_mm_cvtsi32_si128(m.far_shift)) {}

  // The values x of samples j to j + 7 (those in mask only unless whole).
  template <bool kWhole>
  [[gnu::target("avx2"), gnu::always_inline]] void add(uint32_t j, __m256i x, __m256i mask) const {
    if (mix_ != nullptr) add_to<kWhole>(mix_ + j, _mm256_sra_epi32(_mm256_slli_epi32(x, 8), eshift_), mask);
    if (!direct_) return;
    const __m256i d = _mm256_sra_epi32(x, shift_);
    add_to<kWhole>(near_ + j, d, mask);
    if (!far_side_) return;
    __m256i q = _mm256_sra_epi32(d, far_shift_);
    if (three_quarters_) {
      const __m256i q3 = _mm256_add_epi32(q, _mm256_add_epi32(q, q));
      q = _mm256_srai_epi32(_mm256_add_epi32(q3, _mm256_and_si256(_mm256_srai_epi32(q3, 31), _mm256_set1_epi32(3))), 2);  // x 3/4 toward zero
    }
    add_to<kWhole>(far_ + j, q, mask);
  }

 private:
  int32_t* mix_;
  int32_t* near_;
  int32_t* far_;
  bool direct_, far_side_, three_quarters_;
  __m128i eshift_, shift_, far_shift_;
};

}  // namespace

[[gnu::target("avx2")]] void send_values_avx2(const int32_t* v, uint32_t k, int32_t* mix, uint32_t effect_shift,
                                              const SendMix& m, int32_t* left, int32_t* right) {
  const Sends sends(mix, effect_shift, m, left, right);
  uint32_t j = 0;
  for (; j + 8 <= k; j += 8) sends.add<true>(j, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + j)), __m256i{});
  if (j == k) return;
  const __m256i mask = lanes_below(k - j);
  sends.add<false>(j, _mm256_maskload_epi32(v + j, mask), mask);
}

}  // namespace kelvarn::sound
