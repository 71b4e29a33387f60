/*
 * Tests the commands that play sample streams: 0x85 starts one, 0x8A changes its sound while it
 * plays, 0x86 stops it, and 0x10 stops them together. Stream n, taken modulo 8, owns chip slots 2n
 * and 2n + 1, and a mono stream sounds on the first alone. The tests send a command, then compare
 * chip registers, the marks in stream_slots and voices, and the position bytes in RAM that change
 * as frames pass.
 */
#include <gtest/gtest.h>

#include <vector>

#include "driver_fixture.h"

namespace kelvarn::sound {
namespace {

class StreamsTest : public DriverTest {
 protected:
  uint32_t reg32(uint32_t r) const { return uint32_t(reg16(r)) << 16 | reg16(r + 2); }
  bool keyed_on(uint32_t slot) const { return sound.chip.slots[slot].state != kRelease; }
};

TEST_F(StreamsTest, MonoStartProgramsTheLeftSlotAndKeepsItFromNotes) {
  // Stream 2 (slots 4 and 5), 16-bit, direct send 0xE5, start 0x12340, 256 samples, pitch
  // 0x1234, effect sends 0x0B and 0x0C, total level 0x40.
  command({0x85, 0, 0x02, 0xE5, 0x12, 0x34, 0x01, 0x00, 0x12, 0x34, 0x0B, 0x0C, 0x40});
  const uint32_t r = 32 * 4;
  // The start arrives in units of 16 bytes, so 0x1234 becomes 0x12340, and the length of 256
  // samples becomes a last sample of 0xFF.
  EXPECT_EQ(reg32(r) & 0xFFFFFF, 0x212340u);  // sound RAM, loop mode 1, 16-bit, the start
  EXPECT_EQ(reg32(r + 4), 0x000000FFu);
  EXPECT_EQ(reg32(r + 8), 0x001F001Fu);
  EXPECT_EQ(reg8(r + 12), 0);
  EXPECT_EQ(reg8(r + 13), 0x40);
  EXPECT_EQ(reg16(r + 14), 0);
  EXPECT_EQ(reg16(r + 16), 0x1234);
  EXPECT_EQ(reg16(r + 18), 0);
  EXPECT_EQ(reg8(r + 21), 0x0B);
  EXPECT_EQ(reg8(r + 22), 0xE5);
  EXPECT_TRUE(keyed_on(4));
  EXPECT_FALSE(keyed_on(5));
  // Bit 0x80 marks a slot as taken and the low bits hold its number; a mono stream leaves its
  // second slot unmarked.
  EXPECT_EQ(sound.stream_slots[2][0], 0x84);
  EXPECT_EQ(sound.stream_slots[2][1], 0x05);
  EXPECT_EQ(sound.voices[4].stream_mark, 0x82);
  EXPECT_EQ(sound.voices[4].send, 0xE5);
  EXPECT_EQ(sound.voices[5].stream_mark, 0);

  ram[0x483] = 0x80;
  command({0x85, 0, 0x02, 0xE5, 0x12, 0x34, 0x01, 0x00, 0x12, 0x34, 0x0B, 0x0C, 0x40});
  EXPECT_EQ(reg8(r + 22), 0xE0);  // bypassed: the pan goes
  ram[0x483] = 0;

  for (uint8_t key = 0; key < 16; ++key) midi(1, 0, key, 100);  // 32 layers: every note voice
  EXPECT_EQ(sound.voices[4].layer, 0u);
  EXPECT_EQ(reg16(r + 16), 0x1234);
}

TEST_F(StreamsTest, StereoStartPlacesTheRightHalfBehindTheLeftAndStartsBothTogether) {
  // Stream 1 (slots 2 and 3), 8-bit stereo, 512 samples from 0x4000.
  command({0x85, 0, 0x91, 0xA7, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00, 0x11, 0x22, 0x30});
  EXPECT_EQ(reg32(64) & 0xFFFFFF, 0x304000u);
  // Samples of 8 bits take one byte each, so the right half starts 512 bytes behind 0x4000. For
  // the direct send, stereo keeps the top three bits of 0xA7 and replaces the pan with 0x0F on the
  // left and 0x1F on the right.
  EXPECT_EQ(reg32(96) & 0xFFFFFF, 0x304200u);
  EXPECT_EQ(reg16(64 + 6), 0x1FF);
  EXPECT_EQ(reg8(64 + 22), 0xAF);
  EXPECT_EQ(reg8(96 + 22), 0xBF);
  EXPECT_EQ(reg8(64 + 21), 0x11);
  EXPECT_EQ(reg8(96 + 21), 0x22);
  EXPECT_EQ(sound.voices[3].stream_mark, 0x81);
  EXPECT_EQ(sound.stream_slots[1][1], 0x83);
  sound.sound_field_step(100);
  EXPECT_TRUE(keyed_on(2));
  EXPECT_TRUE(keyed_on(3));
  EXPECT_EQ(sound.chip.slots[2].pos, sound.chip.slots[3].pos);
  ram[0x483] = 0x80;
  command({0x8A, 0, 0x01, 0xC9, 0x12, 0x00, 0x33, 0x44, 0x50});
  EXPECT_EQ(reg8(64 + 22), 0xC0);
  // With the bypass on, the right slot still keeps bit 0x10, so 0xC9 gives 0xC0 on the left and
  // 0xD0 on the right.
  EXPECT_EQ(reg8(96 + 22), 0xD0);
  for (const uint32_t r : {64u, 96u}) {
    EXPECT_EQ(reg8(r + 13), 0x50);
    EXPECT_EQ(reg16(r + 16), 0x1200);
  }
  EXPECT_EQ(reg8(64 + 21), 0x33);
  EXPECT_EQ(reg8(96 + 21), 0x44);
}

TEST_F(StreamsTest, UpdateOnlyActsOnAPlayingStream) {
  const std::vector<uint8_t> before(sound.chip.regs.begin(), sound.chip.regs.end());
  command({0x8A, 0, 0x03, 0xC9, 0x12, 0x00, 0x33, 0x44, 0x50});
  // Stream 3 has not been started, so its update must leave the chip registers as they were.
  EXPECT_EQ(std::vector<uint8_t>(sound.chip.regs.begin(), sound.chip.regs.end()), before);
  command({0x85, 0, 0x0B, 0xE5, 0x00, 0x00, 0x01, 0x00, 0, 0, 0, 0, 0});  // stream 11 AND 7 = 3
  ram[0x483] = 0x80;
  command({0x8A, 0, 0x0B, 0xC9, 0x12, 0x00, 0x33, 0x44, 0x50});
  const uint32_t r = 32 * 6;
  EXPECT_EQ(reg8(r + 22), 0xC0);
  EXPECT_EQ(reg8(r + 13), 0x50);
  EXPECT_EQ(reg16(r + 16), 0x1200);
  EXPECT_EQ(reg8(r + 21), 0x33);
  EXPECT_EQ(reg8(r + 32 + 21), 0);  // the unused right slot
}

TEST_F(StreamsTest, StopFreesTheSlotsAndTheClearCommandStopsEveryStream) {
  command({0x85, 0, 0x80, 0xE0, 0x00, 0x00, 0x01, 0x00, 0, 0, 0, 0, 0});
  command({0x85, 0, 0x05, 0xE0, 0x00, 0x00, 0x01, 0x00, 0, 0, 0, 0, 0});
  command({0x86, 0, 0x08});  // stream 8 AND 7 = 0
  for (const uint32_t s : {0u, 1u}) {
    EXPECT_FALSE(keyed_on(s)) << s;
    EXPECT_EQ(sound.voices[s].stream_mark, 0) << s;
  }
  // Stopping clears the 0x80 mark but keeps the slot numbers, which the next start needs.
  EXPECT_EQ(sound.stream_slots[0][0], 0x00);
  EXPECT_EQ(sound.stream_slots[0][1], 0x01);
  EXPECT_TRUE(keyed_on(10));
  command({0x10, 0, 0, 1});
  EXPECT_FALSE(keyed_on(10));
  EXPECT_EQ(sound.stream_slots[5][0], 0x0A);
  EXPECT_EQ(sound.voices[10].stream_mark, 0);
}

TEST_F(StreamsTest, MeterOfAMono8BitStreamCountsItsHalvesAndReportsTheChanges) {
  ram[0x480] = 0x80;
  ram[0x7A0 + 2 * 4] = 0x77;
  command({0x85, 0, 0x14, 0xE0, 0x10, 0x00, 0x20, 0x00, 0x00, 0x00, 0, 0, 0});  // 8,192 samples
  // Pitch 0 plays one sample a frame, so the position is 2,000 here, then 5,000, then 9,000 -
  // 8,192 = 808. With halves of 4,096 samples that is half 0, 1 and 0 again.
  sound.sound_field_step(2000);
  EXPECT_EQ(ram[0x7A8], 0);
  EXPECT_EQ(ram[0x482], 0x10);  // 0x77 to 0
  EXPECT_EQ(ram[0x481], 1);
  ram[0x481] = ram[0x482] = 0;
  sound.sound_field_step(3000);
  EXPECT_EQ(ram[0x7A8], 1);
  EXPECT_EQ(ram[0x482], 0x10);
  EXPECT_EQ(ram[0x481], 1);
  ram[0x480] = 0;
  ram[0x481] = ram[0x482] = 0;
  sound.sound_field_step(4000);
  EXPECT_EQ(ram[0x7A8], 0);  // looped
  EXPECT_EQ(ram[0x481], 0);  // reports off
  ram[0x7A2] = 5;
  sound.sound_field_step(8 * SoundSystem::kDriverTickFrames);
  EXPECT_EQ(ram[0x7A2], 0);  // stream 1 does not play
}

}  // namespace
}  // namespace kelvarn::sound
