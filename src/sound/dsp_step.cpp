// The native equivalents of the game's four effect programs, in the processor's 24-bit fixed point:
// 64-bit products of a signed 13-bit coefficient (in 1/4,096 steps) and a sample, and
// saturation to 24 bits after every sum. A run of steps is made stage by stage, each stage over all
// of the run's samples before the next: the stages that keep nothing from one sample to the next
// (the overdrive's long chain above all) then overlap from sample to sample, and the ones that do
// (the echo, the filters) carry their state along in sample order, in locals for the run.
#include <algorithm>

#include "sound/dsp_state.h"
#include "sound/effect_stages_avx2.h"

namespace kelvarn::sound {

namespace {

constexpr int64_t kMax = 0x7FFFFF;
constexpr int64_t kMin = -0x800000;
constexpr uint32_t kRun = 64;  // steps made together
using EffectLanes = DspState::EffectLanes;

using Lane = int32_t[kRun];  // one value of each step of the run

int32_t clip(int64_t x) { return int32_t(std::clamp(x, kMin, kMax)); }

// (g x) >> 12: a sample through a gain.
int64_t gain(int64_t g, int64_t x) { return (g * x) >> 12; }

// A two-pole recursive filter stage: its gains and its last two outputs.
struct FilterStage {
  int64_t g0, g1, g2;
  int32_t y1, y2;

  int32_t step(int32_t x) {
    const int32_t out = clip(2 * (gain(g0, x) + gain(g1, y1) + gain(g2, y2)));
    y2 = y1;
    y1 = out;
    return out;
  }
};

// The registers and the delay memory as a run of count steps (at most kRun) sees them; the run's
// inputs and outputs are lanes of the channels. With avx2 the stages that keep nothing from one
// step to the next take their AVX2 forms.
class Program {
 public:
  // Decodes the coefficients (the registers' top 13 bits, signed) and the addresses.
  Program(DspState& dsp, const uint8_t* regs, bool avx2) : dsp_(dsp), avx2_(avx2) {
    for (uint32_t k = 0; k < 64; ++k) {
      const uint8_t* p = regs + DspState::kCoefficients + 2 * k;
      coefficients_[k] = int16_t(uint16_t(p[0] << 8 | p[1])) >> 3;
    }
    for (uint32_t k = 0; k < 32; ++k) {
      const uint8_t* p = regs + DspState::kAddresses + 2 * k;
      addresses_[k] = uint32_t(p[0]) << 8 | p[1];
    }
  }

  // Steps from..from + count - 1 of the lanes.
  void run(uint8_t kind, const EffectLanes& lanes, uint32_t from, uint32_t count) {
    lanes_ = &lanes;
    from_ = from;
    count_ = count;
    switch (kind) {
      case 1: echo_lowpass(); break;
      case 2: race_matrix(); break;
      case 3: race_mix(); break;
      case 4: echo_overdrive(); break;
    }
  }

 private:
  int64_t c(uint32_t k) const { return coefficients_[k]; }
  uint32_t address(uint32_t k) const { return addresses_[k]; }

  int64_t mul(uint32_t k, int64_t x) const { return gain(c(k), x); }

  // Input j of every step, saturated to 24 bits, through gain k, saturated.
  void input(uint32_t k, uint32_t j, Lane& x) const {
    const int32_t* in = lanes_->in[j] + from_;
    if (avx2_) return scaled_avx2(coefficients_[k], in, x, count_, 0);
    const int64_t g = c(k);
    for (uint32_t n = 0; n < count_; ++n) x[n] = clip(gain(g, std::clamp<int64_t>(in[n], kMin, kMax)));
  }

  // Output j of every step: the gain k applied to v, saturated, cut to 16 bits.
  void output(uint32_t j, uint32_t k, const Lane& v) {
    int32_t* out = lanes_->out[j] + from_;
    if (avx2_) return scaled_avx2(coefficients_[k], v, out, count_, 8);
    const int64_t g = c(k);
    for (uint32_t n = 0; n < count_; ++n) out[n] = clip(gain(g, v[n])) >> 8;
  }

  // The filter stage of the kind-2 program with state stage and coefficients k, k + 1, k + 2.
  FilterStage filter(uint32_t stage, uint32_t k) const {
    return {c(k), c(k + 1), c(k + 2), dsp_.stages[stage][0], dsp_.stages[stage][1]};
  }

  void keep(uint32_t stage, const FilterStage& f) {
    dsp_.stages[stage][0] = f.y1;
    dsp_.stages[stage][1] = f.y2;
  }

