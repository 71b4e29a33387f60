#include "sound/yolt_fixture.h"

namespace kelvarn::sound::testing {
namespace {

using YoltRegisters = YoltFixture;

TEST_F(YoltRegisters, KeyOnExecuteStartsOnlyReleasedSlotsWithKeyOn) {
  for (uint32_t s : {3u, 5u}) play16(s, 0x1000, 1, 0, 1000);
  reg8(3, 0, 0x18);
  EXPECT_EQ(chip.regs[3 * 32], 0x08);  // key-on execute is never stored
  EXPECT_EQ(chip.slots[3].state, kAttack);
  EXPECT_EQ(chip.slots[3].level, 640);
  EXPECT_EQ(chip.slots[5].state, kRelease);
  run(10);
  EXPECT_EQ(chip.slots[3].pos, 10u);

  // Slot 5's key-on execute reaches slot 3 too, which keeps sounding where it was.
  reg8(5, 0, 0x18);
  EXPECT_EQ(chip.slots[5].state, kAttack);
  EXPECT_EQ(chip.slots[3].pos, 10u);
  EXPECT_EQ(chip.slots[3].state, kAttack);

  // Key on without execute does nothing yet; key off with execute releases the slot.
  reg8(7, 0, 0x08);
  EXPECT_EQ(chip.slots[7].state, kRelease);
  key_off(3);
  EXPECT_EQ(chip.slots[3].state, kRelease);
  EXPECT_EQ(chip.slots[7].state, kAttack);  // its key on bit was set: the execute started it
  EXPECT_EQ(chip.slots[5].state, kAttack);
}

TEST_F(YoltRegisters, WiderWritesStoreEveryByteAfterTheExecute) {
  chip.write_reg16(32 * 2, 0x1830);
  EXPECT_EQ(chip.regs[64], 0x08);
  EXPECT_EQ(chip.regs[65], 0x30);
  EXPECT_EQ(chip.slots[2].state, kAttack);
  chip.write_reg32(32 * 4 + 4, 0x12345678);
  EXPECT_EQ(chip.regs[132], 0x12);
  EXPECT_EQ(chip.regs[135], 0x78);
  EXPECT_EQ(chip.params[4].loop_start, 0x1234u);  // decoded fields follow the writes
  EXPECT_EQ(chip.params[4].loop_end, 0x5678u);
}

TEST_F(YoltRegisters, OffsetsPastTheImageAreIgnored) {
  const auto before = chip.regs;
  chip.write_reg8(0xEE4, 0xFF);
  chip.write_reg8(0xFFFFFFFF, 0xFF);
  chip.write_reg16(0xFFFFFFFF, 0x1818);  // its low byte would wrap to slot 0's byte 0
  chip.write_reg32(0xFFFFFFFE, 0x18181818);
  EXPECT_EQ(chip.regs, before);
  EXPECT_EQ(chip.slots[0].state, kRelease);
  chip.write_reg16(0xEE3, 0xABCD);  // the high byte is the last register
  EXPECT_EQ(chip.regs[0xEE3], 0xAB);
}

TEST_F(YoltRegisters, ProgramChangedOnlyWhenAProgramByteChanges) {
  chip.write_reg8(0x800, 0x00);
  chip.write_reg8(0x7FF, 0x55);
  chip.write_reg8(0xC00, 0x55);
  EXPECT_FALSE(chip.program_changed);
  chip.write_reg16(0xBFE, 0x0012);
  EXPECT_TRUE(chip.program_changed);
  run(1);
  EXPECT_FALSE(chip.program_changed);
  EXPECT_EQ(chip.dsp.kind, 5);
  chip.write_reg8(0xBFF, 0x12);
  EXPECT_FALSE(chip.program_changed);
}

TEST_F(YoltRegisters, TheSameProgramAgainKeepsTheDelayMemory) {
  for (uint32_t i = 0; i < 4; ++i) chip.write_reg8(0x800 + i, uint8_t(0x41 + i));
  run(1);
  chip.dsp.work[10] = 1234;
  for (uint32_t i = 0; i < 4; ++i) chip.write_reg8(0x800 + i, uint8_t(0x41 + i));
  run(1);
  EXPECT_EQ(chip.dsp.work[10], 1234);
  chip.write_reg8(0x802, 0x40);
  EXPECT_EQ(chip.dsp.work[10], 1234);  // identified at the next sample
  run(1);
  EXPECT_EQ(chip.dsp.work[10], 0);
}

TEST_F(YoltRegisters, ResetClearsRegistersAndSlotsButKeepsEffectsOn) {
  play16(1, 0x1000, 1, 0, 100);
  key_on(1);
  chip.write_reg8(0x800, 1);
  chip.effects_on = false;
  run(5);
  chip.yolt_reset();
  EXPECT_EQ(chip.regs, YoltChip(ram.data()).regs);
  EXPECT_EQ(chip.slots[1].state, kRelease);
  EXPECT_EQ(chip.slots[1].level, 1023);
  EXPECT_EQ(chip.slots[1].pos, 0u);
  EXPECT_EQ(chip.noise, 1u);
  EXPECT_EQ(chip.sample_count, 0u);
  EXPECT_EQ(chip.dsp.kind, 0);
  EXPECT_FALSE(chip.program_changed);
  EXPECT_FALSE(chip.effects_on);
  EXPECT_EQ(chip.params[1].loop_end, 0u);
}

}  // namespace
}  // namespace kelvarn::sound::testing
