#include "sound/sound_system.h"

#include <algorithm>
#include <cstdint>

namespace kelvarn::sound {

SoundSystem::SoundSystem(uint8_t* ram) : ram(ram), chip(ram) {}

namespace {

// Frames left before a counter of frames reaches its tick period; a counter already past it never
// ticks again.
uint32_t frames_to_tick(uint32_t frames, uint32_t period) { return frames < period ? period - frames : UINT32_MAX; }

}  // namespace

// The chip makes the frames between two ticks of the driver or the sequencer in one run, as the
// ticks are what write its registers.
void SoundSystem::sound_field_step(uint32_t count) {
  if (!running) {
    out.insert(out.end(), size_t(count) * 2, int16_t(0));
  } else {
    for (uint32_t i = 0; i < count;) {
      StereoSample run[kDriverTickFrames];
      const uint32_t n = std::min({count - i, kDriverTickFrames, frames_to_tick(drv_frames, kDriverTickFrames),
                                   frames_to_tick(seq_frames, kSequencerTickFrames)});
      chip.yolt_samples(run, n);
      for (uint32_t k = 0; k < n; ++k) {
        out.push_back(run[k].left);
        out.push_back(run[k].right);
      }
      i += n;
      drv_frames += n;
      seq_frames += n;
      if (drv_frames == kDriverTickFrames) {
        drv_frames = 0;
        driver_tick();
        drain_midi_events();
      }
      if (seq_frames == kSequencerTickFrames) {
        seq_frames = 0;
        field_sequencer_tick();
      }
    }
  }
  if (!keep_all && out.size() > kKeptValues) out.erase(out.begin(), out.end() - kKeptValues);
}

void SoundSystem::field_sequencer_tick() {
  ++seq_parity;
  sequencer_tick();
  if ((seq_parity & 1) == 0) {
    effect_program_step();
    check_dsp_program();
  }
  if (variant != 0) engine_update();
}

// The game's DSP program byte: bit 7 bypasses the effects and centres every pan; clearing it
// brings back the sends and each voice's own pan.
void SoundSystem::check_dsp_program() {
  const uint8_t program = rd8(kDspProgram);
  if (program == dsp_program) return;
  dsp_program = program;
  if (program & 0x80) {
    for (uint32_t s = 0; s < 18; ++s) {
      const uint32_t reg = 32 * s + 0x16;
      chip.write_reg16(reg, uint16_t((chip.regs[reg] << 8 | chip.regs[reg + 1]) & 0xE0E0));
    }
    for (uint32_t s = 18; s < 32; ++s) chip.write_reg8(32 * s + 0x16, chip.regs[32 * s + 0x16] & 0xE0);
  } else {
    write_effect_sends();
    for (uint32_t v = 0; v < 32; ++v) chip.write_reg8(32 * v + 0x16, voices[v].send);
  }
}

size_t SoundSystem::take_samples(int16_t* dest, size_t max_frames) {
  const size_t frames = std::min(max_frames, out.size() / 2);
  std::copy_n(out.begin(), frames * 2, dest);
  out.erase(out.begin(), out.begin() + frames * 2);
  return frames;
}

}  // namespace kelvarn::sound
