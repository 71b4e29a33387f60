/*
 * Unpacks a slot's big-endian register bytes into the masks, shifts and fixed-point steps that the
 * sample loop uses as they are. decode_slot does the whole slot and calls attack_shifts for the
 * attack curve and decode_send for both stereo sends. Nothing is kept between calls, so the result
 * depends on the register bytes alone.
 */
#include "sound/yolt_slot_params.h"

#include <algorithm>

#include "sound/dsp_state.h"

namespace kelvarn::sound {

namespace {

// XORed into each 16-bit entry read: 0x7FFF inverts all but the sign bit, 0x8000 the sign bit
// alone.
constexpr uint16_t kSignXor[4] = {0x0000, 0x7FFF, 0x8000, 0xFFFF};

uint32_t be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

// The attack's shift for r = 2 x (rate + key scale); r = 50, 54 and 58 alternate with one less.
void attack_shifts(uint32_t r, uint8_t& shift, uint8_t& alt) {
  shift = r <= 50 ? 4 : r <= 54 ? 3 : r <= 58 ? 2 : 1;
  alt = (r == 50 || r == 54 || r == 58) ? uint8_t(shift - 1) : shift;
}

}  // namespace

SendMix decode_send(uint8_t byte) {
  SendMix m;
  m.level = byte >> 5;
  m.shift = uint8_t(7 - m.level);
  const uint8_t pan = byte & 0x1F;
  m.far_shift = (pan & 15) >> 1;
  m.keep = m.level > 0 ? -1 : 0;
  m.far_keep = (pan & 15) == 15 ? 0 : -1;
  m.three_quarters = (pan & 1) ? -1 : 0;
  m.far_left = (pan & 0x10) ? 0 : -1;
  return m;
}

SlotParams decode_slot(const uint8_t* r) {
  SlotParams p;
  p.key_on = (r[0] & 0x08) != 0;
  p.sign_xor = kSignXor[(r[0] >> 1) & 3];
  p.source = uint8_t((be16(r) >> 7) & 3);
  p.loop_mode = (r[1] >> 5) & 3;
  p.pcm8 = (r[1] & 0x10) != 0;
  p.start = uint32_t(r[1] & 0x0F) << 16 | be16(r + 2);
  p.loop_start = be16(r + 4);
  p.loop_end = be16(r + 6);
  p.loop_start_fixed = int64_t(p.loop_start) << 14;
  p.loop_end_fixed = int64_t(p.loop_end) << 14;
  p.kind = p.source == 0 ? (p.pcm8 ? kRam8 : kRam16) : p.source == 1 ? kNoise : kSilent;

  p.rate[0] = r[9] & 0x1F;
  p.rate[1] = uint8_t((be16(r + 8) >> 6) & 0x1F);
  p.rate[2] = r[8] >> 3;
  p.rate[3] = r[11] & 0x1F;
  p.hold = (r[9] & 0x20) != 0;
  p.loop_start_link = (r[10] & 0x40) != 0;
  p.decay_level = uint8_t((be16(r + 10) >> 5) & 0x1F);
  // Bits 3-6 are a two's complement nibble, -8 to 7: 15 becomes 15 - 16 = -1.
  const int32_t octave = int32_t((r[16] >> 3) & 0x0F) - ((r[16] & 0x40) ? 16 : 0);
  const uint32_t krs = (r[10] >> 2) & 0x0F;
  p.key_scale = krs == 15 ? 0 : uint8_t(std::clamp(int32_t(krs) + octave, 0, 15));
  for (int state = 0; state < 4; ++state) {
    // A zero rate keeps increment 0 whatever the key scale, so the envelope stands still in that
    // state.
    if (p.rate[state] == 0) continue;
    const uint32_t rr = 2 * std::min<uint32_t>(p.rate[state] + p.key_scale, 31);
    // The envelope moves one level step per 0x8000 accumulated: rr = 62 gives 6 << 15, six steps a
    // sample.
    p.env_inc[state] = ((rr & 3) + 4) << (rr >> 2);
    if (state == 0) {
      // At most one attack step every two samples; from rr = 50 on, attack_shifts speeds the
      // attack up instead.
      p.env_inc[0] = std::min<uint32_t>(p.env_inc[0], 0x4000);
      attack_shifts(rr, p.attack_shift, p.attack_shift_alt);
    }
  }

  p.no_stack = (r[12] & 0x02) != 0;
  p.direct = (r[12] & 0x01) != 0;
  p.total_level = r[13];
  // 64 attenuation steps halve the output, so 16 total levels do.
  p.total_attenuation = 4 * p.total_level;
  p.mod_level = r[14] >> 4;
  p.mod_x = uint8_t((be16(r + 14) >> 6) & 0x3F);
  p.mod_y = r[15] & 0x3F;

  p.octave_shift = uint8_t(octave + 8);
  p.f = (be16(r + 16) & 0x3FF) | 0x400;
  // At octave 0 and f = 0x400 this is (0x400 << 8) >> 4 = 16,384, exactly one sample.
  p.step = (p.f << p.octave_shift) >> 4;

  p.lfo_reset = (r[18] & 0x80) != 0;
  const uint32_t lfo_f = (r[18] >> 2) & 0x1F;
  // A phase step lasts reload + 1 samples: 1,021 at frequency 0, 2 at frequency 31.
  p.lfo_reload = uint16_t(((8 - (lfo_f & 3)) * 128 >> (lfo_f >> 2)) - 4);
  p.pitch_wave = uint8_t((be16(r + 18) >> 8) & 3);
  p.pitch_depth = uint8_t((be16(r + 18) >> 5) & 7);
  p.amp_wave = (r[19] >> 3) & 3;
  p.amp_depth = r[19] & 7;
  p.pitch_shift = p.pitch_depth ? uint8_t(7 - p.pitch_depth) : 0;
  p.pitch_keep = p.pitch_depth ? -1 : 0;
  p.amp_shift = p.amp_depth ? uint8_t(7 - p.amp_depth) : 8;
  p.pitch_noise = p.pitch_wave == 3 ? -1 : 0;
  p.amp_noise = p.amp_wave == 3 ? -1 : 0;

  p.effect_input = (r[21] >> 3) & 0x0F;
  p.effect_level = r[21] & 7;
  p.effect_shift = uint8_t(7 - p.effect_level);
  // The inputs that no effect program reads take nothing.
  p.effect_keep = p.effect_level && p.effect_input < DspState::kReadInputs ? -1 : 0;
  p.direct_send = decode_send(r[22]);
  p.effect_return = decode_send(r[23]);
  return p;
}

}  // namespace kelvarn::sound