  // The echo stage: two taps at addresses 1 and 2 through one-pole filters, written back with the
  // input at address 0. Coefficients t: feedback pole, tap, next-entry tap, feedback, input, dry tap, dry.
  void echo(const uint32_t (&t)[7], const Lane& x, Lane& first, Lane& second) {
    const int64_t pole = c(t[0]), tap = c(t[1]), next = c(t[2]), back = c(t[3]), in = c(t[4]);
    int32_t* work = dsp_.work.data();
    const uint32_t mask = dsp_.mask, at0 = address(0) + dsp_.position, at1 = address(1) + dsp_.position,
                   at2 = address(2) + dsp_.position;
    int32_t echo_a = dsp_.echo_a, echo_b = dsp_.echo_b;
    Lane tap1, tap2;  // the entries at addresses 1 and 2
    for (uint32_t n = 0; n < count_; ++n) {  // the base moves down one entry a step
      const int32_t a = work[(at2 - n) & mask], a1 = work[(at2 + 1 - n) & mask];
      const int32_t b = work[(at1 - n) & mask], b1 = work[(at1 + 1 - n) & mask];
      tap1[n] = b;
      tap2[n] = a;
      echo_a = clip(gain(tap, b) + gain(next, b1) + gain(pole, echo_a));
      echo_b = clip(gain(tap, a) + gain(next, a1) + gain(pole, echo_b));
      work[(at0 - n) & mask] = clip(gain(in, x[n]) + gain(back, echo_b) + gain(back, echo_a));
    }
    dsp_.echo_a = echo_a;
    dsp_.echo_b = echo_b;
    weighted_sum({t[5], t[6]}, {tap1, x}, first);
    weighted_sum({t[5], t[6]}, {tap2, x}, second);
  }

  // Every step's sum of the inputs x through the gains k, saturated.
  template <uint32_t kTerms>
  void weighted_sum(const uint32_t (&k)[kTerms], const int32_t* const (&x)[kTerms], Lane& out) const {
    if (avx2_) {
      int32_t gains[kTerms];
      for (uint32_t t = 0; t < kTerms; ++t) gains[t] = coefficients_[k[t]];
      return weighted_sum_avx2(gains, x, kTerms, out, count_);
    }
    for (uint32_t n = 0; n < count_; ++n) {
      int64_t sum = 0;
      for (uint32_t t = 0; t < kTerms; ++t) sum += mul(k[t], x[t][n]);
      out[n] = clip(sum);
    }
  }

  // Eleven doublings through gain g, then the output gain h.
  void overdrive(uint32_t g, uint32_t h, const Lane& x, Lane& out) const {
    if (avx2_) return overdrive_avx2(coefficients_[g], coefficients_[h], x, out, count_);
    const int64_t drive = c(g);
    for (uint32_t n = 0; n < count_; ++n) {
      int32_t y = x[n];
#pragma GCC unroll 11
      for (int i = 0; i < 11; ++i) y = clip(2 * ((drive * y) >> 12));
      out[n] = clip(mul(h, y));
    }
  }

  void echo_lowpass();
  void race_outputs(uint32_t b, const Lane (&x)[6], const Lane& first, const Lane& second);
  void race_matrix();
  void race_mix();
  void echo_overdrive();

