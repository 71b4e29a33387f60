#include "sound/modulated_reads_avx2.h"

#include <algorithm>

#include "sound/sample_pairs_avx2.h"

namespace kelvarn::sound {

// Of each position only the low 24 bits of c >> 8 reach the address (sound RAM is 2^19 bytes), so
// 32-bit lanes hold it exactly.
[[gnu::target("avx2")]] void read_modulated16_avx2(const ModulatedReads& m, const int32_t* pos, const int32_t* att,
                                                   uint32_t k, int32_t* v) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i up8 = _mm256_set1_epi32(m.up);
  const __m256i start = _mm256_set1_epi32(int32_t(m.start)), entries = _mm256_set1_epi32(0x7FFFE);
  const __m256i low = _mm256_set1_epi32(0xFFFF);
  const __m128i down1 = _mm_cvtsi32_si128(int32_t(m.down));
  constexpr uint32_t kLast = 0x7FFFE;
  for (uint32_t j = 0; j < k; j += 8) {
    const bool whole = k - j >= 8;
    int16_t tail_x[8] = {}, tail_y[8] = {};  // the sources' entries of a last group shorter than eight
    const int16_t* x = m.x + j;
    const int16_t* y = m.y + j;
    if (!whole) {
      std::copy_n(x, k - j, tail_x);
      std::copy_n(y, k - j, tail_y);
      x = tail_x;
      y = tail_y;
    }
    const __m256i mx = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x)));
    const __m256i my = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y)));
    const __m256i moved = _mm256_mullo_epi32(_mm256_sra_epi32(_mm256_add_epi32(mx, my), down1), up8);
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pos + j));
    const __m256i p = _mm256_add_epi32(_mm256_srli_epi32(c, 8), moved);  // in 1/64 entries
    const __m256i address = _mm256_and_si256(_mm256_add_epi32(start, _mm256_slli_epi32(_mm256_srli_epi32(p, 6), 1)), entries);
    alignas(32) uint32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), address);
    // Whether a pair of the eight wraps round the end of sound RAM, tested once for all of them.
    const bool wraps = _mm256_movemask_epi8(_mm256_cmpeq_epi32(address, _mm256_set1_epi32(kLast))) != 0;
    int32_t w[8];
    for (uint32_t i = 0; i < 8; ++i) {
      if (!wraps || at[i] != kLast) [[likely]] {
        std::memcpy(&w[i], m.ram + at[i], 4);
      } else {
        const uint8_t b[4] = {m.ram[kLast], m.ram[kLast + 1], m.ram[0], m.ram[1]};
        std::memcpy(&w[i], b, 4);
      }
    }
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(att + j));
    const __m256i out = interpolate_pairs(sample_words(w, m.sign), p, _mm256_and_si256(a, low), _mm256_srli_epi32(a, 16));
    if (whole) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(v + j), out);
    } else {
      _mm256_maskstore_epi32(v + j, _mm256_cmpgt_epi32(_mm256_set1_epi32(int32_t(k - j)), lane), out);
    }
  }
}

}  // namespace kelvarn::sound
