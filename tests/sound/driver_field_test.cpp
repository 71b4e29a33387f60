/*
 * Checks how sound_field_step turns a count of sample frames into driver and sequencer ticks, when
 * the driver acts on the DSP byte at RAM 0x483, and whether equal RAM gives equal sound. Frames
 * left over from one call carry into the next, so the step sizes in a test add up to positions on
 * one timeline. The last test runs two systems side by side.
 */
#include <gtest/gtest.h>

#include "driver_fixture.h"

namespace kelvarn::sound {
namespace {

TEST_F(DriverTest, DriverAndSequencerTicksCountFramesAcrossFields) {
  const uint32_t logged_ticks = sound.ticks_since_command;
  sound.sound_field_step(87);
  EXPECT_EQ(sound.ticks_since_command, logged_ticks);
  sound.sound_field_step(1);
  EXPECT_EQ(sound.ticks_since_command, logged_ticks + 1);
  sound.sound_field_step(89);  // frame 177
  EXPECT_EQ(sound.ticks_since_command, logged_ticks + 2);
  EXPECT_EQ(sound.seq_parity, 0);
  sound.sound_field_step(1);
  EXPECT_EQ(sound.seq_parity, 1);
  sound.sound_field_step(735 - 178);
  sound.sound_field_step(736);  // 1,471 frames: 16 driver ticks, 8 sequencer ticks
  EXPECT_EQ(sound.ticks_since_command, logged_ticks + 16);
  EXPECT_EQ(sound.seq_parity, 8);
}

TEST_F(DriverTest, DspProgramByteIsActedOnOnceAtAnEvenTick) {
  midi(1, 0, 70, 100);
  midi(3, 0, 10, 127);  // pan right
  ASSERT_EQ(reg8(22), 0xEF);
  ram[0x483] = 0x80;
  sound.sound_field_step(178);  // odd tick
  EXPECT_EQ(reg8(22), 0xEF);
  sound.sound_field_step(178);
  EXPECT_EQ(reg8(22), 0xE0);
  // A value written straight to the chip serves as a marker: if the driver wrote the send again,
  // 0xE5 would be gone.
  sound.chip.write_reg8(22, 0xE5);
  sound.sound_field_step(356);
  EXPECT_EQ(reg8(22), 0xE5);  // the same value again does nothing
  ram[0x483] = 0x00;
  sound.sound_field_step(356);
  EXPECT_EQ(reg8(22), sound.voices[0].send);
}

TEST(DriverDeterminism, TwoSystemsPlayTheSameSamples) {
  std::vector<uint8_t> ram_a(SoundSystem::kRamSize), ram_b;
  test::write_driver_image(ram_a);
  test::write_song_bank(ram_a, test::kFixtureSongBank, {test::busy_song()});
  test::put_command(ram_a, 0, {0x08, 0, 0});
  test::put_command(ram_a, 1, {0x01, 0, 0, 0, 0});
  // ram_b is empty until this copy, so the second system can take its pointer only afterwards.
  ram_b = ram_a;
  SoundSystem a(ram_a.data()), b(ram_b.data());
  for (SoundSystem* s : {&a, &b}) s->sound_driver_start();
  for (int field = 0; field < 20; ++field)
    for (SoundSystem* s : {&a, &b}) {
      s->sound_driver_service();
      s->sound_field_step(735);
    }
  EXPECT_EQ(32u - a.free_voices, 32u);
  EXPECT_EQ(a.out, b.out);
  // Two silent outputs would also be equal, so a minimum of sound is required.
  int non_zero = 0;
  for (int16_t v : a.out) non_zero += v != 0;
  EXPECT_GT(non_zero, 1000);
}

}  // namespace
}  // namespace kelvarn::sound
