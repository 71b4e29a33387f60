// One slot over a run of samples: LFO, envelope, sample read, pitch advance and attenuation, its
// stack entries and its direct and effect sends. This loop runs 1.4 million times a second: the
// slot's state stays in registers for the whole run, the sample source and modulation are fixed
// per compiled loop, and the pitch step and LFO attenuation are worked out only when the LFO moves.
#include <immintrin.h>

#include <algorithm>

#include "sound/lfo_steps_avx2.h"
#include "sound/modulated_reads_avx2.h"
#include "sound/slot_sends_avx2.h"
#include "sound/stretch_reads_avx2.h"
#include "sound/yolt_block.h"

namespace kelvarn::sound {

namespace {

constexpr int64_t kFixedOne = 16384;  // positions advance in 1/16,384 sample units
// The position is a 32-bit sample index over a 14-bit fraction: keeping the low 46 bits of the
// fixed-point value is storing and reloading the two.
constexpr int64_t kPositionMask = (int64_t(1) << 46) - 1;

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

// The position step at pitch LFO value o (-128..126); it grows with o.
uint32_t step_at(const SlotParams& p, int32_t o) {
  int32_t f = int32_t(p.f);
  f += (((o >> p.pitch_shift) & p.pitch_keep) * f) >> 10;
  return (uint32_t(std::max(f, 0)) << p.octave_shift) >> 4;
}

// The position step at the slot's LFO phase.
uint32_t pitch_step(const SlotParams& p, const SlotState& st) {
  return step_at(p, pick(p.pitch_noise, kLfo.pitch[p.pitch_wave][st.lfo_phase], int8_t(st.lfo_noise) & ~1));
}

// Total level and amplitude LFO at the slot's LFO phase, in attenuation steps.
int32_t lfo_attenuation(const SlotParams& p, const SlotState& st) {
  const int32_t u = pick(p.amp_noise, kLfo.amp[p.amp_wave][st.lfo_phase], st.lfo_noise & 0xFE);
  return p.total_attenuation + (u >> p.amp_shift);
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

// Moves the fixed-point position c by one step and applies the loop mode at the loop's ends.
[[gnu::always_inline]] inline void advance(SlotState& st, const SlotParams& p, int64_t& c, uint32_t step) {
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
  c &= kPositionMask;
  if (st.state == kAttack && p.loop_start_link && p.loop_start <= uint32_t(c >> 14)) st.state = kDecay1;
}

// The two entries of a sample in RAM at a and b, sign control applied, as the high and low halves
// of one word.
template <SampleKind kKind>
[[gnu::always_inline]] inline uint32_t read_pair(const uint8_t* ram, const SlotParams& p, uint32_t a, uint32_t b) {
  const uint32_t sign = p.sign_xor * 0x10001u;
  if constexpr (kKind == kRam16) {
    const uint32_t at = (p.start + 2 * a) & 0x7FFFE;
    if (b == a + 1 && at != 0x7FFFE) [[likely]] {
      const uint8_t* q = ram + at;  // both entries in one big-endian word
      return (uint32_t(q[0]) << 24 | q[1] << 16 | q[2] << 8 | q[3]) ^ sign;
    }
    const uint8_t* qa = ram + at;
    const uint8_t* qb = ram + ((p.start + 2 * b) & 0x7FFFE);
    return (uint32_t(qa[0]) << 24 | qa[1] << 16 | qb[0] << 8 | qb[1]) ^ sign;
  } else {
    return (uint32_t(ram[(p.start + a) & 0x7FFFF]) << 24 | ram[(p.start + b) & 0x7FFFF] << 8) ^ sign;
  }
}

// The sample between the two entries of a pair, w / 64 of the way to the second.
[[gnu::always_inline]] inline int32_t interpolate(uint32_t pair, uint32_t w) {
  const int32_t sa = int32_t(pair) >> 16;
  const int32_t sb = int32_t(pair << 16) >> 16;
  return (sa * 64 + (sb - sa) * int32_t(w)) >> 6;  // sa (64 - w) + sb w
}

// Where slot s's modulation selector x reads: the source slot's stack entries, shifted by its age
// (0 this sample's, 1 the last one's, 2 the one before).
const int16_t* modulation_source(YoltBlock& b, uint32_t s, uint32_t x) {
  const uint32_t i = (s + x) & 31;
  const uint32_t age = (i < s ? 0 : 1) + (x < 28 || x >= 60 ? 1 : 0);
  return b.stack[i] + 2 - age;
}

// One slot's run. Most samples are quiet: the envelope only accumulates and the position moves
// inside the loop at any step the LFO may give it. A span of quiet samples is made with the level
// fixed, in parts between the LFO's steps, each with its pitch step and attenuation fixed; the
// samples around them, where something turns, take the full step. The run's values reach the
// stack and the sends in passes over the whole run.
template <SampleKind kKind, bool kModulated>
class SlotRun {
 public:
  // Stack entries before sample stack_from need not be kept: no slot reads them.
  SlotRun(const uint8_t* ram, const SlotParams& p, SlotState& slot, uint32_t s, YoltBlock& b, uint32_t stack_from)
      : ram_(ram), p_(p), b_(b), st_(slot), c_(int64_t(slot.pos) * kFixedOne + slot.frac),
        stack_(b.stack[s] + 2), stack_from_(p.no_stack ? UINT32_MAX : stack_from), step_(pitch_step(p, slot)),
        step_max_(step_at(p, 126)), lfo_att_(lfo_attenuation(p, slot)) {
    if constexpr (kModulated) {
      mod_x_ = modulation_source(b, s, p.mod_x);
      mod_y_ = modulation_source(b, s, p.mod_y);
      // A span makes its values before it keeps them: a slot that reads its own entries goes
      // sample by sample.
      reads_itself_ = ((s + p.mod_x) & 31) == s || ((s + p.mod_y) & 31) == s;
      // The sum of the two scaled by 2^(level - 10).
      mod_down_ = p.mod_level < 10 ? 10 - p.mod_level : 0;
      mod_up_ = p.mod_level < 10 ? 1 : 1 << (p.mod_level - 10);
    }
  }

  [[gnu::always_inline]] void run(uint32_t n0, uint32_t end) {
    int32_t v[YoltBlock::kMaxSamples];
    uint32_t n = n0;
    while (n < end) {
      lfo_step(n);
      if (silent()) break;
      const uint32_t k = end - n < 2 || reads_itself_ ? 1 : quiet_samples(end - n);
      if (k >= 2) {
        quiet_span(n, k, v);
        n += k;
      } else {
        v[n] = step_after_lfo(n);
        if (reads_itself_) keep_stack(n, 1, v + n);
        ++n;
      }
    }
    if (n - n0 == 1) {
      output(n0, v[n0]);
    } else {
      outputs(n0, n - n0, v + n0);
    }
    if (n < end) {
      keep_stack(n, 1, nullptr);
      run_silent(n + 1, end);
    }
  }

  // Stores the position back into the slot.
  void store() {
    st_.pos = uint32_t(c_ >> 14);
    st_.frac = uint32_t(c_ & (kFixedOne - 1));
  }

 private:
  // Released and silent: skipped but for the LFO, until the next key on.
  bool silent() const { return st_.state == kRelease && st_.level >= 960 && !p_.direct; }

  void lfo_step(uint32_t n) {
    if (p_.lfo_reset) {
      st_.lfo_count = 0;
      if (st_.lfo_phase == 0) return;
      st_.lfo_phase = 0;
    } else if (st_.lfo_count == 0) {
      ++st_.lfo_phase;
      st_.lfo_count = p_.lfo_reload;
      st_.lfo_noise = b_.noise_byte[n];
    } else {
      --st_.lfo_count;
      return;
    }
    step_ = pitch_step(p_, st_);
    lfo_att_ = lfo_attenuation(p_, st_);
  }

  void run_silent(uint32_t n, uint32_t end) {
    for (uint32_t i = n; i < end; ++i) lfo_step(i);
    if (n < end) keep_stack(n, end - n, nullptr);
  }

  // The stack entries of samples n to n + k - 1: v clamped, or 0 without v.
  [[gnu::always_inline]] void keep_stack(uint32_t n, uint32_t k, const int32_t* __restrict v) {
    const uint32_t from = std::max(n, stack_from_);
    if (from >= n + k) return;
    int16_t* __restrict stack = stack_ + from;
    const uint32_t count = n + k - from;
    if (v == nullptr) {
      std::fill_n(stack, count, int16_t(0));
      return;
    }
    v += from - n;
    for (uint32_t j = 0; j < count; ++j) stack[j] = int16_t(std::clamp(v[j], -32768, 32767));
  }

  // The interpolated sample of sample n at position c.
  [[gnu::always_inline]] int32_t value(uint32_t n, int64_t c) const {
    uint32_t a, w;
    if constexpr (kModulated) {
      // Frequency modulation from two slots' recent outputs, in 1/64 samples.
      const int32_t m = mod_x_[n] + mod_y_[n];
      const int64_t pos64 = (c >> 8) + int64_t(m >> mod_down_) * mod_up_;
      a = uint32_t(pos64 >> 6);
      w = uint32_t(pos64) & 63;
    } else {
      a = uint32_t(c >> 14);
      w = uint32_t(c >> 8) & 63;
    }
    uint32_t next = a + 1;
    if (!kModulated && next > p_.loop_end) [[unlikely]]
      next = p_.loop_mode == 1 && p_.loop_start < p_.loop_end ? next + p_.loop_start - p_.loop_end : p_.loop_end;
    if constexpr (kKind == kRam16 || kKind == kRam8) {
      return interpolate(read_pair<kKind>(ram_, p_, a, next), w);
    } else if constexpr (kKind == kNoise) {
      return b_.noise_sample[n];
    } else {
      return 0;
    }
  }

  // The attenuation's multiplier and shift at the present level and LFO; multiplier 0 when
  // silent.
  void attenuation(int32_t& mul, int32_t& shift) const {
    if (st_.level >= 960) {
      mul = 0;
      shift = 0;
      return;
    }
    const int32_t level = st_.state == kAttack && p_.hold ? 0 : st_.level;
    const int32_t t = std::min(level + lfo_att_, 1023);
    mul = 127 - (t & 63);
    shift = (t >> 6) + 7;
  }

  // The stack entry and sends of sample n, whose value is v, without the passes' set-up.
  void output(uint32_t n, int32_t v) {
    if (n >= stack_from_) stack_[n] = int16_t(std::clamp(v, -32768, 32767));
    if (p_.effect_keep != 0 && b_.effects) b_.mix[p_.effect_input][n] += (v * 256) >> p_.effect_shift;
    send(p_.direct_send, v, b_.left[n], b_.right[n]);
  }

  // Stack entries and sends of samples n to n + k - 1, whose values are v.
  [[gnu::always_inline]] void outputs(uint32_t n, uint32_t k, const int32_t* __restrict v) {
    keep_stack(n, k, v);
    int32_t* __restrict mix = p_.effect_keep != 0 && b_.effects ? b_.mix[p_.effect_input] + n : nullptr;
    if (b_.avx2) return send_values_avx2(v, k, mix, p_.effect_shift, p_.direct_send, b_.left + n, b_.right + n);
    if (mix != nullptr) {
      const uint32_t shift = p_.effect_shift;
      for (uint32_t j = 0; j < k; ++j) mix[j] += (v[j] * 256) >> shift;
    }
    send_run(p_.direct_send, v, k, b_.left + n, b_.right + n);
  }

  // The value of sample n after its LFO step, taking every turn.
  int32_t step_after_lfo(uint32_t n) {
    envelope_step(st_, p_);
    int32_t v = 0;
    if (!st_.stopped) {
      v = value(n, c_);
      advance(st_, p_, c_, step_);
    }
    if (!p_.direct) {
      int32_t mul, shift;
      attenuation(mul, shift);
      v = (v * mul) >> shift;
    }
    return v;
  }

  // How many samples from sample n on (at most limit; sample n's LFO step done) are quiet: the
  // envelope level and state stay and the position, at the largest step the LFO gives, neither
  // leaves the loop nor ends an attack.
  uint32_t quiet_samples(uint32_t limit) const {
    uint32_t k = limit;
    if (st_.state == kDecay1 && (st_.level >> 5) == p_.decay_level) return 0;
    if (st_.state == kAttack && p_.loop_start_link) return 0;
    const uint32_t inc = p_.env_inc[st_.state & 3];
    if (inc != 0 && st_.rate_acc + k * inc > 0x7FFF) {
      if (st_.rate_acc > 0x7FFF) return 0;
      k = (0x7FFF - st_.rate_acc) / inc;
    }
    if (!st_.stopped && step_max_ != 0) {
      const int64_t room = st_.reverse ? c_ - p_.loop_start_fixed : p_.loop_end_fixed + (kFixedOne - 1) - c_;
      if (room < int64_t(k) * step_max_) k = room < 0 ? 0 : uint32_t(room / step_max_);
    }
    return k;
  }

  // How many of the next left quiet samples the LFO leaves at one step, their LFO counts taken.
  uint32_t next_part(uint32_t left) {
    if (p_.lfo_reset) return left;
    const uint32_t part = std::min<uint32_t>(left, st_.lfo_count + 1u);
    st_.lfo_count = uint16_t(st_.lfo_count - (part - 1));
    return part;
  }

  // Samples n to n + k - 1 into v[n] on, part by part between the LFO's steps.
  void quiet_span(uint32_t n, uint32_t k, int32_t* v) {
    st_.rate_acc += k * p_.env_inc[st_.state & 3];
    Stretch r{};
    bool stretch = false;
    if constexpr (!kModulated && (kKind == kRam16 || kKind == kRam8)) stretch = !st_.stopped && find_stretch(k, r);
    if constexpr (kKind == kRam16) {
      if (b_.avx2 && stretch) return read_span(r, n, k, v);
      if constexpr (kModulated)
        if (b_.avx2 && !st_.stopped) return read_modulated_span(n, k, v);
    }
    const uint32_t end = n + k;
    for (;;) {
      const uint32_t part = next_part(end - n);
      if (stretch) {
        read_stretch(r, part, v + n);
      } else {
        quiet_part(n, part, v);
      }
      n += part;
      if (n == end) break;
      lfo_step(n);
    }
    if (stretch) c_ = r.base + r.rel;
  }

  // The attenuation's multiplier and shift of a quiet part; a direct slot's values go out as they are.
  void part_attenuation(int32_t& mul, int32_t& shift) const {
    mul = 1;
    shift = 0;
    if (!p_.direct) attenuation(mul, shift);
  }

  // Samples n to n + k - 1 into v[n] on, at one pitch step and attenuation.
  void quiet_part(uint32_t n, uint32_t k, int32_t* v) {
    if (st_.stopped) {
      std::fill_n(v + n, k, 0);
      return;
    }
    const int64_t step = st_.reverse ? -int64_t(step_) : int64_t(step_);
    int32_t mul, shift;
    part_attenuation(mul, shift);
    for (uint32_t j = n; j < n + k; ++j, c_ += step) v[j] = (value(j, c_) * mul) >> shift;
  }

  // A stretch of sound RAM that holds every entry a span reads: the span's position is base + rel.
  struct Stretch {
    const uint8_t* q;
    int64_t base;
    int32_t rel;  // less than the loop's length in fixed point
  };

  // Whether every entry the k samples from the position on read, at the largest step the LFO
  // gives, lies short of the loop end and of the end of sound RAM, so that no read wraps; r is
  // then their stretch.
  bool find_stretch(uint32_t k, Stretch& r) const {
    const int64_t reach = int64_t(k - 1) * step_max_;
    const int64_t first = st_.reverse ? c_ - reach : c_, last = st_.reverse ? c_ : c_ + reach;
    const uint32_t low = uint32_t(first >> 14), high = uint32_t(last >> 14);
    if (high >= p_.loop_end) return false;
    constexpr uint32_t kBytes = kKind == kRam16 ? 2 : 1;
    const uint32_t at = (p_.start + kBytes * low) & 0x7FFFF;
    if (kKind == kRam16 ? at + 2 * (high - low) >= 0x7FFFE : at + (high - low) >= 0x7FFFF) return false;
    r.q = ram_ + (kKind == kRam16 ? at & ~1u : at);
    r.base = int64_t(low) << 14;
    r.rel = int32_t(c_ - r.base);
    return true;
  }

  // k values into v straight from the stretch, at the part's step and attenuation.
  void read_stretch(Stretch& r, uint32_t k, int32_t* __restrict v) {
    constexpr uint32_t kBytes = kKind == kRam16 ? 2 : 1;
    const int32_t step = st_.reverse ? -int32_t(step_) : int32_t(step_);
    int32_t mul, shift;
    part_attenuation(mul, shift);
    const uint8_t* q = r.q;
    const uint32_t sign = p_.sign_xor * 0x10001u;
    int32_t rel = r.rel;
    for (uint32_t j = 0; j < k; ++j, rel += step) {
      const uint8_t* e = q + kBytes * uint32_t(rel >> 14);
      const uint32_t pair = kKind == kRam16 ? uint32_t(e[0]) << 24 | e[1] << 16 | e[2] << 8 | e[3]
                                            : uint32_t(e[0]) << 24 | e[1] << 8;
      v[j] = (interpolate(pair ^ sign, uint32_t(rel >> 8) & 63) * mul) >> shift;
    }
    r.rel = rel;
  }

  // A step as the position moves: down in reverse.
  int32_t signed_step(uint32_t step) const { return st_.reverse ? -int32_t(step) : int32_t(step); }

  // The packed attenuation of a quiet part at the present level and LFO.
  int32_t packed_part_attenuation() const {
    int32_t mul, shift;
    part_attenuation(mul, shift);
    return packed_attenuation(mul, shift);
  }

  // Lays out part samples from j on at one step (signed) and packed attenuation a, eight at a time
  // (what a part writes past its end the next part overwrites), and moves p past them.
  [[gnu::target("avx2")]] static void lay_out_part(uint32_t j, uint32_t part, int32_t step, int32_t a, uint32_t& p,
                                                   int32_t* rel, int32_t* att) {
    const __m256i a8 = _mm256_set1_epi32(a), step8 = _mm256_set1_epi32(int32_t(8 * uint32_t(step)));
    __m256i q = _mm256_add_epi32(_mm256_set1_epi32(int32_t(p)),
                                 _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(step)));
    for (uint32_t i = 0; i < part; i += 8, q = _mm256_add_epi32(q, step8)) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(rel + j + i), q);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(att + j + i), a8);
    }
    p += part * uint32_t(step);
  }

  // Lays out the positions (their low 32 bits, from p on) and attenuations of the k quiet samples
  // from n on, part by part between the LFO's steps, the steps' values eight at a time, and moves
  // the position and the LFO past them. rel and att hold k rounded up to eight values and eight
  // more: those past k repeat the last.
  [[gnu::target("avx2")]] void lay_out_span(uint32_t n, uint32_t k, uint32_t p, int32_t* rel, int32_t* att) {
    const uint32_t first = p_.lfo_reset ? k : std::min<uint32_t>(k, st_.lfo_count + 1u);
    const uint32_t from = p;
    lay_out_part(0, first, signed_step(step_), packed_part_attenuation(), p, rel, att);
    if (first < k) {
      lay_out_stepped(n, first, k, p, rel, att);
    } else if (!p_.lfo_reset) {
      st_.lfo_count = uint16_t(st_.lfo_count - (k - 1));
    }
    c_ += int32_t(p - from);  // a span moves less than 2^31
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(rel + k), _mm256_set1_epi32(rel[k - 1]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(att + k), _mm256_set1_epi32(att[k - 1]));
  }

  // The parts from sample j on of the span of k samples from n on, each one after an LFO step.
  [[gnu::target("avx2")]] void lay_out_stepped(uint32_t n, uint32_t j, uint32_t k, uint32_t& p, int32_t* rel,
                                               int32_t* att) {
    const uint32_t period = p_.lfo_reload + 1u;
    const bool noise = p_.pitch_noise != 0 || p_.amp_noise != 0;
    alignas(8) uint8_t noise_bytes[8] = {};
    LfoSteps s{0, noise_bytes, 0, -1};
    if (p_.direct) {
      s.fixed_att = packed_attenuation(1, 0);
    } else if (st_.level >= 960) {
      s.fixed_att = packed_attenuation(0, 0);
    } else {
      s.level = st_.state == kAttack && p_.hold ? 0 : st_.level;
    }
    uint32_t part = 0, at = j, taken = 0;
    while (j < k) {
      if (noise)
        for (uint32_t i = 0; i < 8; ++i) noise_bytes[i] = b_.noise_byte[n + std::min(j + i * period, k - 1)];
      s.phase = uint8_t(st_.lfo_phase + 1 + taken);
      alignas(32) int32_t steps[8], atts[8];
      lfo_steps_avx2(p_, s, steps, atts);
      for (uint32_t i = 0; i < 8 && j < k; ++i, ++taken) {
        part = std::min(period, k - j);
        lay_out_part(j, part, signed_step(uint32_t(steps[i])), atts[i], p, rel, att);
        at = j;
        j += part;
      }
    }
    st_.lfo_phase = uint8_t(st_.lfo_phase + taken);
    st_.lfo_noise = b_.noise_byte[n + at];
    st_.lfo_count = uint16_t(p_.lfo_reload - (part - 1));
    step_ = pitch_step(p_, st_);
    lfo_att_ = lfo_attenuation(p_, st_);
  }

  // The k samples from n on into v[n] on, from the stretch, laid out and then read eight at a time.
  [[gnu::target("avx2")]] void read_span(const Stretch& r, uint32_t n, uint32_t k, int32_t* v) {
    alignas(32) int32_t rel[YoltBlock::kMaxSamples + 16], att[YoltBlock::kMaxSamples + 16];
    lay_out_span(n, k, uint32_t(r.rel), rel, att);
    read_span16_avx2(r.q, rel, att, p_.sign_xor * 0x10001u, k, v + n);
  }

  // The k samples from n on into v[n] on of a modulated 16-bit slot, laid out and then read eight
  // at a time.
  [[gnu::target("avx2")]] void read_modulated_span(uint32_t n, uint32_t k, int32_t* v) {
    alignas(32) int32_t pos[YoltBlock::kMaxSamples + 16], att[YoltBlock::kMaxSamples + 16];
    lay_out_span(n, k, uint32_t(c_), pos, att);
    const ModulatedReads m{ram_, p_.start, p_.sign_xor * 0x10001u, mod_x_ + n, mod_y_ + n, mod_down_, mod_up_};
    read_modulated16_avx2(m, pos, att, k, v + n);
  }

  const uint8_t* ram_;
  const SlotParams& p_;
  YoltBlock& b_;
  SlotState& st_;
  int64_t c_;  // fixed-point position
  const int16_t* mod_x_ = nullptr;
  const int16_t* mod_y_ = nullptr;
  bool reads_itself_ = false;
  uint32_t mod_down_ = 0;
  int32_t mod_up_ = 1;
  int16_t* stack_;
  uint32_t stack_from_;
  uint32_t step_;    // position step at the LFO phase
  uint32_t step_max_;  // the largest step the LFO gives
  int32_t lfo_att_;  // total level and amplitude LFO
};

