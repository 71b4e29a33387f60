// The chip's output samples: the noise generator, every slot over the run, the effect processor
// and the master volume. Slots that take no modulation are generated one after another over the
// whole run; a modulated slot follows the slots it reads, and slots that read each other round a
// circle run sample by sample in slot order, so every stack read sees what it would see if all the
// slots ran sample by sample.
#include <algorithm>

#include "sound/slot_sends_avx2.h"
#include "sound/yolt_block.h"

namespace kelvarn::sound {

namespace {

constexpr int32_t kMasterGain[16] = {0, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 256};

int32_t clamp16(int32_t v) { return std::clamp(v, -32768, 32767); }

}  // namespace

StereoSample YoltChip::yolt_sample() {
  StereoSample out;
  run_block(&out, 1);
  return out;
}

void YoltChip::yolt_samples(StereoSample* out, uint32_t count) {
  while (count > 0) {
    const uint32_t n = std::min(count, YoltBlock::kMaxSamples);
    run_block(out, n);
    out += n;
    count -= n;
  }
}

void YoltChip::run_block(StereoSample* out, uint32_t count) {
  YoltBlock b;
  b.count = count;
  b.effects = effects_on;
  b.avx2 = avx2;
  for (uint32_t n = 0; n < count; ++n) {
    noise = (noise >> 1 & ~0x10000u) | ((noise ^ noise >> 5) & 1) << 16;
    b.noise_byte[n] = uint8_t(noise >> 3);
    b.noise_sample[n] = int16_t(uint16_t((noise & 0xFF) << 8));
  }
  std::fill_n(b.left, count, 0);
  std::fill_n(b.right, count, 0);
  for (int32_t* input : b.mix) std::fill_n(input, count, 0);
  const uint32_t first = sample_count;
  for (uint32_t s = 0; s < kSlots; ++s) {
    int16_t* entries = b.stack[s];
    entries[0] = stack[first & 1][s];
    entries[1] = stack[(first - 1) & 1][s];
    if (params[s].no_stack)
      for (uint32_t n = 0; n < count; ++n) entries[n + 2] = entries[n & 1];
  }
  generate_slots(b);
  for (uint32_t s = 0; s < kSlots; ++s) {
    stack[(first + count - 1) & 1][s] = b.stack[s][count + 1];
    stack[(first + count) & 1][s] = b.stack[s][count];
  }

  if (program_changed) {
    program_changed = false;
    dsp.identify_dsp_program(regs.data());
  }
  if (effects_on && dsp.kind != 0) run_effects(b);
  const int32_t g = kMasterGain[regs[kMasterVolume] & 0x0F];
  for (uint32_t n = 0; n < count; ++n)
    out[n] = {int16_t(clamp16((g * b.left[n]) >> 8)), int16_t(clamp16((g * b.right[n]) >> 8))};
  sample_count += count;
}

// The effect processor over the block's effect inputs; its outputs return to the sides at their
// levels and pans, and the last sample's stand in the output registers.
void YoltChip::run_effects(YoltBlock& b) {
  int32_t out[DspState::kWrittenOutputs][YoltBlock::kMaxSamples];
  DspState::EffectLanes lanes;
  for (uint32_t k = 0; k < DspState::kReadInputs; ++k) lanes.in[k] = b.mix[k];
  for (uint32_t k = 0; k < DspState::kWrittenOutputs; ++k) lanes.out[k] = out[k];
  dsp.yolt_dsp_lanes(regs.data(), lanes, b.count, b.avx2);
  for (uint32_t k = 0; k < DspState::kChannels; ++k) {
    const int32_t last = k < DspState::kWrittenOutputs ? out[k][b.count - 1] : 0;
    regs[kEffectOutputs + 2 * k] = uint8_t(uint32_t(last) >> 8);
    regs[kEffectOutputs + 2 * k + 1] = uint8_t(last);
  }
  if (b.count == 1) {
    for (uint32_t k = 0; k < DspState::kWrittenOutputs; ++k) send(params[k].effect_return, out[k][0], b.left[0], b.right[0]);
    return;
  }
  for (uint32_t k = 0; k < DspState::kWrittenOutputs; ++k) {
    if (b.avx2) {
      send_values_avx2(out[k], b.count, nullptr, 0, params[k].effect_return, b.left, b.right);
    } else {
      send_run(params[k].effect_return, out[k], b.count, b.left, b.right);
    }
  }
}

// Slots that read no stack first, then each modulated slot once the modulated slots it reads are
// done; what is left reads round a circle and runs sample by sample in slot order, as a single
// sample runs. Of a slot that no slot reads only the last two stack entries are kept, the ones the
// chip's stack holds after the run.
void YoltChip::generate_slots(YoltBlock& b) {
  if (b.count == 1) {
    for (uint32_t s = 0; s < kSlots; ++s) run_slot(ram, params[s], slots[s], s, b, 0, 1, 0);
    return;
  }
  uint32_t read = 0;
  for (uint32_t s = 0; s < kSlots; ++s)
    if (reads_stack(params[s])) read |= 1u << ((s + params[s].mod_x) & 31) | 1u << ((s + params[s].mod_y) & 31);
  const uint32_t last_two = b.count >= 2 ? b.count - 2 : 0;
  auto run = [&](uint32_t s, uint32_t n0, uint32_t n1) {
    run_slot(ram, params[s], slots[s], s, b, n0, n1, (read >> s & 1) ? 0 : last_two);
  };
  uint32_t done = 0;
  for (uint32_t s = 0; s < kSlots; ++s) {
    if (reads_stack(params[s])) continue;
    run(s, 0, b.count);
    done |= 1u << s;
  }
  for (bool progress = true; progress;) {
    progress = false;
    for (uint32_t s = 0; s < kSlots; ++s) {
      if (done >> s & 1) continue;
      const SlotParams& p = params[s];
      const uint32_t sources = 1u << ((s + p.mod_x) & 31) | 1u << ((s + p.mod_y) & 31);
      if ((sources & ~done & ~(1u << s)) != 0) continue;
      run(s, 0, b.count);
      done |= 1u << s;
      progress = true;
    }
  }
  if (done == ~0u) return;
  for (uint32_t n = 0; n < b.count; ++n)
    for (uint32_t s = 0; s < kSlots; ++s)
      if ((done >> s & 1) == 0) run(s, n, n + 1);
}

}  // namespace kelvarn::sound
