#pragma once
// The Yolt sound processor at the level the sound driver drives it: a register image, 32
// sample-playing slots (envelope, pitch and amplitude LFO, frequency modulation, direct and effect
// sends) and the effect processor. One call produces one stereo sample at 44,100 Hz. Sample data
// is read from the 512 KB sound RAM image; the chip never writes it.
//
// Common registers: byte 0x401 low nibble master volume; 0x700-0xBFF the effect processor's
// coefficients, addresses and program (see DspState); 0xEC0-0xEDF the 16 effect outputs,
// big-endian 16-bit. The per-slot layout is in yolt_slot_params.h.
//
// The driver writes the registers only through write_reg8/16/32, which keep the decoded slot
// fields up to date, run key-on execute and notice program changes; it reads regs directly.
#include <array>
#include <cstdint>

#include "sound/dsp_state.h"
#include "sound/yolt_slot_params.h"

namespace kelvarn::sound {

struct YoltBlock;

enum SlotEnvelope : uint8_t { kAttack = 0, kDecay1 = 1, kDecay2 = 2, kRelease = 3 };

struct SlotState {
  uint8_t state = kRelease;
  uint16_t level = 1023;  // attenuation: 0 loudest, 1,023 silent
  uint32_t rate_acc = 0;  // low 15 bits used
  bool attack_alt = false;
  bool stopped = false;  // a non-looping sample reached its end
  bool reverse = false;
  uint32_t pos = 0;   // sample index
  uint32_t frac = 0;  // 14-bit fraction of the position
  uint8_t lfo_phase = 0;
  uint16_t lfo_count = 0;
  uint8_t lfo_noise = 0;
};

struct StereoSample {
  int16_t left;
  int16_t right;
};

class YoltChip {
 public:
  static constexpr uint32_t kRegSize = 0xEE4;
  static constexpr uint32_t kSlots = 32;
  static constexpr uint32_t kSlotRegs = 0x400;    // 32 slots of 32 bytes
  static constexpr uint32_t kMasterVolume = 0x401;
  static constexpr uint32_t kEffectOutputs = 0xEC0;

  // Works on the sound RAM image at ram, which its owner keeps alive and re-points after copies.
  explicit YoltChip(const uint8_t* ram);

  // Clears the registers and every slot; the effect processor back to no program.
  void yolt_reset();
  void write_reg8(uint32_t offset, uint8_t value);
  void write_reg16(uint32_t offset, uint16_t value);
  void write_reg32(uint32_t offset, uint32_t value);
  StereoSample yolt_sample();
  // count samples, exactly as count yolt_sample calls with no register writes between them make
  // them; much faster per sample, as the slots run over many samples at a time.
  void yolt_samples(StereoSample* out, uint32_t count);

  const uint8_t* ram;
  std::array<uint8_t, kRegSize> regs{};
  std::array<SlotState, kSlots> slots{};
  int16_t stack[2][kSlots] = {};  // half n AND 1 holds the slots' outputs of sample number n
  uint32_t noise = 1;
  uint32_t sample_count = 0;
  DspState dsp;
  bool program_changed = false;
  bool effects_on = true;
  // The hot loops run their AVX2 forms, which give the same bits as the plain ones: on where the
  // CPU has AVX2; the tests clear it to check the plain forms against them.
  bool avx2 = __builtin_cpu_supports("avx2");
  // Every slot's register fields, decoded at each write.
  std::array<SlotParams, kSlots> params{};

 private:
  void key_on_execute();
  void decode_all();
  void run_block(StereoSample* out, uint32_t count);
  void generate_slots(YoltBlock& b);
  void run_effects(YoltBlock& b);
};

}  // namespace kelvarn::sound
