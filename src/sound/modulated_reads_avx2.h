#pragma once
// The AVX2 form of a frequency-modulated slot's quiet span from 16-bit sound RAM, eight samples at
// a time across the LFO's steps. Only for CPUs with AVX2.
#include <cstdint>

namespace kelvarn::sound {

// A modulated 16-bit slot's reads: its sample and how the two modulation sources move it.
struct ModulatedReads {
  const uint8_t* ram;
  uint32_t start;       // the sample's byte address
  uint32_t sign;        // sign control, in both halves
  const int16_t* x;     // the two sources' stack entries, from the span's first sample on
  const int16_t* y;
  uint32_t down;        // their sum scaled by up / 2^down
  int32_t up;
};

// k samples into v: sample j at fixed-point position pos[j] (the low 32 bits of it, all that
// matter) moved by the modulation, interpolated between that entry and the next in sound RAM (the
// last entry's next is the first), then attenuated by att[j] (see packed_attenuation). pos and att
// hold k rounded up to eight values. Writes only v[0] to v[k - 1].
void read_modulated16_avx2(const ModulatedReads& m, const int32_t* pos, const int32_t* att, uint32_t k, int32_t* v);

}  // namespace kelvarn::sound
