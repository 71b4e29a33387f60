#pragma once
// The AVX2 form of a slot run's sends: its effect send and its direct send, eight samples at a
// time in one pass. Only for CPUs with AVX2.
#include <cstdint>

#include "sound/yolt_slot_params.h"

namespace kelvarn::sound {

// Adds the k values v to the effect input mix as (v x 256) >> effect_shift (none when mix is null)
// and sends them to the two sides as the direct send m does; the same sums as the plain passes.
void send_values_avx2(const int32_t* v, uint32_t k, int32_t* mix, uint32_t effect_shift, const SendMix& m,
                      int32_t* left, int32_t* right);

}  // namespace kelvarn::sound
