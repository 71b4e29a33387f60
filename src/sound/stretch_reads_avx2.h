#pragma once
// The AVX2 form of a slot's quiet part read from one stretch of 16-bit sound RAM, eight samples at
// a time. Only for CPUs with AVX2.
#include <cstdint>

namespace kelvarn::sound {

// k samples into v: sample j interpolated between the big-endian entries at
// q + 2 (p >> 14) and the one after, p = rel + j step in 1/16,384 entries, sign control sign (both
// halves) applied, then (x mul) >> shift. Every entry read lies in the stretch.
void read_stretch16_avx2(const uint8_t* q, int32_t rel, int32_t step, uint32_t sign, int32_t mul, int32_t shift,
                         uint32_t k, int32_t* v);

}  // namespace kelvarn::sound
