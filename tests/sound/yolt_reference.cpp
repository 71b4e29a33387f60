/*
 * Computes one stereo sample per call straight from the register bytes, keeping only running state
 * in the chip object. A sample steps the noise register, then takes the slots in ascending order
 * through LFO, envelope and generate, then runs the effect program and applies the master gain.
 * The order matters: modulated slots read stack entries that lower slots have just written, and
 * the sample count picks which of the two stack rows is current. Register writes touch slot state
 * only through key-on execute.
 */
#include "sound/yolt_reference.h"

#include <algorithm>

namespace kelvarn::sound::testing {

namespace {

// Register field of slot s: bits [shift, shift + width) of byte k (or of the big-endian word at k).
uint32_t byte_field(const YoltChip& c, uint32_t s, uint32_t k, uint32_t shift, uint32_t width) {
  return (c.regs[32 * s + k] >> shift) & ((1u << width) - 1);
}
uint32_t word_field(const YoltChip& c, uint32_t s, uint32_t k, uint32_t shift, uint32_t width) {
  const uint32_t w = uint32_t(c.regs[32 * s + k]) << 8 | c.regs[32 * s + k + 1];
  return (w >> shift) & ((1u << width) - 1);
}

// Four-bit two's complement: 7 is the highest octave, 8 means -8 and 15 means -1.
int32_t octave(const YoltChip& c, uint32_t s) {
  const int32_t o = int32_t(byte_field(c, s, 16, 3, 4));
  return o >= 8 ? o - 16 : o;
}

int32_t key_scale(const YoltChip& c, uint32_t s) {
  const int32_t krs = int32_t(byte_field(c, s, 10, 2, 4));
  if (krs == 15) return 0;
  return std::clamp(krs + octave(c, s), 0, 15);
}

uint32_t rate_of(const YoltChip& c, uint32_t s, uint8_t state) {
  switch (state) {
    case 0: return byte_field(c, s, 9, 0, 5);
    case 1: return word_field(c, s, 8, 6, 5);
    case 2: return byte_field(c, s, 8, 3, 5);
    default: return byte_field(c, s, 11, 0, 5);
  }
}

// One execute acts on all 32 slots: a clear key-on bit releases a slot, a set one starts it only
// from release, so sounding slots keep their position.
void key_on_execute(YoltChip& c) {
  for (uint32_t s = 0; s < 32; ++s) {
    SlotState& st = c.slots[s];
    if (byte_field(c, s, 0, 3, 1) == 0) {
      st.state = 3;
    } else if (st.state == 3) {
      st.pos = st.frac = st.rate_acc = 0;
      st.attack_alt = st.stopped = st.reverse = false;
      const int32_t r = int32_t(rate_of(c, s, 0)) + key_scale(c, s);
      // Level is attenuation, 0 being loudest. A scaled rate of 32 or more skips the attack and
      // starts at full volume.
      if (r < 32) {
        st.level = 640;
        st.state = 0;
      } else {
        st.level = 0;
        st.state = 1;
      }
    }
  }
}

void envelope(YoltChip& c, uint32_t s, int32_t k) {
  SlotState& st = c.slots[s];
  // Tested before the rate is read, so the new state's rate applies in this same sample. A field
  // of 2 matches levels 64 to 95; a sample adds at most 6, so steady registers can't step over
  // that window.
  if (st.state == 1 && (st.level >> 5) == word_field(c, s, 10, 5, 5)) st.state = 2;
  const int32_t rate = int32_t(rate_of(c, s, st.state));
  if (rate == 0) return;
  const int32_t r = 2 * std::min(rate + k, 31);
  // Counts 1/32,768 level steps: r = 20 gives 4 << 5 = 128, one step every 256 samples. The attack
  // cap below allows one step every two samples at most.
  int64_t inc = int64_t((r & 3) + 4) << (r >> 2);
  if (st.state == 0) inc = std::min<int64_t>(inc, 0x4000);
  const int64_t sum = st.rate_acc + inc;
  int64_t n = sum >> 15;
  st.rate_acc = uint32_t(sum & 0x7FFF);
  if (st.state != 0) {
    st.level = uint16_t(std::min<int64_t>(st.level + n, 1023));
    return;
  }
  while (n-- > 0 && st.level > 0) {
    int j = 4;
    if (r == 52) j = 3;
    if (r == 56) j = 2;
    if (r >= 60) j = 1;
    if (r == 50) j = st.attack_alt ? 3 : 4;
    if (r == 54) j = st.attack_alt ? 2 : 3;
    if (r == 58) j = st.attack_alt ? 1 : 2;
    const int32_t level = st.level;
    // Removes a fraction of the remaining attenuation: 640 with j = 4 loses 656 >> 4 = 41. Adding
    // 1 << j makes the loss at least 1, so level 0 is always reached.
    st.level = uint16_t(std::max(level - ((level + (1 << j)) >> j), 0));
    st.attack_alt = !st.attack_alt;
    if (st.level == 0) st.state = 1;
  }
}

int32_t sample_at(const YoltChip& c, uint32_t s, int64_t i) {
  const uint32_t source = word_field(c, s, 0, 7, 2);
  if (source == 1) return int16_t(uint16_t((c.noise & 0xFF) << 8));
  if (source != 0) return 0;
  const uint32_t start = (uint32_t(byte_field(c, s, 1, 0, 4)) << 16) | word_field(c, s, 2, 0, 16);
  const uint16_t xors[4] = {0x0000, 0x7FFF, 0x8000, 0xFFFF};
  const uint16_t x = xors[byte_field(c, s, 0, 1, 2)];
  // The index may be negative under modulation. The unsigned sum wraps at a multiple of the RAM
  // size, so -1 reads the entry before the start.
  if (byte_field(c, s, 1, 4, 1)) return int16_t(uint16_t((c.ram[(start + uint64_t(i)) % 0x80000] << 8) ^ x));
  const uint32_t at = uint32_t((start + 2 * uint64_t(i)) % 0x80000) & ~1u;
  return int16_t(uint16_t((c.ram[at] << 8 | c.ram[at + 1]) ^ x));
}

// Level 7 passes v whole and each level below halves it. Pan bit 4 picks the side left at full
// strength; pan 3 gives the other side 3/4 of a half, and 15 mutes it.
void mix_send(int32_t v, uint32_t level, uint32_t pan, int32_t& left, int32_t& right) {
  if (level == 0) return;
  const int32_t d = v >> (7 - level);
  int32_t q = 0;
  if ((pan & 15) != 15) {
    q = d >> ((pan & 15) >> 1);
    if (pan & 1) q = q * 3 / 4;
  }
  if (pan & 16) {
    left += d;
    right += q;
  } else {
    left += q;
    right += d;
  }
}

int32_t generate(YoltChip& c, uint32_t s) {
  SlotState& st = c.slots[s];
  const uint32_t g = c.sample_count;
  const int64_t lsa = word_field(c, s, 4, 0, 16), lea = word_field(c, s, 6, 0, 16);
  const uint32_t mode = byte_field(c, s, 1, 5, 2);
  int32_t v = 0;
  if (!st.stopped) {
    int64_t p = int64_t(st.pos) * 64 + (st.frac >> 8);
    int64_t a, b;
    const int32_t level = int32_t(byte_field(c, s, 14, 4, 4));
    if (level < 5) {
      a = st.pos;
      b = int64_t(uint32_t(st.pos + 1));
      // The loop end stands for the loop start, so its neighbour is start + 1: with a loop from 2
      // to 5, entry 6 becomes 3.
      if (b > lea) b = (mode == 1 && lsa < lea) ? b + lsa - lea : lea;
    } else {
      int32_t m = 0;
      for (uint32_t x : {word_field(c, s, 14, 6, 6), word_field(c, s, 14, 0, 6)}) {
        const uint32_t i = (s + x) % 32;
        // Slots below s have already run this sample, so age 0 is their new output; the others
        // still hold older ones. Age 2 lands on the current row, which slot i has not yet
        // overwritten.
        const uint32_t age = (i < s ? 0 : 1) + ((x < 28 || x >= 60) ? 1 : 0);
        m += c.stack[(g - age) % 2][i];
      }
      if (level < 10) p += m >> (10 - level);
      else p += int64_t(m) * (int64_t(1) << (level - 10));
      // The shift rounds down, so p = -1 gives entry -1 with weight 63.
      a = p >> 6;
      b = a + 1;
    }
    const int64_t w = p & 63;
    v = int32_t((sample_at(c, s, a) * (64 - w) + sample_at(c, s, b) * w) >> 6);

    int64_t f = word_field(c, s, 16, 0, 10) | 0x400;
    const int32_t depth = int32_t(word_field(c, s, 18, 5, 3));
    if (depth > 0) {
      const int32_t q = c.slots[s].lfo_phase;
      int32_t o = 0;
      switch (word_field(c, s, 18, 8, 2)) {
        case 0: o = (q & 0xFE) - 128; break;
        case 1: o = q < 128 ? 126 : -128; break;
        case 2: o = q <= 63 ? 2 * q : q <= 191 ? 2 * (127 - q) : 2 * (q - 256); break;
        case 3: o = int8_t(st.lfo_noise) & ~1; break;
      }
      f += ((o >> (7 - depth)) * f) >> 10;
    }
    if (f < 0) f = 0;
    // Adding 8 keeps the shift count from going negative at octave -8. At octave 0, f = 1,024
    // gives 16,384, one entry per sample.
    const int64_t step = (f << (octave(c, s) + 8)) >> 4;
    int64_t pos = int64_t(st.pos) * 16384 + st.frac;
    const int64_t E = lea * 16384, S = lsa * 16384;
    if (st.reverse) {
      pos -= step;
      if (pos < S) {
        if (mode == 3) {
          st.reverse = false;
          pos = std::min(E, 2 * S - pos);
        } else {
          pos = pos + E - S;
        }
      }
    } else {
      pos += step;
      // The end entry plays through its whole fraction: with the end at 5, position 5.5 stays and
      // 6 loops.
      if (pos > E + 0x3FFF) {
        if (mode == 0) {
          st.stopped = true;
          pos = E;
        } else if (mode == 1) {
          pos = lsa < lea ? pos + S - E : S;
        } else {
          st.reverse = true;
          pos = std::max(S, 2 * E - pos);
        }
      }
    }
    st.pos = uint32_t(pos >> 14);
    st.frac = uint32_t(pos & 0x3FFF);
    // Runs after this sample's envelope step, so decay begins with the next sample.
    if (st.state == 0 && byte_field(c, s, 10, 6, 1) && lsa <= st.pos) st.state = 1;
  }
  if (byte_field(c, s, 12, 0, 1)) return v;
  if (st.level >= 960) return 0;
  int32_t t = (st.state == 0 && byte_field(c, s, 9, 5, 1)) ? 0 : st.level;
  t += 4 * int32_t(byte_field(c, s, 13, 0, 8));
  const int32_t depth = int32_t(byte_field(c, s, 19, 0, 3));
  if (depth > 0) {
    const int32_t q = st.lfo_phase;
    int32_t u = 0;
    switch (byte_field(c, s, 19, 3, 2)) {
      case 0: u = q & 0xFE; break;
      case 1: u = q < 128 ? 0 : 254; break;
      case 2: u = (q > 127 ? 2 * (255 - q) : 2 * q) & 0xFE; break;
      case 3: u = st.lfo_noise & 0xFE; break;
    }
    t += u >> (7 - depth);
  }
  t = std::min(t, 1023);
  // Every 64 units of t halve the output and the low six bits interpolate between: t = 0 scales by
  // 127/128, t = 32 by 95/128, t = 64 by 127/256.
  return (v * (127 - (t & 63))) >> ((t >> 6) + 7);
}

}  // namespace

void reference_write_reg8(YoltChip& c, uint32_t offset, uint8_t value) {
  if (offset >= 0xEE4) return;
  if (offset < 0x400 && offset % 32 == 0) {
    // The execute bit is stripped before storing, and the store comes first so that the execute
    // sees the new key-on bit.
    c.regs[offset] = value & 0xEF;
    if (value & 0x10) key_on_execute(c);
    return;
  }
  if (offset >= 0x800 && offset < 0xC00 && c.regs[offset] != value) c.program_changed = true;
  c.regs[offset] = value;
}

StereoSample reference_sample(YoltChip& c) {
  const uint32_t old = c.noise;
  c.noise = (old >> 1 & ~0x10000u) | (((old & 1) ^ ((old >> 5) & 1)) << 16);
  int32_t mix[16] = {};
  int32_t left = 0, right = 0;
  const uint32_t g = c.sample_count;
  for (uint32_t s = 0; s < 32; ++s) {
    SlotState& st = c.slots[s];
    if (byte_field(c, s, 18, 7, 1)) {
      st.lfo_phase = 0;
      st.lfo_count = 0;
    } else if (st.lfo_count == 0) {
      st.lfo_phase = uint8_t(st.lfo_phase + 1);
      const uint32_t f = byte_field(c, s, 18, 2, 5);
      // Frequency 5 gives (7 * 128 >> 1) - 4 = 444. The reload takes a sample itself, so the phase
      // moves every 445 samples.
      st.lfo_count = uint16_t(((8 - (f & 3)) * 128 >> (f >> 2)) - 4);
      st.lfo_noise = uint8_t((c.noise >> 3) & 0xFF);
    } else {
      st.lfo_count--;
    }
    const bool direct = byte_field(c, s, 12, 0, 1);
    const bool no_stack = byte_field(c, s, 12, 1, 1);
    if (st.state == 3 && st.level >= 960 && !direct) {
      // A silent released slot skips envelope and position, though its LFO has already stepped.
      // Zeroing its entry keeps modulated slots from reading stale output.
      if (!no_stack) c.stack[g & 1][s] = 0;
      continue;
    }
    envelope(c, s, key_scale(c, s));
    const int32_t v = generate(c, s);
    if (!no_stack) c.stack[g & 1][s] = int16_t(std::clamp(v, -32768, 32767));
    const uint32_t e = byte_field(c, s, 21, 0, 3);
    // The effect mix carries eight fraction bits; sums are clamped to signed 24 bits before the
    // program runs.
    if (c.effects_on && e > 0) mix[byte_field(c, s, 21, 3, 4)] += (v * 256) >> (7 - e);
    mix_send(v, byte_field(c, s, 22, 5, 3), byte_field(c, s, 22, 0, 5), left, right);
  }
  if (c.program_changed) {
    c.program_changed = false;
    c.dsp.identify_dsp_program(c.regs.data());
  }
  if (c.effects_on && c.dsp.kind != 0) {
    int32_t out[16];
    for (int32_t& x : mix) x = std::clamp(x, -0x800000, 0x7FFFFF);
    c.dsp.yolt_dsp(c.regs.data(), mix, out);
    for (uint32_t k = 0; k < 16; ++k) {
      // Effect outputs go back into the register image, high byte first, so later register
      // comparisons include them.
      c.regs[0xEC0 + 2 * k] = uint8_t(uint16_t(out[k]) >> 8);
      c.regs[0xEC1 + 2 * k] = uint8_t(out[k] & 0xFF);
      mix_send(out[k], byte_field(c, k, 23, 5, 3), byte_field(c, k, 23, 0, 5), left, right);
    }
  }
  c.sample_count++;
  const int32_t gains[16] = {0, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 256};
  const int32_t gain = gains[c.regs[0x401] & 15];
  // A gain of 256 is unity. Clamping comes last, so loud sums saturate instead of wrapping.
  return {int16_t(std::clamp((gain * left) >> 8, -32768, 32767)),
          int16_t(std::clamp((gain * right) >> 8, -32768, 32767))};
}

}  // namespace kelvarn::sound::testing
