/*
 * Works out eight consecutive LFO phases in one pass, one per 32-bit lane, giving each a position
 * step and a packed attenuation. The phases first become pitch and amplitude waveform values, or
 * noise bytes. The pitch value then bends the base step, while the amplitude value joins the
 * envelope level in the attenuation. Nothing is kept between calls: the caller supplies the
 * starting phase, noise and level each time.
 */
#include "sound/lfo_steps_avx2.h"

#include <immintrin.h>

namespace kelvarn::sound {

namespace {

// The pitch waveforms at phases q (0-255), lane by lane, as the LFO's tables hold them: saw,
// square, triangle; the noise waveform's row is zero.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i pitch_wave(uint32_t wave, __m256i q) {
  switch (wave) {
    case 0: return _mm256_sub_epi32(_mm256_and_si256(q, _mm256_set1_epi32(0xFE)), _mm256_set1_epi32(128));
    case 1:
      return _mm256_blendv_epi8(_mm256_set1_epi32(126), _mm256_set1_epi32(-128),
                                _mm256_cmpgt_epi32(q, _mm256_set1_epi32(127)));
    case 2: {
      const __m256i q2 = _mm256_add_epi32(q, q);  // 2q up to 63, 254 - 2q up to 191, 2q - 512 after
      // The segments meet without a jump: phases 63 and 64 both give 126, phases 191 and 192 both
      // give -128.
      const __m256i r = _mm256_blendv_epi8(q2, _mm256_sub_epi32(_mm256_set1_epi32(254), q2),
                                           _mm256_cmpgt_epi32(q, _mm256_set1_epi32(63)));
      return _mm256_blendv_epi8(r, _mm256_sub_epi32(q2, _mm256_set1_epi32(512)),
                                _mm256_cmpgt_epi32(q, _mm256_set1_epi32(191)));
    }
    default: return _mm256_setzero_si256();
  }
}

// The amplitude waveforms, likewise.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i amp_wave(uint32_t wave, __m256i q) {
  const __m256i upper = _mm256_cmpgt_epi32(q, _mm256_set1_epi32(127));
  switch (wave) {
    case 0: return _mm256_and_si256(q, _mm256_set1_epi32(0xFE));
    case 1: return _mm256_and_si256(upper, _mm256_set1_epi32(254));
    case 2: {
      const __m256i q2 = _mm256_add_epi32(q, q);  // 2q, then 510 - 2q: both even already
      return _mm256_blendv_epi8(q2, _mm256_sub_epi32(_mm256_set1_epi32(510), q2), upper);
    }
    default: return _mm256_setzero_si256();
  }
}

}  // namespace

[[gnu::target("avx2")]] void lfo_steps_avx2(const SlotParams& p, const LfoSteps& s, int32_t (&step)[8],
                                            int32_t (&att)[8]) {
  // Phases wrap at 256: from phase 252 the lanes hold 252 to 255, then 0 to 3.
  const __m256i q = _mm256_and_si256(_mm256_add_epi32(_mm256_set1_epi32(s.phase), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)),
                                     _mm256_set1_epi32(255));
  __m256i o = pitch_wave(p.pitch_wave, q), u = amp_wave(p.amp_wave, q);
  if (p.pitch_noise != 0 || p.amp_noise != 0) {
    // Loads eight bytes at once, so s.noise must have that many readable whenever either waveform
    // is noise.
    const __m256i b = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s.noise)));
    const __m256i signed_b = _mm256_srai_epi32(_mm256_slli_epi32(b, 24), 24);
    // The blend chooses byte by byte, so pitch_noise must be 0 or all ones to take a lane whole.
    o = _mm256_blendv_epi8(o, _mm256_and_si256(signed_b, _mm256_set1_epi32(~1)), _mm256_set1_epi32(p.pitch_noise));
    u = _mm256_blendv_epi8(u, _mm256_and_si256(b, _mm256_set1_epi32(0xFE)), _mm256_set1_epi32(p.amp_noise));
  }
  // The position step at pitch LFO value o.
  const __m256i f = _mm256_set1_epi32(int32_t(p.f));
  const __m256i depth = _mm256_and_si256(_mm256_sra_epi32(o, _mm_cvtsi32_si128(p.pitch_shift)), _mm256_set1_epi32(p.pitch_keep));
  // With f 1024 and depth -128 the product shifts down to -128, so the step becomes 896.
  const __m256i pitched = _mm256_add_epi32(f, _mm256_srai_epi32(_mm256_mullo_epi32(depth, f), 10));
  // Clamped at zero because the shifts below treat the lanes as unsigned.
  const __m256i positive = _mm256_max_epi32(pitched, _mm256_setzero_si256());
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(step),
                      _mm256_srli_epi32(_mm256_sll_epi32(positive, _mm_cvtsi32_si128(p.octave_shift)), 4));
  // Attenuation from level, total level and amplitude LFO.
  __m256i a = _mm256_set1_epi32(s.fixed_att);
  if (s.fixed_att < 0) {
    const __m256i lfo = _mm256_sra_epi32(u, _mm_cvtsi32_si128(p.amp_shift));
    const __m256i t = _mm256_min_epi32(_mm256_add_epi32(_mm256_set1_epi32(s.level + p.total_attenuation), lfo),
                                       _mm256_set1_epi32(1023));
    // The multiplier falls from 127 to 64 over 64 steps, then the shift grows by one: t 100 gives
    // 127 - 36 = 91 and 1 + 7 = 8, so the sample is scaled by 91/256.
    const __m256i mul = _mm256_sub_epi32(_mm256_set1_epi32(127), _mm256_and_si256(t, _mm256_set1_epi32(63)));
    a = _mm256_or_si256(mul, _mm256_slli_epi32(_mm256_add_epi32(_mm256_srli_epi32(t, 6), _mm256_set1_epi32(7)), 16));
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(att), a);
}

}  // namespace kelvarn::sound
