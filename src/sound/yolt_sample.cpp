// One output sample of the chip: every slot's LFO, envelope, sample read, pitch advance and
// attenuation, their direct and effect sends, the effect processor and the master volume.
// The slot loop runs 1.4 million times a second: it works from the decoded slot fields, and the
// choices that differ from slot to slot (LFO waveform, pans, send levels) are table lookups and
// masks rather than branches.
#include <algorithm>

#include "sound/yolt_chip.h"

namespace kelvarn::sound {

namespace {

constexpr int32_t kMasterGain[16] = {0, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 256};
constexpr int64_t kFixedOne = 16384;  // positions advance in 1/16,384 sample units

int32_t clamp16(int32_t v) { return std::clamp(v, -32768, 32767); }

// The LFO waveforms by phase q: saw, square, triangle (the fourth, noise, takes the slot's noise
// byte instead, and its rows stay zero).
struct LfoTables {
  int8_t pitch[4][256];  // signed, -128..126
  uint8_t amp[4][256];   // 0..254
};

constexpr LfoTables make_lfo_tables() {
  LfoTables t{};
  for (int32_t q = 0; q < 256; ++q) {
    t.pitch[0][q] = int8_t((q & 0xFE) - 128);
    t.pitch[1][q] = int8_t(q < 128 ? 126 : -128);
    t.pitch[2][q] = int8_t(q <= 63 ? 2 * q : q <= 191 ? 2 * (127 - q) : 2 * (q - 256));
    t.amp[0][q] = uint8_t(q & 0xFE);
    t.amp[1][q] = uint8_t(q < 128 ? 0 : 254);
    t.amp[2][q] = uint8_t((q > 127 ? 2 * (255 - q) : 2 * q) & 0xFE);
  }
  return t;
}

constexpr LfoTables kLfo = make_lfo_tables();

// a where mask is all zeros, b where it is all ones.
[[gnu::always_inline]] inline int32_t pick(int32_t mask, int32_t a, int32_t b) { return a ^ ((a ^ b) & mask); }

[[gnu::always_inline]] inline void lfo_step(SlotState& st, const SlotParams& p, uint8_t noise_byte) {
  if (p.lfo_reset) {
    st.lfo_phase = 0;
    st.lfo_count = 0;
  } else if (st.lfo_count == 0) {
    ++st.lfo_phase;
    st.lfo_count = p.lfo_reload;
    st.lfo_noise = noise_byte;
  } else {
    --st.lfo_count;
  }
}

[[gnu::always_inline]] inline void envelope_step(SlotState& st, const SlotParams& p) {
  if (st.state == kDecay1 && (st.level >> 5) == p.decay_level) st.state = kDecay2;
  const uint32_t inc = p.env_inc[st.state & 3];
  if (inc == 0) return;
  const uint32_t sum = st.rate_acc + inc;
  uint32_t n = sum >> 15;
  st.rate_acc = sum & 0x7FFF;
  if (st.state != kAttack) {
    st.level = uint16_t(std::min<uint32_t>(st.level + n, 1023));
    return;
  }
  for (; n > 0 && st.level > 0; --n) {
    const uint32_t j = st.attack_alt ? p.attack_shift_alt : p.attack_shift;
    const int32_t level = st.level;
    st.level = uint16_t(std::max(level - ((level + (1 << j)) >> j), 0));
    st.attack_alt = !st.attack_alt;
    if (st.level == 0) st.state = kDecay1;
  }
}

// Moves the position by one step and applies the loop mode at the loop's ends.
[[gnu::always_inline]] inline void advance(SlotState& st, const SlotParams& p, uint32_t step) {
  int64_t c = int64_t(st.pos) * kFixedOne + st.frac;
  const int64_t start = p.loop_start_fixed, end = p.loop_end_fixed;
  if (!st.reverse) {
    c += step;
    if (c > end + (kFixedOne - 1)) [[unlikely]] {
      switch (p.loop_mode) {
        case 0:
          st.stopped = true;
          c = end;
          break;
        case 1: c = p.loop_start < p.loop_end ? c + start - end : start; break;
        default:
          st.reverse = true;
          c = std::max(start, 2 * end - c);
      }
    }
  } else {
    c -= step;
    if (c < start) [[unlikely]] {
      if (p.loop_mode == 3) {
        st.reverse = false;
        c = std::min(end, 2 * start - c);
      } else {
        c += end - start;
      }
    }
  }
  st.pos = uint32_t(c >> 14);
  st.frac = uint32_t(c & (kFixedOne - 1));
  if (st.state == kAttack && p.loop_start_link && p.loop_start <= st.pos) st.state = kDecay1;
}

[[gnu::always_inline]] inline void send(const SendMix& m, int32_t v, int32_t& left, int32_t& right) {
  const int32_t d = (v >> m.shift) & m.keep;
  const int32_t q = (d >> m.far_shift) & m.far_keep;
  const int32_t q3 = q * 3;
  const int32_t far = pick(m.three_quarters, q, (q3 + ((q3 >> 31) & 3)) >> 2);  // x 3/4 toward zero
  const int32_t l = pick(m.far_left, d, far);
  left += l;
  right += l ^ d ^ far;  // the other of the two
}

}  // namespace

// The slot's interpolated sample at its position, and the step to the next one.
[[gnu::always_inline]] inline int32_t YoltChip::slot_value(uint32_t s, int32_t noise_sample) {
  SlotState& st = slots[s];
  const SlotParams& p = params[s];
  uint32_t a = st.pos, b, w;
  if (p.mod_level < 5) {
    b = a + 1;
    if (b > p.loop_end) [[unlikely]]
      b = p.loop_mode == 1 && p.loop_start < p.loop_end ? b + p.loop_start - p.loop_end : p.loop_end;
    w = (st.frac >> 8) & 63;
  } else {
    // Frequency modulation from two slots' recent outputs; age 0 is this sample's, 1 the last.
    const uint32_t g = sample_count;
    int32_t m = 0;
    for (uint32_t x : {p.mod_x, p.mod_y}) {
      const uint32_t i = (s + x) & 31;
      const uint32_t age = (i < s ? 0 : 1) + (x < 28 || x >= 60 ? 1 : 0);
      m += stack[(g - age) & 1][i];
    }
    int64_t pos64 = int64_t(st.pos) * 64 + ((st.frac >> 8) & 63);
    pos64 += p.mod_level < 10 ? m >> (10 - p.mod_level) : int64_t(m) * (1 << (p.mod_level - 10));
    a = uint32_t(pos64 >> 6);
    b = a + 1;
    w = uint32_t(pos64) & 63;
  }
  int32_t sa, sb;
  switch (p.kind) {
    case kRam16: {
      const uint8_t* qa = ram + ((p.start + 2 * a) & 0x7FFFE);
      const uint8_t* qb = ram + ((p.start + 2 * b) & 0x7FFFE);
      sa = int16_t(uint16_t((qa[0] << 8 | qa[1]) ^ p.sign_xor));
      sb = int16_t(uint16_t((qb[0] << 8 | qb[1]) ^ p.sign_xor));
      break;
    }
    case kRam8:
      sa = int16_t(uint16_t((ram[(p.start + a) & 0x7FFFF] << 8) ^ p.sign_xor));
      sb = int16_t(uint16_t((ram[(p.start + b) & 0x7FFFF] << 8) ^ p.sign_xor));
      break;
    case kNoise: sa = sb = noise_sample; break;
    default: sa = sb = 0;
  }
  const int32_t v = (sa * int32_t(64 - w) + sb * int32_t(w)) >> 6;

  const int32_t o = pick(p.pitch_noise, kLfo.pitch[p.pitch_wave][st.lfo_phase], int8_t(st.lfo_noise) & ~1);
  int32_t f = int32_t(p.f);
  f += (((o >> p.pitch_shift) & p.pitch_keep) * f) >> 10;
  advance(st, p, (uint32_t(std::max(f, 0)) << p.octave_shift) >> 4);
  return v;
}

StereoSample YoltChip::yolt_sample() {
  noise = (noise >> 1 & ~0x10000u) | ((noise ^ noise >> 5) & 1) << 16;
  const uint8_t noise_byte = uint8_t(noise >> 3);
  const int32_t noise_sample = int16_t(uint16_t((noise & 0xFF) << 8));
  const int32_t effects_keep = effects_on ? -1 : 0;
  int32_t mix[DspState::kChannels] = {};
  int32_t left = 0, right = 0;
  const uint32_t half = sample_count & 1;
  for (uint32_t s = 0; s < kSlots; ++s) {
    SlotState& st = slots[s];
    const SlotParams& p = params[s];
    lfo_step(st, p, noise_byte);
    if (st.state == kRelease && st.level >= 960 && !p.direct) {
      if (!p.no_stack) stack[half][s] = 0;
      continue;
    }
    envelope_step(st, p);
    int32_t v = st.stopped ? 0 : slot_value(s, noise_sample);
    if (!p.direct) {
      if (st.level >= 960) {
        v = 0;
      } else {
        const int32_t level = st.state == kAttack && p.hold ? 0 : st.level;
        const int32_t u = pick(p.amp_noise, kLfo.amp[p.amp_wave][st.lfo_phase], st.lfo_noise & 0xFE);
        const int32_t t = std::min(level + p.total_attenuation + (u >> p.amp_shift), 1023);
        v = (v * (127 - (t & 63))) >> ((t >> 6) + 7);
      }
    }
    if (!p.no_stack) stack[half][s] = int16_t(clamp16(v));
    mix[p.effect_input] += ((v * 256) >> p.effect_shift) & (p.effect_keep & effects_keep);
    send(p.direct_send, v, left, right);
  }
  if (program_changed) {
    program_changed = false;
    dsp.identify_dsp_program(regs.data());
  }
  if (effects_on && dsp.kind != 0) {
    int32_t out[DspState::kChannels];
    for (int32_t& in : mix) in = std::clamp(in, -0x800000, 0x7FFFFF);
    dsp.yolt_dsp(regs.data(), mix, out);
    for (uint32_t k = 0; k < DspState::kChannels; ++k) {
      regs[kEffectOutputs + 2 * k] = uint8_t(uint32_t(out[k]) >> 8);
      regs[kEffectOutputs + 2 * k + 1] = uint8_t(out[k]);
      if (params[k].effect_return.level > 0) send(params[k].effect_return, out[k], left, right);
    }
  }
  ++sample_count;
  const int32_t g = kMasterGain[regs[kMasterVolume] & 0x0F];
  return {int16_t(clamp16((g * left) >> 8)), int16_t(clamp16((g * right) >> 8))};
}

}  // namespace kelvarn::sound
