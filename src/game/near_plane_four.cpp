#include "game/near_plane_four.h"

#include <immintrin.h>

namespace kelvarn::game {
namespace {

constexpr char kZero = char(0x80);  // a shuffle index that gives a zero byte

// The low dwords of four 64-bit lanes as four int32.
[[gnu::target("avx2"), gnu::always_inline]] inline __m128i low_dwords(__m256i v) {
  return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
}

// Component c (0 x, 1 y, 2 z) of the four vertices, sign-extended into the low dwords of 64-bit
// lanes. The first 128-bit lane holds bytes 0-15 (vertices 0 and 1 at 0 and 6), the second bytes
// 8-23 (vertices 2 and 3 at 4 and 10); each big-endian s16 goes to the top of its dword, swapped.
template <int c>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i component(__m256i bytes) {
  constexpr char a = 2 * c, b = 6 + 2 * c, d = 4 + 2 * c, e = 10 + 2 * c;
  const __m256i control = _mm256_setr_epi8(kZero, kZero, a + 1, a, kZero, kZero, kZero, kZero,  //
                                           kZero, kZero, b + 1, b, kZero, kZero, kZero, kZero,  //
                                           kZero, kZero, d + 1, d, kZero, kZero, kZero, kZero,  //
                                           kZero, kZero, e + 1, e, kZero, kZero, kZero, kZero);
  return _mm256_srai_epi32(_mm256_shuffle_epi8(bytes, control), 16);
}

// A matrix row on the four vertices: its translation plus (the three signed 64-bit products summed,
// wrapping) shifted right by 16, low 32 bits.
[[gnu::target("avx2"), gnu::always_inline]] inline __m128i row_product(const int32_t (&r)[4], __m256i x, __m256i y,
                                                                     __m256i z) {
  const __m256i sum = _mm256_add_epi64(_mm256_add_epi64(_mm256_mul_epi32(_mm256_set1_epi64x(r[0]), x),
                                                        _mm256_mul_epi32(_mm256_set1_epi64x(r[1]), y)),
                                       _mm256_mul_epi32(_mm256_set1_epi64x(r[2]), z));
  return _mm_add_epi32(low_dwords(_mm256_srli_epi64(sum, 16)), _mm_set1_epi32(r[3]));
}

// The high 32 bits of the signed products of the values and the factors (64-bit lanes).
[[gnu::target("avx2"), gnu::always_inline]] inline __m128i scaled(__m128i values, __m256i factors) {
  return low_dwords(_mm256_srli_epi64(_mm256_mul_epi32(_mm256_cvtepi32_epi64(values), factors), 32));
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m128i any_greater(__m128i a, __m128i b, __m128i c, __m128i d) {
  return _mm_or_si128(_mm_cmpgt_epi32(a, b), _mm_cmpgt_epi32(c, d));
}

[[gnu::target("avx2"), gnu::always_inline]] inline uint32_t lane_bits(__m128i mask) {
  return uint32_t(_mm_movemask_ps(_mm_castsi128_ps(mask)));
}

}  // namespace

bool near_plane_four_runs() {
  static const bool runs = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  return runs;
}

[[gnu::target("avx2")]] bool near_plane_four(const NearPlaneTerms& t, const uint8_t* in, uint8_t* out,
                                             int32_t (&view)[3][4]) {
  const __m256i bytes = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8)), 1);
  const __m256i vx = component<0>(bytes), vy = component<1>(bytes), vz = component<2>(bytes);
  const __m128i px = row_product(t.row[0], vx, vy, vz), py = row_product(t.row[1], vx, vy, vz);
  const __m128i pz = row_product(t.row[2], vx, vy, vz);
  const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi32(-1);
  const __m128i z = _mm_and_si128(pz, _mm_set1_epi32(~0xFF));

  // Code 1: near (coarse z at most 8.0) and beyond the side limit; code 2: nearer than the near distance.
  const __m128i side = _mm_set1_epi32(t.side), low = _mm_sub_epi32(zero, side);
  const __m128i beside = _mm_or_si128(any_greater(px, side, py, side), any_greater(low, px, low, py));
  const __m128i wide = _mm_andnot_si128(_mm_cmpgt_epi32(z, _mm_set1_epi32(0x80000)), beside);
  const __m128i nearer = _mm_andnot_si128(wide, _mm_cmpgt_epi32(_mm_set1_epi32(t.near), z));
  const __m128i projected = _mm_andnot_si128(_mm_or_si128(wide, nearer), ones);

  // The divider's factor focal x 2^32 / z, for z above 0 and a quotient inside the int32 range:
  // the double quotient truncated. With a dividend below 2^53 in size that is the true quotient's
  // truncation: the rounding error, at most |quotient| x 2^-53, stays below the 1/z that a
  // quotient short of an integer lies from it.
  const double dividend = double(int64_t(t.focal) * (int64_t(1) << 32));
  const __m256d quotient = _mm256_div_pd(_mm256_set1_pd(dividend), _mm256_cvtepi32_pd(pz));
  const __m256d size = _mm256_andnot_pd(_mm256_set1_pd(-0.0), quotient);
  const __m256d too_large = _mm256_cmp_pd(size, _mm256_set1_pd(2147483648.0), _CMP_GE_OQ);
  const uint32_t uncovered =
      lane_bits(_mm_cmpgt_epi32(_mm_set1_epi32(1), pz)) | uint32_t(_mm256_movemask_pd(too_large));
  const uint32_t projected_bits = lane_bits(projected);
  if (uncovered & projected_bits) return false;
  const __m256i factor = _mm256_cvtepi32_epi64(_mm256_cvttpd_epi32(quotient));
  const __m128i sx = scaled(px, factor), sy = scaled(_mm_sub_epi32(zero, py), factor);

  // Code 4: projected off the screen.
  const __m128i width = _mm_set1_epi32(t.width), height = _mm_set1_epi32(t.height);
  const __m128i off = _mm_and_si128(
      projected, _mm_or_si128(any_greater(sx, width, _mm_sub_epi32(zero, width), sx),
                              any_greater(sy, height, _mm_sub_epi32(zero, height), sy)));
  const __m128i codes = _mm_or_si128(_mm_or_si128(_mm_and_si128(wide, _mm_set1_epi32(1)),
                                                  _mm_and_si128(nearer, _mm_set1_epi32(2))),
                                     _mm_and_si128(off, _mm_set1_epi32(4)));
  const __m128i word = _mm_add_epi32(z, codes);
  const __m128i point = _mm_or_si128(_mm_slli_epi32(sx, 16), _mm_and_si128(sy, _mm_set1_epi32(0xFFFF)));

  // Each slot's point, z word, view x and view y, big-endian; the point only where projected.
  const __m128i pw_low = _mm_unpacklo_epi32(point, word), pw_high = _mm_unpackhi_epi32(point, word);
  const __m128i xy_low = _mm_unpacklo_epi32(px, py), xy_high = _mm_unpackhi_epi32(px, py);
  const __m128i slots[4] = {_mm_unpacklo_epi64(pw_low, xy_low), _mm_unpackhi_epi64(pw_low, xy_low),
                            _mm_unpacklo_epi64(pw_high, xy_high), _mm_unpackhi_epi64(pw_high, xy_high)};
  const __m128i swap = _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
  const __m128i keep_point = _mm_setr_epi32(0, -1, -1, -1);
  for (uint32_t k = 0; k < 4; ++k) {
    const __m128i bytes_k = _mm_shuffle_epi8(slots[k], swap);
    void* at = out + 16 * k;
    if (projected_bits >> k & 1) _mm_storeu_si128(static_cast<__m128i*>(at), bytes_k);
    else _mm_maskstore_epi32(static_cast<int*>(at), keep_point, bytes_k);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(view[0]), px);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(view[1]), py);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(view[2]), pz);
  return true;
}

}  // namespace kelvarn::game