template <SampleKind kKind, bool kModulated>
void run(const uint8_t* ram, const SlotParams& p, SlotState& slot, uint32_t s, YoltBlock& b, uint32_t n0,
         uint32_t n1, uint32_t stack_from) {
  SlotRun<kKind, kModulated> r(ram, p, slot, s, b, stack_from);
  r.run(n0, n1);
  r.store();
}

}  // namespace

void run_slot(const uint8_t* ram, const SlotParams& p, SlotState& slot, uint32_t s, YoltBlock& b, uint32_t n0,
              uint32_t n1, uint32_t stack_from) {
  const bool modulated = reads_stack(p);
  switch (p.kind) {
    case kRam16:
      return modulated ? run<kRam16, true>(ram, p, slot, s, b, n0, n1, stack_from) : run<kRam16, false>(ram, p, slot, s, b, n0, n1, stack_from);
    case kRam8:
      return modulated ? run<kRam8, true>(ram, p, slot, s, b, n0, n1, stack_from) : run<kRam8, false>(ram, p, slot, s, b, n0, n1, stack_from);
    case kNoise: return run<kNoise, false>(ram, p, slot, s, b, n0, n1, stack_from);
    default: return run<kSilent, false>(ram, p, slot, s, b, n0, n1, stack_from);
  }
}

}  // namespace kelvarn::sound
