#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <tuple>

#include "sound/dsp_state.h"
#include "sound/yolt_fixture.h"

namespace kelvarn::sound::testing {
namespace {

class DspTest : public ::testing::Test {
 protected:
  std::array<uint8_t, 0xEE4> regs{};
  DspState dsp;
  int32_t in[16] = {};
  int32_t out[16] = {};

  // Coefficient k as the 13-bit value c (register value c x 8).
  void coefficient(uint32_t k, int32_t c) {
    const uint16_t v = uint16_t(c * 8);
    regs[0x700 + 2 * k] = uint8_t(v >> 8);
    regs[0x701 + 2 * k] = uint8_t(v);
  }
  void address(uint32_t k, uint16_t a) {
    regs[0x780 + 2 * k] = uint8_t(a >> 8);
    regs[0x781 + 2 * k] = uint8_t(a);
  }
  void halves(std::initializer_list<uint32_t> ks) {
    for (uint32_t k : ks) coefficient(k, 2048);
  }
  void step() { dsp.yolt_dsp(regs.data(), in, out); }
};

TEST_F(DspTest, DigestAndIdentification) {
  EXPECT_EQ(fnv1a64(reinterpret_cast<const uint8_t*>("a"), 1), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(fnv1a64(nullptr, 0), 0xcbf29ce484222325ull);
  dsp.work[5] = 9;
  dsp.position = 7;
  dsp.identify_dsp_program(regs.data());
  EXPECT_EQ(dsp.kind, 0);
  EXPECT_EQ(dsp.work[5], 0);
  EXPECT_EQ(dsp.position, 0u);
  regs[0xBFF] = 1;
  dsp.mask = 0x3FFF;
  dsp.identify_dsp_program(regs.data());
  EXPECT_EQ(dsp.kind, 5);
  EXPECT_EQ(dsp.mask, 0x3FFFu);  // kept until the next step
  for (int32_t& x : in) x = 0x100000;
  out[7] = 3;
  step();
  for (int32_t o : out) EXPECT_EQ(o, 0);
  EXPECT_EQ(dsp.position, 0u);  // an unknown program does not run
  dsp.reset_dsp();
  EXPECT_EQ(dsp.kind, 0);
}

TEST_F(DspTest, ProgramNames) {
  const char* names[] = {"none", "echo+lowpass", "race matrix+filters, echo, overdrive", "race mix, echo, overdrive",
                         "echo, overdrive", "unknown", "unknown"};
  for (uint8_t kind = 0; kind < 7; ++kind) EXPECT_STREQ(dsp_program_name(kind), names[kind]);
  EXPECT_STREQ(dsp_program_name(255), "unknown");
}

TEST_F(DspTest, DelayLengthSetsTheMaskAndWraps) {
  dsp.kind = 1;
  halves({10, 12});  // the first tap's dry gain and output 0's gain
  address(1, 8192);
  for (const auto& [r402, r403, mask] : {std::tuple{0, 0x00, 0x1FFFu}, {0, 0x80, 0x3FFFu}, {1, 0x00, 0x7FFFu},
                                         {1, 0x80, 0xFFFFu}, {0xFE, 0x7F, 0x1FFFu}}) {
    regs[0x402] = uint8_t(r402);
    regs[0x403] = uint8_t(r403);
    dsp.position = 0;
    std::fill(dsp.work.begin(), dsp.work.end(), 0);
    dsp.work[0] = 0x40000;
    step();
    EXPECT_EQ(dsp.mask, mask);
    EXPECT_EQ(out[0], mask == 0x1FFF ? 256 : 0) << mask;  // 8,192 is entry 0 only with 8K entries
    EXPECT_EQ(dsp.position, 0xFFFFFFFFu);
  }
}

TEST_F(DspTest, EchoImpulseReturnsAfterTheDelay) {
  // Kind 1: input gain 5, delay input 0, tap 10, output gain 12; kind 4: 6, 0, 11, 13.
  for (const auto& [kind, gains] : {std::pair{uint8_t(1), std::array{5u, 0u, 10u, 12u}},
                                    {uint8_t(4), std::array{6u, 0u, 11u, 13u}}}) {
    regs.fill(0);
    dsp.reset_dsp();
    dsp.kind = kind;
    for (uint32_t k : gains) coefficient(k, 2048);
    address(0, 50);
    address(1, 150);
    for (uint32_t n = 0; n <= 101; ++n) {
      in[0] = n == 0 ? 0x100000 : 0;
      step();
      for (int k = 1; k < 16; ++k) EXPECT_EQ(out[k], 0) << int(kind) << " " << n;
      EXPECT_EQ(out[0], n == 100 ? 256 : 0) << int(kind) << " sample " << n;
    }
  }
}

TEST_F(DspTest, EchoFeedbackAndDryPath) {
  dsp.kind = 4;
  halves({6, 13, 12});  // input gain, output 0 gain, dry gain t6 = 12
  coefficient(0, 2048);
  coefficient(10, 2048);  // feedback of both filtered taps into the delay input
  coefficient(7, 2048);   // tap gain t1
  address(0, 10);
  address(1, 11);  // one entry later: the tap reads what was written one sample ago
  in[0] = 0x100000;
  step();
  EXPECT_EQ(out[0], (0x80000 / 2 / 2) >> 8);  // the dry path only
  in[0] = 0;
  step();
  // The tap read 0x40000; echo_a = 0x20000 fed back x 1/2 into the delay; nothing dry.
  EXPECT_EQ(dsp.echo_a, 0x20000);
  EXPECT_EQ(dsp.work[(10 + dsp.position + 1) & dsp.mask], 0x10000);
  EXPECT_EQ(out[0], 0);
}

TEST_F(DspTest, OverdriveUnityAndClipping) {
  dsp.kind = 4;
  halves({5, 16, 17});
  for (const auto& [gain, input, expected] : {std::tuple{2048, 0x40000, 128}, {4095, 0x40000, 8191},
                                              {4095, -0x40000, -8192}, {2048, -0x40000, -128}}) {
    coefficient(15, gain);
    in[5] = input;
    step();
    EXPECT_EQ(out[4], expected) << gain << " " << input;
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 0);
  }
}

TEST_F(DspTest, FilterStageImpulseResponse) {
  dsp.kind = 2;
  halves({5, 11, 0, 53});  // input 0 gain, matrix entry (0, 0), the left mix gain, output 0 gain
  halves({30, 33});        // stages 1 and 2 pass their input
  coefficient(27, 2048);   // stage 0: 2 x (x/2 + y1/4 - y2/16)
  coefficient(28, 1024);
  coefficient(29, -256);
  in[0] = 0x100000;
  for (int32_t expected : {256, 128, 32, 0}) {
    step();
    EXPECT_EQ(out[0], expected);
    EXPECT_EQ(out[1], 0);
    in[0] = 0;
  }
  EXPECT_EQ(dsp.stages[0][1], 0x8000);  // y2 after four samples is the third output
}

TEST_F(DspTest, RaceMix) {
  dsp.kind = 3;
  for (uint32_t k = 5; k <= 8; ++k) coefficient(k, 2048);
  coefficient(11, 2048);
  coefficient(12, 1024);
  coefficient(13, -2048);
  coefficient(14, 2048);
  coefficient(23, 2048);
  coefficient(24, -4096);
  in[0] = 0x40000;
  in[1] = 0x80000;
  in[2] = 0x20000;
  in[3] = 0x10000;
  step();
  // m = 0x10000 + 0x10000 - 0x8000 + 0x4000
  EXPECT_EQ(out[0], 0xE000 >> 8);
  EXPECT_EQ(out[1], -0x1C000 >> 8);
}

TEST_F(DspTest, OutputsFiveToFifteenAreAlwaysZero) {
  for (uint32_t k = 0; k < 64; ++k) coefficient(k, int32_t(k * 131 % 8192) - 4096);
  for (uint32_t k = 0; k < 32; ++k) address(k, uint16_t(k * 977));
  for (uint8_t kind = 1; kind <= 4; ++kind) {
    dsp.reset_dsp();
    dsp.kind = kind;
    for (int n = 0; n < 200; ++n) {
      for (int k = 0; k < 16; ++k) in[k] = ((n * 7919 + k * 104729) % 0x1000000) - 0x800000;
      step();
      for (int k = 5; k < 16; ++k) ASSERT_EQ(out[k], 0) << int(kind);
      for (int k = 0; k < 5; ++k) ASSERT_LE(std::abs(out[k]), 32768) << int(kind);
      if (kind == 4) {
        ASSERT_EQ(out[2], 0);
        ASSERT_EQ(out[3], 0);
      }
    }
  }
}

// The chip's own form, each channel's values one after another over a run of 150 steps (past the
// 64 steps made together), of every kind in the plain and (where the CPU has it) the AVX2 stages:
// inputs past 24 bits saturate, as the same inputs saturated first give step by step.
TEST_F(DspTest, LanesSaturateTheirInputsAndMatchTheSteps) {
  for (uint32_t k = 0; k < 64; ++k) coefficient(k, int32_t(k * 331 % 8192) - 4096);
  for (uint32_t k = 0; k < 32; ++k) address(k, uint16_t(k % 3 * 40));  // echo taps within a run
  constexpr uint32_t kSteps = 150;
  int32_t lanes_in[DspState::kReadInputs][kSteps], lanes_out[DspState::kWrittenOutputs][kSteps];
  DspState::EffectLanes lanes;
  std::array<int32_t, kSteps * 16> steps_in{}, steps_out{};
  for (uint32_t n = 0; n < kSteps; ++n)
    for (uint32_t k = 0; k < DspState::kReadInputs; ++k) {
      lanes_in[k][n] = int32_t((n * 7919 + k * 104729) % 0x4000000) - 0x2000000;  // 26 bits
      steps_in[n * 16 + k] = std::clamp(lanes_in[k][n], -0x800000, 0x7FFFFF);
    }
  for (uint32_t k = 0; k < DspState::kReadInputs; ++k) lanes.in[k] = lanes_in[k];
  for (uint32_t k = 0; k < DspState::kWrittenOutputs; ++k) lanes.out[k] = lanes_out[k];
  const bool avx2 = __builtin_cpu_supports("avx2");
  for (uint8_t kind = 0; kind <= 5; ++kind)
    for (const bool wide : {false, avx2}) {
      DspState by_lanes, by_steps;
      by_lanes.kind = by_steps.kind = kind;
      for (auto& lane : lanes_out) std::fill(std::begin(lane), std::end(lane), 12345);
      by_lanes.yolt_dsp_lanes(regs.data(), lanes, kSteps, wide);
      by_steps.yolt_dsp(regs.data(), steps_in.data(), steps_out.data(), kSteps, wide);
      for (uint32_t n = 0; n < kSteps; ++n)
        for (uint32_t k = 0; k < DspState::kWrittenOutputs; ++k)
          ASSERT_EQ(lanes_out[k][n], steps_out[n * 16 + k]) << int(kind) << " " << wide << " step " << n << " output " << k;
      EXPECT_EQ(by_lanes.work, by_steps.work) << int(kind);
      EXPECT_EQ(by_lanes.position, by_steps.position) << int(kind);
    }
}

// The chip's side: effect sends into the inputs, the outputs stored and mixed back.
using DspChipTest = YoltFixture;

TEST_F(DspChipTest, SendsReachTheInputsAndOutputsComeBack) {
  for (uint32_t i = 0; i < 64; ++i) put16(0x3000 + 2 * i, 0x4000);
  auto coefficient = [&](uint32_t k, int32_t c) { chip.write_reg16(0x700 + 2 * k, uint16_t(c * 8)); };
  for (uint32_t k : {5u, 11u, 23u}) coefficient(k, 2048);  // kind 3: out[0] = in[0] / 8
  chip.write_reg8(YoltChip::kMasterVolume, 15);
  reg8(0, 23, 0xE0);  // effect output 0 back at level 7, pan 0
  struct Case {
    uint32_t slots;
    uint8_t send;  // effect input 0 at this level
    bool effects_on;
    int16_t expected;
  };
  const Case cases[] = {
      {1, 7, true, 2048},     // 16,384 x 256 / 8 >> 8
      {1, 1, true, 32},       // level 1: >> 6
      {32, 7, true, 4095},    // the summed input is clamped to 0x7FFFFF first
      {1, 7, false, 0},       // effects off: no send, no return
  };
  for (const Case& c : cases) {
    for (uint32_t s = 0; s < 32; ++s) {
      play16(s, 0x3000, 1, 0, 60);
      reg8(s, 12, 0x01);
      reg8(s, 21, s < c.slots ? c.send : 0);
      key_on(s);
    }
    chip.effects_on = c.effects_on;
    chip.dsp.kind = 3;
    chip.regs[0xEC0] = chip.regs[0xEC1] = 0xAA;
    const StereoSample out = chip.yolt_sample();
    EXPECT_EQ(out.left, c.expected) << c.slots << " " << int(c.send);
    EXPECT_EQ(out.right, c.expected);
    EXPECT_EQ(chip.regs[0xEC0] << 8 | chip.regs[0xEC1], c.effects_on ? c.expected : 0xAAAA);
  }
}

}  // namespace
}  // namespace kelvarn::sound::testing
