#include "sound/yolt_fixture.h"

namespace kelvarn::sound::testing {
namespace {

// Slot 0 plays direct (no envelope or total level), so its stack entry is the sample value.
class YoltSamples : public YoltFixture {
 protected:
  static constexpr uint32_t kRamp = 0x1000;  // 16-bit: entry i is 256 (i + 1)

  void SetUp() override { ramp16(kRamp, 200, 256, 256); }
  void direct(uint32_t mode, uint32_t loop_start, uint32_t loop_end, uint32_t address = kRamp) {
    play16(0, address, mode, loop_start, loop_end);
    reg8(0, 12, 0x01);
  }
  // The value read at a position, one sample later.
  int16_t value_at(uint32_t pos, uint32_t w) {
    chip.slots[0].pos = pos;
    chip.slots[0].frac = w << 8;
    run(1);
    return last_output(0);
  }
};

TEST_F(YoltSamples, InterpolationBetweenNeighbours) {
  direct(1, 0, 150);
  key_on(0);
  for (const auto& [w, expected] : {std::pair{0u, 768}, {1u, 772}, {32u, 896}, {63u, 1020}})
    EXPECT_EQ(value_at(2, w), expected) << w;
  put16(kRamp + 4, 0xFFFF);  // -1 then 0: the sum rounds toward minus infinity
  put16(kRamp + 6, 0x0000);
  EXPECT_EQ(value_at(2, 1), -1);
}

TEST_F(YoltSamples, TheNextSampleAtTheLoopEnd) {
  // At the loop end the second tap is the loop start + 1 in forward loops, else the end itself.
  for (const auto& [mode, expected] : {std::pair{1u, 1280}, {0u, 1536}, {2u, 1536}}) {
    chip.yolt_reset();
    direct(mode, 2, 5);
    key_on(0);
    EXPECT_EQ(value_at(5, 32), expected) << mode;
  }
}

TEST_F(YoltSamples, EightBitSamplesAreTheHighByte) {
  for (uint32_t i = 0; i < 8; ++i) ram[0x2000 + i] = uint8_t(i);
  ram[0x2005] = 0x80;
  direct(1, 0, 7, 0x2000);
  reg8(0, 1, 0x30);  // loop mode 1, 8-bit
  key_on(0);
  EXPECT_EQ(value_at(2, 0), 512);
  EXPECT_EQ(value_at(5, 0), -32768);
  EXPECT_EQ(value_at(4, 32), (1024 - 32768) / 2);
}

TEST_F(YoltSamples, SignControlValues) {
  put16(kRamp, 0x1234);
  for (const auto& [control, expected] :
       {std::pair{0u, 0x1234}, {1u, 0x6DCB}, {2u, int16_t(0x9234)}, {3u, int16_t(0xEDCB)}}) {
    chip.yolt_reset();
    direct(1, 0, 100);
    reg8(0, 0, uint8_t(0x18 | control << 1));
    EXPECT_EQ(value_at(0, 0), expected) << control;
  }
}

TEST_F(YoltSamples, NoiseAndSilentSources) {
  direct(1, 0, 100);
  reg8(0, 1, 0xA0);  // source 1 (word bit 7), loop mode 1
  key_on(0);
  chip.noise = 0x0FF8;  // steps to 0x107FC before the slots run
  EXPECT_EQ(value_at(3, 17), int16_t(0xFC00));
  reg8(0, 0, 0x09);  // source 3: both bits
  EXPECT_EQ(value_at(3, 17), 0);
  reg8(0, 1, 0x20);  // source 2: word bit 8 only
  EXPECT_EQ(value_at(3, 17), 0);
}

TEST_F(YoltSamples, AddressesStayInSoundRam) {
  put16(0x71000, 0x1234);
  ram[0x71001] = 0x56;
  direct(1, 0, 100, 0xF1001);  // the top start bit and an odd address for 16-bit samples
  key_on(0);
  EXPECT_EQ(value_at(0, 0), 0x1256);  // the word at 0x71000, the odd bit dropped
  reg8(0, 1, 0x3F);  // 8-bit: the byte at 0x71001
  EXPECT_EQ(value_at(0, 0), 0x5600);
  EXPECT_EQ(value_at(0xFFFFFFFF, 0), 0x1200);  // index -1 reads the byte before
}

TEST_F(YoltSamples, LoopModes) {
  struct Case {
    uint32_t mode, loop_start, loop_end;
    std::vector<uint32_t> positions;  // after each sample
    int first_reverse;                // index of the first reversed position, -1 never
  };
  const Case cases[] = {
      {1, 2, 5, {1, 2, 3, 4, 5, 3, 4, 5, 3}, -1},
      {1, 5, 3, {1, 2, 3, 5, 5, 5}, -1},  // loop start past the end: back to the start each time
      {2, 2, 5, {1, 2, 3, 4, 5, 4, 3, 2, 4, 3, 2, 4}, 5},
      {3, 2, 5, {1, 2, 3, 4, 5, 4, 3, 2, 3, 4, 5, 4, 3, 2, 3}, 5},
  };
  for (const Case& c : cases) {
    chip.yolt_reset();
    direct(c.mode, c.loop_start, c.loop_end);
    key_on(0);
    for (size_t i = 0; i < c.positions.size(); ++i) {
      run(1);
      EXPECT_EQ(chip.slots[0].pos, c.positions[i]) << c.mode << " sample " << i;
      EXPECT_EQ(chip.slots[0].frac, 0u);
      if (c.first_reverse >= 0 && int(i) == c.first_reverse) {
        EXPECT_TRUE(chip.slots[0].reverse) << c.mode;
      }
    }
    if (c.mode == 2) {
      EXPECT_TRUE(chip.slots[0].reverse);  // mode 2 keeps playing backwards
    }
    if (c.mode == 3) {
      EXPECT_FALSE(chip.slots[0].reverse);  // turned again at the start
    }
  }
}

TEST_F(YoltSamples, ModeZeroStopsAtTheEndUntilTheNextKeyOn) {
  direct(0, 0, 4);
  key_on(0);
  for (int16_t expected : {256, 512, 768, 1024, 1280, 0, 0}) {
    run(1);
    EXPECT_EQ(last_output(0), expected);
  }
  EXPECT_TRUE(chip.slots[0].stopped);
  EXPECT_EQ(chip.slots[0].pos, 4u);
  key_off(0);
  key_on(0);
  EXPECT_FALSE(chip.slots[0].stopped);
  run(1);
  EXPECT_EQ(last_output(0), 256);
}

TEST_F(YoltSamples, AReverseStepLargerThanThePositionStaysInTheLoop) {
  for (const auto& [mode, pos, reverse] : {std::tuple{2u, 96u, true}, std::tuple{3u, 6u, false}}) {
    chip.yolt_reset();
    direct(mode, 2, 100);
    reg16(0, 16, 0x1100);  // octave 2, frequency number 0x100: five samples a step
    key_on(0);
    chip.slots[0].pos = 3;
    chip.slots[0].reverse = true;
    run(1);
    EXPECT_EQ(chip.slots[0].pos, pos) << mode;
    EXPECT_EQ(chip.slots[0].reverse, reverse) << mode;
  }
}

}  // namespace
}  // namespace kelvarn::sound::testing
