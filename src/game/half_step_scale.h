#pragma once
// A value scaled by a 16.16 factor once a 30 Hz step, split over the two half steps of the 60 Hz
// rate by the per-half-step factors.
#include <cstdint>

#include "game/half_step.h"
#include "machine/guest_math.h"

namespace kelvarn::game {

// (v x c) >> 16, or v x sqrt(c) on each half step.
inline int32_t half_step_scale(int32_t c, int32_t v) {
  return half_stepping() ? apply_half_step_factor(v, half_step_scale_factor(c)) : orv::fx_mul(v, c);
}

// (v x c) >> 16, or v x (1 - sqrt(1 - c)) on each half step.
inline int32_t half_step_decay(int32_t c, int32_t v) {
  return half_stepping() ? apply_half_step_factor(v, half_step_decay_factor(c)) : orv::fx_mul(v, c);
}

}  // namespace kelvarn::game
