#pragma once
// The AVX2 form of a slot's quiet span read from one stretch of 16-bit sound RAM, eight samples at
// a time across the LFO's steps. Only for CPUs with AVX2.
#include <cstdint>

namespace kelvarn::sound {

// Attenuation of a sample as one value: the multiplier (0-127) in the low half, the shift above.
inline int32_t packed_attenuation(int32_t mul, int32_t shift) { return mul | shift << 16; }

// k samples into v: sample j interpolated between the big-endian entries at q + 2 (rel[j] >> 14)
// and the one after (rel[j] in 1/16,384 entries), sign control sign (both halves) applied, then
// attenuated by att[j]. rel and att hold k rounded up to eight values, those past k repeating the
// last; every entry they read lies in the stretch. Writes only v[0] to v[k - 1].
void read_span16_avx2(const uint8_t* q, const int32_t* rel, const int32_t* att, uint32_t sign, uint32_t k,
                      int32_t* v);

}  // namespace kelvarn::sound
