// The native equivalents of the game's four effect programs, in the processor's 24-bit fixed point:
// 64-bit products of a signed 13-bit coefficient (in 1/4,096 steps) and a sample, and
// saturation to 24 bits after every sum. A run of steps is made stage by stage, each stage over all
// of the run's samples before the next: the stages that keep nothing from one sample to the next
// (the overdrive's long chain above all) then overlap from sample to sample, and the ones that do
// (the echo, the filters) carry their state along in sample order.
#include <algorithm>

#include "sound/dsp_state.h"
#include "sound/effect_stages_avx2.h"

namespace kelvarn::sound {

namespace {

constexpr int64_t kMax = 0x7FFFFF;
constexpr int64_t kMin = -0x800000;
constexpr uint32_t kRun = 64;  // steps made together
constexpr uint32_t kChannels = DspState::kChannels;

using Lane = int32_t[kRun];  // one value of each step of the run

int32_t clip(int64_t x) { return int32_t(std::clamp(x, kMin, kMax)); }

// The registers and the delay memory as a run of count steps (at most kRun) sees them; in and out
// hold the run's inputs and outputs, 16 a step. With avx2 the stages that keep nothing from one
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

  void run(uint8_t kind, const int32_t* in, int32_t* out, uint32_t count) {
    in_ = in;
    out_ = out;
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
  // Entry a of the delay memory at step n of the run (the base moves down one entry a step).
  int32_t& entry(uint32_t a, uint32_t n) { return dsp_.work[(a + dsp_.position - n) & dsp_.mask]; }

  int64_t mul(uint32_t k, int64_t x) const { return (c(k) * x) >> 12; }

  // Input j of every step through gain k, saturated.
  void input(uint32_t k, uint32_t j, Lane& x) const {
    for (uint32_t n = 0; n < count_; ++n) x[n] = clip(mul(k, in_[n * kChannels + j]));
  }

  // Output j of every step: the gain k applied to v, saturated, cut to 16 bits.
  void output(uint32_t j, uint32_t k, const Lane& v) {
    for (uint32_t n = 0; n < count_; ++n) out_[n * kChannels + j] = clip(mul(k, v[n])) >> 8;
  }

  // The echo stage: two taps at addresses 1 and 2 through one-pole filters, written back with the
  // input at address 0. Coefficients t: feedback pole, tap, next-entry tap, feedback, input, dry tap, dry.
  void echo(const uint32_t (&t)[7], const Lane& x, Lane& first, Lane& second) {
    for (uint32_t n = 0; n < count_; ++n) {
      const int64_t a = entry(address(2), n), a1 = entry(address(2) + 1, n);
      const int64_t b = entry(address(1), n), b1 = entry(address(1) + 1, n);
      dsp_.echo_a = clip(mul(t[1], b) + mul(t[2], b1) + mul(t[0], dsp_.echo_a));
      dsp_.echo_b = clip(mul(t[1], a) + mul(t[2], a1) + mul(t[0], dsp_.echo_b));
      entry(address(0), n) = clip(mul(t[4], x[n]) + mul(t[3], dsp_.echo_b) + mul(t[3], dsp_.echo_a));
      first[n] = clip(mul(t[5], b) + mul(t[6], x[n]));
      second[n] = clip(mul(t[5], a) + mul(t[6], x[n]));
    }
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
    const int64_t gain = c(g);
    for (uint32_t n = 0; n < count_; ++n) {
      int32_t y = x[n];
#pragma GCC unroll 11
      for (int i = 0; i < 11; ++i) y = clip(2 * ((gain * y) >> 12));
      out[n] = clip(mul(h, y));
    }
  }

  // A two-pole recursive filter stage with coefficients k, k + 1, k + 2.
  int32_t filter(uint32_t stage, uint32_t k, int32_t x) {
    int32_t* y = dsp_.stages[stage];
    const int32_t out = clip(2 * (mul(k, x) + mul(k + 1, y[0]) + mul(k + 2, y[1])));
    y[1] = y[0];
    y[0] = out;
    return out;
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
  const int32_t* in_ = nullptr;
  int32_t* out_ = nullptr;
  uint32_t count_ = 0;
};

void Program::echo_lowpass() {
  Lane x, e1, e2, a, y;
  input(5, 0, x);
  echo({8, 6, 7, 9, 0, 10, 11}, x, e1, e2);
  output(0, 12, e1);
  output(1, 13, e2);
  input(14, 1, a);
  int32_t* lp = dsp_.lp;  // x1, x2, y1, y2
  for (uint32_t n = 0; n < count_; ++n) {
    a[n] = clip(mul(0, a[n]));
    const int64_t s = mul(15, a[n]) + mul(16, lp[0]) + mul(17, lp[1]) + mul(18, lp[2]) + mul(19, lp[3]);
    lp[1] = lp[0];
    lp[0] = a[n];
    lp[3] = lp[2];
    lp[2] = clip(2 * s);
    y[n] = clip(2 * (mul(2, a[n]) + s));
  }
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
  for (uint32_t n = 0; n < count_; ++n) {
    left[n] = filter(2, 33, filter(1, 30, filter(0, 27, m[0][n])));
    right[n] = filter(5, 42, filter(4, 39, filter(3, 36, m[3][n])));
  }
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

void DspState::yolt_dsp(const uint8_t* regs, const int32_t* in, int32_t* out, uint32_t count, bool avx2) {
  std::fill(out, out + count * kChannels, 0);
  if (kind < 1 || kind > 4) return;
  const uint32_t r = (regs[0x402] & 1u) << 1 | regs[0x403] >> 7;
  mask = (0x2000u << r) - 1;
  Program program(*this, regs, avx2);
  while (count > 0) {
    const uint32_t k = std::min(count, kRun);
    program.run(kind, in, out, k);
    position -= k;
    in += k * kChannels;
    out += k * kChannels;
    count -= k;
  }
}

}  // namespace kelvarn::sound
