#pragma once
// The AVX2 form of eight of the LFO's phase steps at once: the position step and attenuation a
// slot takes at each of eight phases in a row. Only for CPUs with AVX2.
#include <cstdint>

#include "sound/yolt_slot_params.h"

namespace kelvarn::sound {

// Eight phase steps from one phase on, and what the attenuation is made of besides the LFO.
struct LfoSteps {
  uint8_t phase;          // the phase of the first of the eight; the others follow it
  const uint8_t* noise;   // the noise byte of each (read only when a waveform is noise)
  int32_t level;          // the envelope's part of the attenuation
  int32_t fixed_att;      // -1, or the one packed attenuation of every step (direct or silent slots)
};

// The position step and the packed attenuation (see packed_attenuation) at each of the eight.
void lfo_steps_avx2(const SlotParams& p, const LfoSteps& s, int32_t (&step)[8], int32_t (&att)[8]);

}  // namespace kelvarn::sound
