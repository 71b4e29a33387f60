#include "sound/yolt_fixture.h"

namespace kelvarn::sound::testing {
namespace {

class YoltPitch : public YoltFixture {
 protected:
  void SetUp() override { play16(0, 0x1000, 1, 0, 60000); }
  // Position after the samples, in 1/16,384 samples.
  int64_t position() const { return int64_t(chip.slots[0].pos) * 16384 + chip.slots[0].frac; }
};

TEST_F(YoltPitch, OctaveAndFrequencyNumberSetTheStep) {
  struct Case {
    uint8_t octave_bits;  // byte 16 bits 3-6
    uint16_t frequency;
    int64_t step;
  };
  const Case cases[] = {
      {0x00, 0x000, 16384},       // one sample a sample
      {0x78, 0x000, 8192},        // octave -1: half
      {0x00, 0x200, 24576},       // one and a half
      {0x38, 0x3FF, 2047 * 2048},  // octave 7, the highest frequency number
      {0x40, 0x000, 64},          // octave -8
  };
  for (const Case& c : cases) {
    chip.yolt_reset();
    play16(0, 0x1000, 1, 0, 60000);
    reg16(0, 16, uint16_t(c.octave_bits << 8 | c.frequency));
    key_on(0);
    run(2);
    EXPECT_EQ(position(), 2 * c.step) << std::hex << int(c.octave_bits) << " " << c.frequency;
  }
}

TEST_F(YoltPitch, PitchLfoWaveforms) {
  // Depth 7: the step is (1,024 + o) x 16 for frequency number 0 at octave 0.
  const uint32_t phases[] = {0, 63, 64, 127, 128, 191, 192, 255};
  const int32_t expected[3][8] = {
      {-128, -66, -64, -2, 0, 62, 64, 126},         // saw
      {126, 126, 126, 126, -128, -128, -128, -128}, // square
      {0, 126, 126, 0, -2, -128, -128, -2},          // triangle
  };
  for (uint8_t wave = 0; wave < 3; ++wave)
    for (int i = 0; i < 8; ++i) {
      chip.yolt_reset();
      play16(0, 0x1000, 1, 0, 60000);
      reg16(0, 18, uint16_t(wave << 8 | 7 << 5));
      key_on(0);
      chip.slots[0].lfo_phase = uint8_t(phases[i] - 1);  // the sample's LFO step reaches q
      run(1);
      EXPECT_EQ(position(), (1024 + expected[wave][i]) * 16) << int(wave) << " q " << phases[i];
    }
}

TEST_F(YoltPitch, PitchLfoNoiseAndShallowDepth) {
  reg16(0, 18, uint16_t(3 << 8 | 7 << 5));
  key_on(0);
  chip.noise = 0x0FF8;  // steps to 0x107FC: bits 3-10 are 0xFF, -1 as a signed byte, -2 without bit 0
  run(1);
  EXPECT_EQ(chip.slots[0].lfo_noise, 0xFF);
  EXPECT_EQ(position(), (1024 - 2) * 16);

  // Depth 1: o >> 6, so the square's -128 gives -2 and f = 1,024 - 2.
  chip.yolt_reset();
  play16(0, 0x1000, 1, 0, 60000);
  reg16(0, 18, uint16_t(1 << 8 | 1 << 5));
  key_on(0);
  chip.slots[0].lfo_phase = 199;
  run(1);
  EXPECT_EQ(position(), (1024 - 2) * 16);
}

TEST_F(YoltPitch, LfoCountAndReset) {
  for (const auto& [frequency, count] : {std::pair{0, 1020}, std::pair{31, 1}, std::pair{5, 444}}) {
    chip.yolt_reset();
    reg8(0, 18, uint8_t(frequency << 2));
    run(1);
    EXPECT_EQ(chip.slots[0].lfo_count, count) << frequency;
    EXPECT_EQ(chip.slots[0].lfo_phase, 1);
    run(1);
    EXPECT_EQ(chip.slots[0].lfo_count, count - 1) << frequency;
  }
  reg8(0, 18, 0x80 | 31 << 2);
  run(3);
  EXPECT_EQ(chip.slots[0].lfo_phase, 0);
  EXPECT_EQ(chip.slots[0].lfo_count, 0);
}

TEST_F(YoltPitch, NoiseRegisterSequence) {
  for (uint32_t expected : {0x10000u, 0x8000u, 0x4000u}) {
    run(1);
    EXPECT_EQ(chip.noise, expected);
  }
  chip.noise = 0x21;  // bits 0 and 5 equal: bit 16 stays clear
  run(1);
  EXPECT_EQ(chip.noise, 0x10u);
}

}  // namespace
}  // namespace kelvarn::sound::testing
