#pragma once
// A slot's register fields, decoded once when the registers are written so that the per-sample
// loop reads them ready to use. Slot s has its 32 register bytes at offset 32s (16-bit registers
// big-endian); byte k below is register byte 32s + k:
//   0     bit 4 key-on execute (never stored), bit 3 key on, bits 1-2 sign control
//   0-1   word bits 7-8 source: 0 sound RAM, 1 noise, 2-3 silence
//   1     bits 5-6 loop mode, bit 4 8-bit samples; low nibble and bytes 2-3 the start address
//   4-5   loop start; 6-7 loop end (samples)
//   8     bits 3-7 decay 2 rate; word 8-9 bits 6-10 decay 1 rate; 9 bit 5 hold, bits 0-4 attack rate
//   10    bit 6 loop-start link, bits 2-5 key rate scaling; word 10-11 bits 5-9 decay level
//   11    bits 0-4 release rate
//   12    bit 1 no stack write, bit 0 direct; 13 total level
//   14    bits 4-7 modulation level; word 14-15 bits 6-11 and 0-5 the modulation selectors
//   16    bits 3-6 octave (signed); word 16-17 bits 0-9 frequency number
//   18    bit 7 LFO reset, bits 2-6 LFO frequency; word 18-19 bits 8-9 / 5-7 pitch LFO wave / depth
//   19    bits 3-4 / 0-2 amplitude LFO wave / depth
//   21    bits 3-6 effect input, bits 0-2 effect send level
//   22    bits 5-7 direct send level, bits 0-4 direct pan
//   23    bits 5-7 / 0-4 level / pan of effect output s
#include <cstdint>

namespace kelvarn::sound {

// How a send of level l (1-7) and pan p reaches the two sides: the near side gets v >> (7 - l),
// the far side that value further halved per pan step (three quarters of it for odd pans). The
// choices are all-ones or all-zero masks, so that a single send takes no branch.
struct SendMix {
  uint8_t level = 0;        // 0: no send
  uint8_t shift = 7;        // 7 - level
  uint8_t far_shift = 0;    // (p AND 15) >> 1
  int32_t keep = 0;         // level > 0
  int32_t far_keep = -1;    // (p AND 15) is not 15
  int32_t three_quarters = 0;  // odd pan
  int32_t far_left = -1;    // pan bit 4 clear: the left side is the far one
};

SendMix decode_send(uint8_t byte);

enum SampleKind : uint8_t { kRam16, kRam8, kNoise, kSilent };

struct SlotParams {
  // Sample source and loop.
  SampleKind kind = kRam16;
  uint32_t start = 0;
  uint32_t loop_start = 0, loop_end = 0;
  int64_t loop_start_fixed = 0, loop_end_fixed = 0;  // in 1/16,384 samples
  uint16_t sign_xor = 0;
  uint8_t source = 0;
  uint8_t loop_mode = 0;
  bool pcm8 = false;
  bool key_on = false;
  // Envelope: rate per state (attack, decay 1, decay 2, release), key scale, decay level.
  uint8_t rate[4] = {};
  uint8_t key_scale = 0;
  uint32_t env_inc[4] = {};  // the accumulator increment per state; 0 when its rate is 0
  uint8_t attack_shift = 4, attack_shift_alt = 4;  // the attack's shift j, and j while attack_alt
  uint8_t decay_level = 0;
  bool hold = false;
  bool loop_start_link = false;
  // Output.
  bool no_stack = false;
  bool direct = false;
  uint8_t total_level = 0;
  int32_t total_attenuation = 0;  // 4 x total level
  // Modulation.
  uint8_t mod_level = 0;
  uint8_t mod_x = 0, mod_y = 0;
  // Pitch: f = frequency number OR 0x400, the step without LFO, the octave shift (octave + 8).
  uint32_t f = 0x400;
  uint32_t step = 0;
  uint8_t octave_shift = 8;
  // LFO.
  bool lfo_reset = false;
  uint16_t lfo_reload = 0;  // the count after each phase step
  uint8_t pitch_wave = 0, pitch_depth = 0;
  uint8_t amp_wave = 0, amp_depth = 0;
  uint8_t pitch_shift = 0;   // 7 - depth
  int32_t pitch_keep = 0;    // depth > 0
  uint8_t amp_shift = 8;     // 7 - depth; 8 (nothing of 0..254 left) without the LFO
  int32_t pitch_noise = 0, amp_noise = 0;  // waveform 3: the noise byte instead of the table
  // Sends.
  uint8_t effect_input = 0;
  uint8_t effect_level = 0;
  uint8_t effect_shift = 7;  // 7 - level
  int32_t effect_keep = 0;   // level > 0 and an input the effect programs read
  SendMix direct_send;
  SendMix effect_return;  // of effect output s (slots 0-15)
};

// Decodes the 32 register bytes of one slot.
SlotParams decode_slot(const uint8_t* slot_regs);

}  // namespace kelvarn::sound
