/*
 * Tests the sound system as a whole: starting and stopping the driver, the eight command slots at
 * 0x700, the buffer of stereo output, and copying the object. The system works on a RAM block that
 * the fixture owns; tests write bytes there and then call the service or step a number of frames.
 * While the driver is stopped, a step still adds silence, but the chip does not advance.
 */
#include "sound/sound_system.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kelvarn::sound {
namespace {

class SoundSystemTest : public ::testing::Test {
 protected:
  // Declared before sound, which is built with a pointer into it; resizing the vector later would
  // leave that pointer dangling.
  std::vector<uint8_t> ram = std::vector<uint8_t>(SoundSystem::kRamSize);
  SoundSystem sound{ram.data()};

  void fill_slots() {
    // Slot 3 has first byte 0, which marks it as empty, and 0xEE elsewhere so that a wrong clear
    // would show.
    for (uint32_t k = 0; k < 8; ++k)
      for (uint32_t i = 0; i < 16; ++i) ram[0x700 + 16 * k + i] = uint8_t(k == 3 ? (i == 0 ? 0 : 0xEE) : 0x10 + i);
  }
  // Slot k was served: bytes 0 and 1 cleared, the arguments kept.
  bool served(uint32_t k) const { return ram[0x700 + 16 * k] == 0 && ram[0x701 + 16 * k] == 0; }
};

TEST_F(SoundSystemTest, StartWritesTheStartBytesAndRuns) {
  sound.sound_driver_start();
  const uint8_t expected[8] = {0x00, 0x07, 0xF0, 0x00, 0x00, 0x00, 0x08, 0x00};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ram[0x7D8 + i], expected[i]) << i;
  EXPECT_TRUE(sound.running);
  sound.sound_driver_stop();
  EXPECT_FALSE(sound.running);
}

TEST_F(SoundSystemTest, ServiceClearsNonEmptySlotsOnlyWhileRunning) {
  fill_slots();
  sound.sound_driver_service();
  EXPECT_EQ(ram[0x700], 0x10);  // stopped: the slots wait for the next start
  sound.sound_driver_start();
  sound.sound_driver_service();
  for (uint32_t k : {0, 1, 2, 4, 5, 6, 7}) EXPECT_TRUE(served(k)) << k;
  EXPECT_EQ(ram[0x702], 0x12);
  EXPECT_EQ(ram[0x731], 0xEE);  // the empty slot 3 is left alone
}

TEST_F(SoundSystemTest, HandshakeModeServesOnlyWhenBusyAndClearsBusy) {
  sound.sound_driver_start();
  fill_slots();
  ram[0x4E1] = 0x80;
  ram[0x4E0] = 0x01;
  sound.sound_driver_service();
  EXPECT_EQ(ram[0x700], 0x10);
  // Bit 7 of 0x4E1 turns the handshake on, and bit 7 of 0x4E0 lets the slots be served. Serving
  // clears that bit alone: 0x81 becomes 0x01.
  ram[0x4E0] = 0x81;
  sound.sound_driver_service();
  EXPECT_TRUE(served(0));
  EXPECT_TRUE(served(7));
  EXPECT_EQ(ram[0x4E0], 0x01);
  EXPECT_EQ(ram[0x4E1], 0x80);
}

TEST_F(SoundSystemTest, FieldStepAppendsSilenceAndKeepsTheNewestSecond) {
  sound.sound_field_step(735);
  EXPECT_EQ(sound.out.size(), 1470u);
  for (int i = 0; i < 100; ++i) sound.sound_field_step(736);
  // The steps add up to 735 + 73,600 frames, more than a second, so the buffer stays at 44,100
  // pairs and drops the oldest.
  EXPECT_EQ(sound.out.size(), 88200u);
  sound.out.back() = 7;  // mark the newest value
  sound.sound_field_step(1);
  EXPECT_EQ(sound.out.size(), 88200u);
  // One new pair moves the marked value two places towards the front, from index 88,199 to 88,197.
  EXPECT_EQ(sound.out[88200 - 3], 7);
}

TEST_F(SoundSystemTest, TakeSamplesMovesWhatIsBufferedOldestFirst) {
  sound.out = {1, 2, 3, 4, 5, 6};
  int16_t dest[8] = {};
  EXPECT_EQ(sound.take_samples(dest, 2), 2u);
  EXPECT_EQ(dest[3], 4);
  // Counts are in stereo pairs. Just one is left, so asking for 10 does not overrun dest, which
  // has room for four.
  EXPECT_EQ(sound.take_samples(dest, 10), 1u);
  EXPECT_EQ(dest[0], 5);
  EXPECT_EQ(dest[1], 6);
  EXPECT_EQ(sound.take_samples(dest, 10), 0u);
}

TEST_F(SoundSystemTest, RunningSystemPlaysTheChipOnePairAFrame) {
  sound.sound_driver_start();
  sound.sound_field_step(735);
  EXPECT_EQ(sound.out, std::vector<int16_t>(1470));  // every slot released: silence
  EXPECT_EQ(sound.chip.sample_count, 735u);

  for (uint32_t i = 0; i < 64; ++i) ram[0x2000 + 2 * i] = 0x30;  // a looping 16-bit sample
  YoltChip& chip = sound.chip;
  chip.write_reg8(0x401, 15);
  chip.write_reg16(0x02, 0x2000);
  chip.write_reg16(0x06, 60);
  chip.write_reg8(0x01, 0x20);
  chip.write_reg8(0x0C, 0x01);
  chip.write_reg8(0x16, 0xE0);
  chip.write_reg8(0x00, 0x18);
  // The copy has to be taken after the key-on write and before the step; it then plays the same
  // samples by itself and supplies the expected output.
  YoltChip expected = chip;
  sound.out.clear();
  sound.sound_field_step(10);
  ASSERT_EQ(sound.out.size(), 20u);
  for (uint32_t i = 0; i < 10; ++i) {
    const StereoSample pair = expected.yolt_sample();
    EXPECT_EQ(sound.out[2 * i], pair.left);
    EXPECT_EQ(sound.out[2 * i + 1], pair.right);
  }
  EXPECT_EQ(sound.out[0], 0x3000);

  // Stopped: silence again, and the chip is reset.
  sound.sound_driver_stop();
  EXPECT_EQ(chip.regs[0], 0);
  EXPECT_EQ(chip.slots[0].state, kRelease);
  sound.sound_field_step(5);
  EXPECT_EQ(chip.sample_count, 0u);
  for (size_t i = 20; i < sound.out.size(); ++i) EXPECT_EQ(sound.out[i], 0);
}

TEST_F(SoundSystemTest, ACopyFollowsItsOwnRamOnceRepointed) {
  std::vector<uint8_t> other(SoundSystem::kRamSize);
  SoundSystem copy = sound;
  // The system and its chip each hold a RAM pointer, and set_ram() has to move both.
  copy.set_ram(other.data());
  EXPECT_EQ(copy.ram, other.data());
  EXPECT_EQ(copy.chip.ram, other.data());
  EXPECT_EQ(sound.chip.ram, ram.data());
}

}  // namespace
}  // namespace kelvarn::sound
