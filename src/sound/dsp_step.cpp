// The native equivalents of the game's four effect programs, in the processor's 24-bit fixed point:
// 64-bit products of a signed 13-bit coefficient (in 1/4,096 steps) and a sample, and
// saturation to 24 bits after every sum.
#include <algorithm>

#include "sound/dsp_state.h"

namespace kelvarn::sound {

namespace {

constexpr int64_t kMax = 0x7FFFFF;
constexpr int64_t kMin = -0x800000;

int32_t clip(int64_t x) { return int32_t(std::clamp(x, kMin, kMax)); }

// One effect step's view of the registers and the delay memory.
class Program {
 public:
  // Decodes the coefficients (the registers' top 13 bits, signed) and the addresses.
  Program(DspState& dsp, const uint8_t* regs) : dsp_(dsp) {
    for (uint32_t k = 0; k < 64; ++k) {
      const uint8_t* p = regs + DspState::kCoefficients + 2 * k;
      coefficients_[k] = int16_t(uint16_t(p[0] << 8 | p[1])) >> 3;
    }
    for (uint32_t k = 0; k < 32; ++k) {
      const uint8_t* p = regs + DspState::kAddresses + 2 * k;
      addresses_[k] = uint32_t(p[0]) << 8 | p[1];
    }
  }

  int64_t c(uint32_t k) const { return coefficients_[k]; }
  uint32_t address(uint32_t k) const { return addresses_[k]; }
  int32_t& entry(uint32_t a) { return dsp_.work[(a + dsp_.position) & dsp_.mask]; }

  int64_t mul(uint32_t k, int64_t x) const { return (c(k) * x) >> 12; }

  // The echo stage: two taps at addresses 1 and 2 through one-pole filters, written back with the
  // input at address 0. Coefficients t: feedback pole, tap, next-entry tap, feedback, input, dry tap, dry.
  void echo(const uint32_t (&t)[7], int32_t x, int32_t& first, int32_t& second) {
    const int64_t a = entry(address(2)), a1 = entry(address(2) + 1);
    const int64_t b = entry(address(1)), b1 = entry(address(1) + 1);
    dsp_.echo_a = clip(mul(t[1], b) + mul(t[2], b1) + mul(t[0], dsp_.echo_a));
    dsp_.echo_b = clip(mul(t[1], a) + mul(t[2], a1) + mul(t[0], dsp_.echo_b));
    entry(address(0)) = clip(mul(t[4], x) + mul(t[3], dsp_.echo_b) + mul(t[3], dsp_.echo_a));
    first = clip(mul(t[5], b) + mul(t[6], x));
    second = clip(mul(t[5], a) + mul(t[6], x));
  }

  // Eleven doublings through gain g, then the output gain h.
  int32_t overdrive(uint32_t g, uint32_t h, int32_t x) const {
    int32_t y = x;
    for (int i = 0; i < 11; ++i) y = clip(2 * mul(g, y));
    return clip(mul(h, y));
  }

  // A two-pole recursive filter stage with coefficients k, k + 1, k + 2.
  int32_t filter(uint32_t stage, uint32_t k, int32_t x) {
    int32_t* y = dsp_.stages[stage];
    const int32_t out = clip(2 * (mul(k, x) + mul(k + 1, y[0]) + mul(k + 2, y[1])));
    y[1] = y[0];
    y[0] = out;
    return out;
  }

  // An output: the gain k applied, saturated, cut to 16 bits.
  int32_t output(uint32_t k, int64_t x) const { return clip(mul(k, x)) >> 8; }

  void echo_lowpass(const int32_t* in, int32_t* out);
  void race_matrix(const int32_t* in, int32_t* out);
  void race_mix(const int32_t* in, int32_t* out);
  void echo_overdrive(const int32_t* in, int32_t* out);

