#include "sound/yolt_fixture.h"

namespace kelvarn::sound::testing {
namespace {

class YoltEnvelope : public YoltFixture {
 protected:
  void SetUp() override { play16(0, 0x1000, 1, 0, 1000); }
  // Attack rate, key rate scaling and octave of slot 0.
  void rates(uint8_t attack, uint8_t krs, int octave = 0) {
    reg8(0, 9, attack);
    reg8(0, 10, uint8_t(krs << 2));
    reg8(0, 16, uint8_t((octave & 15) << 3));
  }
};

TEST_F(YoltEnvelope, InstantAttackNeedsAKeyScale) {
  struct Case {
    uint8_t krs;
    int octave;
    uint8_t state;
    uint16_t level;
  };
  const Case cases[] = {
      {1, 0, kDecay1, 0},    // 31 + 1 >= 32
      {0, 1, kDecay1, 0},    // the octave adds to the key scale
      {0, 0, kAttack, 640},  // 31 + 0
      {15, 7, kAttack, 640}, // 15 switches key scaling off
      {2, -8, kAttack, 640}, // clamped to 0
  };
  for (const Case& c : cases) {
    chip.yolt_reset();
    play16(0, 0x1000, 1, 0, 1000);
    rates(31, c.krs, c.octave);
    key_on(0);
    EXPECT_EQ(chip.slots[0].state, c.state) << int(c.krs) << " " << c.octave;
    EXPECT_EQ(chip.slots[0].level, c.level) << int(c.krs) << " " << c.octave;
  }
}

TEST_F(YoltEnvelope, KeyScaleIsClampedInTheRates) {
  // Release rate 10: key scale 15 (14 + 7, clamped) gives r = 50, 0.75 a sample; key scale 0
  // (2 - 8, clamped) gives r = 20, one step in 256 samples.
  for (const auto& [krs, octave, samples, rise] :
       {std::tuple{14, 7, 8, 6}, std::tuple{2, -8, 255, 0}, std::tuple{2, -8, 256, 1}}) {
    chip.yolt_reset();
    play16(0, 0x1000, 1, 0, 1000);
    rates(0, uint8_t(krs), octave);
    reg8(0, 11, 10);
    key_on(0);
    key_off(0);
    run(uint32_t(samples));
    EXPECT_EQ(chip.slots[0].level, 640 + rise) << krs << " " << samples;
  }
}

TEST_F(YoltEnvelope, AttackCurveAtRate40) {
  rates(20, 15);  // r = 40: one step in 8 samples, shift 4
  key_on(0);
  run(7);
  EXPECT_EQ(chip.slots[0].level, 640);
  for (uint16_t expected : {599, 561, 525}) {
    run(1);
    EXPECT_EQ(chip.slots[0].level, expected);
    run(7);
  }
  EXPECT_EQ(chip.slots[0].state, kAttack);
}

TEST_F(YoltEnvelope, Rate50AlternatesItsShifts) {
  rates(25, 15);  // r = 50: a step every second sample (the attack cap), shifts 4 and 3 in turn
  key_on(0);
  const uint16_t expected[] = {640, 599, 599, 524, 524, 491};
  for (uint16_t level : expected) {
    run(1);
    EXPECT_EQ(chip.slots[0].level, level);
  }
}

TEST_F(YoltEnvelope, FastestAttackThenDecayOneStepIn256) {
  rates(31, 15);  // r = 62: shift 1, one step every two samples
  reg16(0, 8, uint16_t(10 << 6 | 31));  // decay 1 rate 10, decay 2 rate 0, attack rate 31
  reg16(0, 10, uint16_t(0x3C << 8 | 31 << 5));  // decay level 31
  key_on(0);
  const uint16_t attack[] = {319, 159, 79, 39, 19, 9, 4, 1, 0};
  for (uint16_t level : attack) {
    run(2);
    EXPECT_EQ(chip.slots[0].level, level);
  }
  EXPECT_EQ(chip.slots[0].state, kDecay1);
  run(255);
  EXPECT_EQ(chip.slots[0].level, 0);
  run(1);
  EXPECT_EQ(chip.slots[0].level, 1);
}

TEST_F(YoltEnvelope, DecayOneTurnsToDecayTwoAtTheDecayLevel) {
  rates(31, 1);  // instant attack (key scale 1)
  reg16(0, 8, uint16_t(14 << 6 | 31));  // decay 1 rate 14 (+1), decay 2 rate 0, attack rate 31
  reg16(0, 10, uint16_t(0x04 << 8 | 1 << 5));  // key rate scaling 1, decay level 1
  key_on(0);
  run(3000);
  EXPECT_EQ(chip.slots[0].state, kDecay2);
  EXPECT_EQ(chip.slots[0].level, 32);
}

TEST_F(YoltEnvelope, ReleasedSlotAt960IsSkippedButItsLfoRuns) {
  reg8(0, 11, 31);
  reg8(0, 18, 31 << 2);  // LFO frequency 31: a phase step every second sample
  key_on(0);
  key_off(0);
  for (uint16_t level : {960, 959}) {
    chip.slots[0].level = level;
    chip.slots[0].lfo_phase = 0;
    chip.stack[0][0] = chip.stack[1][0] = 5;
    run(4);
    EXPECT_EQ(chip.slots[0].lfo_phase, 2);
    if (level == 960) {
      EXPECT_EQ(chip.slots[0].level, 960);
      EXPECT_EQ(chip.slots[0].pos, 0u);
      EXPECT_EQ(chip.stack[0][0], 0);
    } else {
      EXPECT_GT(chip.slots[0].level, 959);
      EXPECT_GT(chip.slots[0].pos, 0u);
    }
  }
}

}  // namespace
}  // namespace kelvarn::sound::testing
