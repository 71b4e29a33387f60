#pragma once
// The AVX2 form of a frequency-modulated slot's quiet part from 16-bit sound RAM, eight samples at
// a time. Only for CPUs with AVX2.
#include <cstdint>

namespace kelvarn::sound {

// A modulated 16-bit slot's reads: its sample and how the two modulation sources move it.
struct ModulatedReads {
  const uint8_t* ram;
  uint32_t start;       // the sample's byte address
  uint32_t sign;        // sign control, in both halves
  const int16_t* x;     // the two sources' stack entries, from the part's first sample on
  const int16_t* y;
  uint32_t down;        // their sum scaled by up / 2^down
  int32_t up;
};

// Up to k samples (eight at a time) into v: sample j at fixed-point position c + j step (only its
// low 32 bits matter) moved by the modulation, interpolated between that entry and the next in
// sound RAM, then (x mul) >> shift. Stops before eight samples one of which reads the last entry of
// sound RAM (its next entry wraps to the first); returns how many it made.
uint32_t read_modulated16_avx2(const ModulatedReads& m, uint32_t c, int32_t step, int32_t mul, int32_t shift,
                               uint32_t k, int32_t* v);

}  // namespace kelvarn::sound
