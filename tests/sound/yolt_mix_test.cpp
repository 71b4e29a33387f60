#include "sound/yolt_fixture.h"

#include <tuple>

namespace kelvarn::sound::testing {
namespace {

class YoltMix : public YoltFixture {
 protected:
  static constexpr uint32_t kConstant = 0x3000;  // a looping sample of one value

  // Slot s plays the constant value v, looping, sent to both sides at level 7.
  void constant(uint32_t s, int16_t v, bool direct) {
    for (uint32_t i = 0; i < 64; ++i) put16(kConstant + 2 * i, uint16_t(v));
    play16(s, kConstant, 1, 0, 60);
    reg8(s, 12, direct ? 0x01 : 0x00);
    reg8(s, 22, 0xE0);
    key_on(s);
  }
  void master(uint8_t volume) { chip.write_reg8(YoltChip::kMasterVolume, volume); }
  // Slot 0 at attenuation level, decay 2 with rate 0, its LFO held at phase q.
  int16_t attenuated(uint16_t level, uint8_t q = 0) {
    chip.slots[0].state = kDecay2;
    chip.slots[0].level = level;
    chip.slots[0].lfo_phase = q;
    chip.slots[0].lfo_count = 5;
    run(1);
    return last_output(0);
  }
};

TEST_F(YoltMix, AttenuationByLevelAndTotalLevel) {
  constant(0, -16384, false);
  struct Case {
    uint16_t level;
    uint8_t total_level;
    int16_t expected;
  };
  const Case cases[] = {
      {0, 0, -16256},   // t 0: 127/128
      {63, 0, -8192},   // t 63: 64/128
      {64, 0, -8128},   // t 64: 127/256
      {0, 16, -8128},   // four levels a total-level step
      {959, 255, -1},   // t clamped to 1,023: 64 >> 22, toward minus infinity
      {960, 0, 0},      // 960 and more: silent
  };
  for (const Case& c : cases) {
    reg8(0, 13, c.total_level);
    EXPECT_EQ(attenuated(c.level), c.expected) << c.level << " " << int(c.total_level);
  }
  // Hold: the attack counts as level 0.
  reg8(0, 13, 0);
  reg8(0, 9, 0x20);
  chip.slots[0].state = kAttack;
  chip.slots[0].level = 640;
  run(1);
  EXPECT_EQ(last_output(0), -16256);
}

TEST_F(YoltMix, AmplitudeLfoWaveforms) {
  constant(0, -16384, false);
  struct Case {
    uint8_t wave, depth, q;
    int16_t expected;
  };
  const Case cases[] = {
      {0, 7, 128, -4064},  // saw: t 128
      {0, 1, 128, -16000}, // depth 1: 128 >> 6 = 2
      {1, 7, 100, -16256}, // square low half: 0
      {1, 7, 200, -1040},  // square high half: t 254
      {2, 7, 100, -1904},  // triangle rising: 2 x 100, t 200
      {2, 7, 200, -5184},  // triangle falling: 2 x 55 = 110
      {3, 7, 0, -6720},    // noise byte 0x57: 0x56 = 86
  };
  for (const Case& c : cases) {
    reg8(0, 19, uint8_t(c.wave << 3 | c.depth));
    chip.slots[0].lfo_noise = 0x57;
    EXPECT_EQ(attenuated(0, c.q), c.expected) << int(c.wave) << " " << int(c.q);
  }
}

TEST_F(YoltMix, PansAndSendLevels) {
  master(15);
  struct Case {
    int16_t v;
    uint8_t send;  // level bits 5-7, pan bits 0-4
    int32_t left, right;
  };
  const Case cases[] = {
      {16384, 0xE0, 16384, 16384},   // pan 0: full both sides
      {16384, 0xF0, 16384, 16384},   // pan 16
      {16384, 0xEF, 0, 16384},       // pan 15: left silent
      {16384, 0xFF, 16384, 0},       // pan 31: right silent
      {16384, 0xE1, 12288, 16384},   // odd pans: three quarters
      {16384, 0xF1, 16384, 12288},
      {16384, 0xE2, 8192, 16384},    // each second step halves
      {16384, 0xE3, 6144, 16384},
      {16384, 0xEE, 128, 16384},
      {-16383, 0xE1, -12287, -16383},  // three quarters rounded toward zero
      {-16383, 0xE2, -8192, -16383},   // the halving rounds toward minus infinity
      {16384, 0x20, 256, 256},         // level 1: v >> 6
      {16384, 0x00, 0, 0},             // level 0: no send
  };
  for (const Case& c : cases) {
    chip.yolt_reset();
    master(15);
    constant(0, c.v, true);
    reg8(0, 22, c.send);
    const StereoSample out = chip.yolt_sample();
    EXPECT_EQ(out.left, c.left) << c.v << " " << std::hex << int(c.send);
    EXPECT_EQ(out.right, c.right) << c.v << " " << std::hex << int(c.send);
  }
}

TEST_F(YoltMix, MasterVolume) {
  for (const auto& [volume, v, expected] : {std::tuple{0, 16384, 0}, {1, 16384, 128}, {13, 16384, 8192},
                                            {13, -16383, -8192}, {15, 16384, 16384}, {0x1D, 16384, 8192}}) {
    chip.yolt_reset();
    master(uint8_t(volume));
    constant(0, int16_t(v), true);
    const StereoSample out = chip.yolt_sample();
    EXPECT_EQ(out.left, expected) << volume << " " << v;
    EXPECT_EQ(out.right, expected) << volume << " " << v;
  }
}

TEST_F(YoltMix, ThirtyTwoLoudSlotsClamp) {
  for (const auto& [v, expected] : {std::pair{int16_t(0x7FFF), int16_t(32767)}, {int16_t(-32768), int16_t(-32768)}}) {
    chip.yolt_reset();
    master(15);
    for (uint32_t s = 0; s < 32; ++s) constant(s, v, true);
    const StereoSample out = chip.yolt_sample();
    EXPECT_EQ(out.left, expected);
    EXPECT_EQ(out.right, expected);
  }
}

class YoltModulation : public YoltFixture {
 protected:
  static constexpr uint32_t kSlot = 4;
  void SetUp() override {
    ramp16(0x4000, 400, 0, 64);  // 64 per entry: the value read is the position in 1/64 samples
    play16(kSlot, 0x4000, 1, 0, 390);
    reg8(kSlot, 12, 0x01);
    for (uint32_t i = 0; i < 32; ++i) {
      if (i == kSlot) continue;
      reg8(i, 12, 0x02);  // silent sources that keep their stack entries
      chip.stack[0][i] = int16_t(i == 3 ? 0 : i + 1);
      chip.stack[1][i] = int16_t(i == 3 ? 0 : 100 + i);
    }
    key_on(kSlot);
    chip.slots[kSlot].pos = 100;
  }
  // Sample 0 at position 100 with a modulation level and the two selectors; the second selector
  // 31 reads slot 3's zeros.
  int16_t modulated(uint32_t level, uint32_t x, uint32_t y = 31) {
    chip.sample_count = 0;
    chip.slots[kSlot].pos = 100;
    chip.slots[kSlot].frac = 0;
    reg16(kSlot, 14, uint16_t(level << 12 | x << 6 | y));
    run(1);
    return chip.stack[0][kSlot];
  }
};

TEST_F(YoltModulation, SourcesAndTheirAge) {
  // Slot i = (4 + x) AND 31; age (i < 4 ? 0 : 1) + (x < 28 or x >= 60 ? 1 : 0); on sample 0 age 0
  // and 2 read half 0, age 1 half 1.
  for (const auto& [x, value] : {std::pair{1u, 6}, {27u, 32}, {28u, 1}, {30u, 3}, {40u, 112},
                                 {59u, 131}, {60u, 100}, {62u, 102}}) {
    EXPECT_EQ(modulated(10, x), 6400 + value) << x;
  }
  EXPECT_EQ(modulated(10, 28, 28), 6400 + 2);  // both selectors add
}

TEST_F(YoltModulation, LevelScalesTheSum) {
  for (const auto& [level, source, value] : {std::tuple{5u, 64, 2}, {9u, 64, 32}, {11u, 64, 128}, {15u, 64, 2048},
                                             {5u, -64, -2}, {5u, -1, -1}, {4u, 64, 0}}) {
    chip.stack[0][0] = int16_t(source);
    EXPECT_EQ(modulated(level, 28), 6400 + value) << level << " " << source;
  }
}

TEST_F(YoltModulation, TheStackBitSuppressesTheEntry) {
  chip.stack[0][kSlot] = 77;
  reg8(kSlot, 12, 0x03);
  run(1);
  EXPECT_EQ(chip.stack[0][kSlot], 77);
  reg8(kSlot, 12, 0x01);
  run(1);
  EXPECT_EQ(chip.stack[1][kSlot], 64 * 101);  // the ramp at position 101
}

}  // namespace
}  // namespace kelvarn::sound::testing