 private:
  DspState& dsp_;
  int32_t coefficients_[64];
  uint32_t addresses_[32];
};

void Program::echo_lowpass(const int32_t* in, int32_t* out) {
  const int32_t x = clip(mul(5, in[0]));
  int32_t e1, e2;
  echo({8, 6, 7, 9, 0, 10, 11}, x, e1, e2);
  out[0] = output(12, e1);
  out[1] = output(13, e2);
  const int32_t a = clip(mul(0, clip(mul(14, in[1]))));
  int32_t* lp = dsp_.lp;  // x1, x2, y1, y2
  const int64_t s = mul(15, a) + mul(16, lp[0]) + mul(17, lp[1]) + mul(18, lp[2]) + mul(19, lp[3]);
  const int32_t y = clip(2 * s);
  lp[1] = lp[0];
  lp[0] = a;
  lp[3] = lp[2];
  lp[2] = y;
  out[2] = output(20, clip(2 * (mul(2, a) + s)));
}

void Program::race_matrix(const int32_t* in, int32_t* out) {
  int32_t x[6];
  for (uint32_t k = 0; k < 6; ++k) x[k] = clip(mul(5 + k, in[k]));
  int64_t m[4];
  for (uint32_t j = 0; j < 4; ++j) {
    m[j] = 0;
    for (uint32_t k = 0; k < 4; ++k) m[j] += mul(11 + 4 * k + j, x[k]);
  }
  const int32_t left = filter(2, 33, filter(1, 30, filter(0, 27, clip(m[0]))));
  const int32_t right = filter(5, 42, filter(4, 39, filter(3, 36, clip(m[3]))));
  const int64_t p = mul(0, clip(m[1])) + mul(0, left);
  const int64_t q = mul(0, clip(m[2])) + mul(0, right);
  int32_t e1, e2;
  echo({47, 45, 46, 48, 0, 49, 50}, x[4], e1, e2);
  const int32_t d = overdrive(51, 52, clip(mul(10, in[5])));
  out[0] = output(53, clip(p));
  out[1] = output(54, clip(q));
  out[2] = output(55, e1);
  out[3] = output(56, e2);
  out[4] = output(57, d);
}

void Program::race_mix(const int32_t* in, int32_t* out) {
  int32_t x[6];
  for (uint32_t k = 0; k < 6; ++k) x[k] = clip(mul(5 + k, in[k]));
  const int32_t m = clip(mul(11, x[0]) + mul(12, x[1]) + mul(13, x[2]) + mul(14, x[3]));
  int32_t e1, e2;
  echo({17, 15, 16, 18, 0, 19, 20}, x[4], e1, e2);
  const int32_t d = overdrive(21, 22, x[5]);
  out[0] = output(23, m);
  out[1] = output(24, m);
  out[2] = output(25, e1);
  out[3] = output(26, e2);
  out[4] = output(27, d);
}

void Program::echo_overdrive(const int32_t* in, int32_t* out) {
  int32_t e1, e2;
  echo({9, 7, 8, 10, 0, 11, 12}, clip(mul(6, in[0])), e1, e2);
  out[0] = output(13, e1);
  out[1] = output(14, e2);
  out[4] = output(17, overdrive(15, 16, clip(mul(5, in[5]))));
}

}  // namespace

void DspState::yolt_dsp(const uint8_t* regs, const int32_t* in, int32_t* out, uint32_t count) {
  std::fill(out, out + count * kChannels, 0);
  if (kind < 1 || kind > 4) return;
  const uint32_t r = (regs[0x402] & 1u) << 1 | regs[0x403] >> 7;
  mask = (0x2000u << r) - 1;
  Program program(*this, regs);
  for (uint32_t n = 0; n < count; ++n, in += kChannels, out += kChannels) {
    switch (kind) {
      case 1: program.echo_lowpass(in, out); break;
      case 2: program.race_matrix(in, out); break;
      case 3: program.race_mix(in, out); break;
      case 4: program.echo_overdrive(in, out); break;
    }
    --position;
  }
}

}  // namespace kelvarn::sound
