#include "sound/sound_system.h"

#include <algorithm>

namespace kelvarn::sound {

SoundSystem::SoundSystem(uint8_t* ram) : ram(ram), chip(ram) {}

void SoundSystem::sound_field_step(uint32_t count) {
  if (!running) {
    out.insert(out.end(), size_t(count) * 2, int16_t(0));
  } else {
    for (uint32_t i = 0; i < count; ++i) {
      const StereoSample sample = chip.yolt_sample();
      out.push_back(sample.left);
      out.push_back(sample.right);
      if (++drv_frames == kDriverTickFrames) {
        drv_frames = 0;
        driver_tick();
        drain_midi_events();
      }
      if (++seq_frames == kSequencerTickFrames) {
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