  DspState& dsp_;
  bool avx2_;
  int32_t coefficients_[64];
  uint32_t addresses_[32];
  const EffectLanes* lanes_ = nullptr;
  uint32_t from_ = 0;
  uint32_t count_ = 0;
};

void Program::echo_lowpass() {
  Lane x, e1, e2, a, y;
  input(5, 0, x);
  echo({8, 6, 7, 9, 0, 10, 11}, x, e1, e2);
  output(0, 12, e1);
  output(1, 13, e2);
  input(14, 1, a);
  const int64_t g0 = c(0), g2 = c(2), g15 = c(15), g16 = c(16), g17 = c(17), g18 = c(18), g19 = c(19);
  int32_t x1 = dsp_.lp[0], x2 = dsp_.lp[1], y1 = dsp_.lp[2], y2 = dsp_.lp[3];
  for (uint32_t n = 0; n < count_; ++n) {
    const int32_t u = clip(gain(g0, a[n]));
    const int64_t s = gain(g15, u) + gain(g16, x1) + gain(g17, x2) + gain(g18, y1) + gain(g19, y2);
    x2 = x1;
    x1 = u;
    y2 = y1;
    y1 = clip(2 * s);
    y[n] = clip(2 * (gain(g2, u) + s));
  }
  dsp_.lp[0] = x1;
  dsp_.lp[1] = x2;
  dsp_.lp[2] = y1;
  dsp_.lp[3] = y2;
  output(2, 20, y);
}

// The race programs' echo of x[4] and overdrive of x[5], with their coefficients from b on (the
// echo's, the overdrive's, then the five outputs' gains), and the outputs, the first two given.
void Program::race_outputs(uint32_t b, const Lane (&x)[6], const Lane& first, const Lane& second) {
  Lane e1, e2, d;
  echo({b + 2, b, b + 1, b + 3, 0, b + 4, b + 5}, x[4], e1, e2);
  overdrive(b + 6, b + 7, x[5], d);
  output(0, b + 8, first);
  output(1, b + 9, second);
  output(2, b + 10, e1);
  output(3, b + 11, e2);
  output(4, b + 12, d);
}

void Program::race_matrix() {
  Lane x[6], m[4];
  for (uint32_t k = 0; k < 6; ++k) input(5 + k, k, x[k]);
  for (uint32_t j = 0; j < 4; ++j) weighted_sum({11 + j, 15 + j, 19 + j, 23 + j}, {x[0], x[1], x[2], x[3]}, m[j]);
  Lane left, right, p, q;
  FilterStage l0 = filter(0, 27), l1 = filter(1, 30), l2 = filter(2, 33);
  FilterStage r0 = filter(3, 36), r1 = filter(4, 39), r2 = filter(5, 42);
  for (uint32_t n = 0; n < count_; ++n) {
    left[n] = l2.step(l1.step(l0.step(m[0][n])));
    right[n] = r2.step(r1.step(r0.step(m[3][n])));
  }
  keep(0, l0);
  keep(1, l1);
  keep(2, l2);
  keep(3, r0);
  keep(4, r1);
  keep(5, r2);
  weighted_sum({0, 0}, {m[1], left}, p);
  weighted_sum({0, 0}, {m[2], right}, q);
  race_outputs(45, x, p, q);
}

void Program::race_mix() {
  Lane x[6], m;
  for (uint32_t k = 0; k < 6; ++k) input(5 + k, k, x[k]);
  weighted_sum({11, 12, 13, 14}, {x[0], x[1], x[2], x[3]}, m);
  race_outputs(15, x, m, m);
}

void Program::echo_overdrive() {
  Lane x, e1, e2, d;
  input(6, 0, x);
  echo({9, 7, 8, 10, 0, 11, 12}, x, e1, e2);
  output(0, 13, e1);
  output(1, 14, e2);
  input(5, 5, x);
  overdrive(15, 16, x, d);
  output(4, 17, d);
}

}  // namespace

void DspState::yolt_dsp_lanes(const uint8_t* regs, const EffectLanes& lanes, uint32_t count, bool avx2) {
  if (kind < 1 || kind > 4) {
    for (int32_t* out : lanes.out) std::fill_n(out, count, 0);
    return;
  }
  const uint32_t r = (regs[0x402] & 1u) << 1 | regs[0x403] >> 7;
  mask = (0x2000u << r) - 1;
  constexpr uint8_t kWritten[5] = {0, 0x07, 0x1F, 0x1F, 0x13};  // the outputs each program writes
  for (uint32_t k = 0; k < kWrittenOutputs; ++k)
    if ((kWritten[kind] >> k & 1) == 0) std::fill_n(lanes.out[k], count, 0);
  Program program(*this, regs, avx2);
  for (uint32_t from = 0; from < count; from += kRun) {
    const uint32_t k = std::min(count - from, kRun);
    program.run(kind, lanes, from, k);
    position -= k;
  }
}

void DspState::yolt_dsp(const uint8_t* regs, const int32_t* in, int32_t* out, uint32_t count, bool avx2) {
  std::fill(out, out + count * kChannels, 0);
  int32_t inputs[kReadInputs][kRun], outputs[kWrittenOutputs][kRun];
  EffectLanes lanes;
  for (uint32_t k = 0; k < kReadInputs; ++k) lanes.in[k] = inputs[k];
  for (uint32_t k = 0; k < kWrittenOutputs; ++k) lanes.out[k] = outputs[k];
  for (uint32_t from = 0; from < count; from += kRun) {
    const uint32_t n = std::min(count - from, kRun);
    for (uint32_t j = 0; j < n; ++j)
      for (uint32_t k = 0; k < kReadInputs; ++k) inputs[k][j] = in[(from + j) * kChannels + k];
    yolt_dsp_lanes(regs, lanes, n, avx2);
    for (uint32_t j = 0; j < n; ++j)
      for (uint32_t k = 0; k < kWrittenOutputs; ++k) out[(from + j) * kChannels + k] = outputs[k][j];
  }
}

}  // namespace kelvarn::sound
