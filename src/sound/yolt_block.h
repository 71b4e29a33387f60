#pragma once
// The chip's working space for a run of output samples made together. The slots are generated one
// at a time over the whole run where nothing ties them together; what ties them is frequency
// modulation, which reads other slots' recent stack entries, kept here per sample.
#include <cstdint>

#include "sound/dsp_state.h"
#include "sound/yolt_chip.h"

namespace kelvarn::sound {

struct YoltBlock {
  static constexpr uint32_t kMaxSamples = 128;

  uint32_t count = 0;
  bool effects = true;  // effect sends reach the effect inputs
  bool avx2 = false;    // the hot loops take their AVX2 forms
  uint8_t noise_byte[kMaxSamples];     // the LFO's noise byte of sample n
  int32_t noise_sample[kMaxSamples];   // the noise source's sample of sample n
  int32_t left[kMaxSamples], right[kMaxSamples];
  int32_t mix[DspState::kReadInputs][kMaxSamples];  // effect input k of sample n
  // Entry n + 2 of slot s: the slot's half of the stack as it stands after sample n; entries 0 and
  // 1 are the halves of samples -2 and -1, before the run. A slot that writes no stack entry keeps
  // its two halves throughout.
  int16_t stack[YoltChip::kSlots][kMaxSamples + 2];
};

// a where mask is all zeros, b where it is all ones.
[[gnu::always_inline]] inline int32_t pick(int32_t mask, int32_t a, int32_t b) { return a ^ ((a ^ b) & mask); }

// Adds a send of v to the two sides: send_run for one value, without the passes' set-up.
[[gnu::always_inline]] inline void send(const SendMix& m, int32_t v, int32_t& left, int32_t& right) {
  const int32_t d = (v >> m.shift) & m.keep;
  const int32_t q = (d >> m.far_shift) & m.far_keep;
  const int32_t q3 = q * 3;
  const int32_t far = pick(m.three_quarters, q, (q3 + ((q3 >> 31) & 3)) >> 2);  // x 3/4 toward zero
  const int32_t l = pick(m.far_left, d, far);
  left += l;
  right += l ^ d ^ far;  // the other of the two
}

// Adds sends of the k values v to the two sides, the pan's choices taken once for the run.
[[gnu::always_inline]] inline void send_run(const SendMix& m, const int32_t* __restrict v, uint32_t k,
                                            int32_t* __restrict left, int32_t* __restrict right) {
  if (m.keep == 0) return;
  int32_t* __restrict near = m.far_left ? right : left;
  int32_t* __restrict far = m.far_left ? left : right;
  const uint32_t shift = m.shift, far_shift = m.far_shift;
  for (uint32_t j = 0; j < k; ++j) near[j] += v[j] >> shift;
  if (m.far_keep == 0) return;
  if (m.three_quarters == 0) {
    for (uint32_t j = 0; j < k; ++j) far[j] += (v[j] >> shift) >> far_shift;
  } else {
    for (uint32_t j = 0; j < k; ++j) {
      const int32_t q3 = ((v[j] >> shift) >> far_shift) * 3;
      far[j] += (q3 + ((q3 >> 31) & 3)) >> 2;  // x 3/4 toward zero
    }
  }
}

// Whether the slot's sample position takes frequency modulation from the stack.
inline bool reads_stack(const SlotParams& p) { return p.mod_level >= 5 && (p.kind == kRam16 || p.kind == kRam8); }

// Runs slot s over samples n0 to n1 - 1 of the block: its LFO, envelope, sample and position, its
// stack entries from sample stack_from on and its sends into the block's mix and sides.
void run_slot(const uint8_t* ram, const SlotParams& p, SlotState& slot, uint32_t s, YoltBlock& b, uint32_t n0,
              uint32_t n1, uint32_t stack_from);

}  // namespace kelvarn::sound
