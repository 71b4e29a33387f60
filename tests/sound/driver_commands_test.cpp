/*
 * Drives the sound driver through command bytes in sound RAM and checks what it leaves there, in
 * the chip's registers and in its own fields. Commands sit in 16-byte slots from 0x700;
 * sound_driver_service() carries them out and clears their code byte, but only once the driver has
 * been started. It logs commands from 0x800 and reports errors as bits in 0x421 to 0x423.
 * DriverTest cases begin with a running driver and one map change already logged, while the plain
 * TEST cases build a SoundSystem over their own RAM, which must outlive it.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "driver_fixture.h"

namespace kelvarn::sound {
namespace {

using test::put_command;

TEST_F(DriverTest, StartSetsUpTheChipAndTheVoiceRing) {
  EXPECT_EQ(reg8(0x400), 2);
  EXPECT_EQ(reg8(YoltChip::kMasterVolume) & 15, 15);
  for (uint32_t s = 0; s < 32; ++s) EXPECT_EQ(reg8(32 * s + 13), 255) << s;
  EXPECT_EQ(sound.voice_order[0], 0);
  // The entries checked here fit 8 * (i % 4) + i / 4: entry 1 gives 8, entry 4 gives 1 and entry
  // 31 gives 24 + 7 = 31.
  EXPECT_EQ(sound.voice_order[1], 8);
  EXPECT_EQ(sound.voice_order[4], 1);
  EXPECT_EQ(sound.voice_order[31], 31);
  EXPECT_EQ(sound.free_voices, 32);
}

TEST(DriverConstruction, HoldsItsStartValues) {
  std::vector<uint8_t> ram(SoundSystem::kRamSize);
  // Not started, so these values come from the constructor alone.
  const SoundSystem sound(ram.data());
  EXPECT_EQ(sound.free_voices, 32);
  EXPECT_EQ(sound.pitch_quarter, 0x300);
  EXPECT_EQ(sound.rpm_index, 0xFF);
  EXPECT_FALSE(sound.running);
}

TEST_F(DriverTest, LogKeepsTheNewestCommandsAndPointsAtTheFreeEntry) {
  driver_ticks(3);
  command({0x0A});
  EXPECT_EQ(ram[0x810], 0x0A);  // after the map change of the set-up
  EXPECT_EQ(ram[0x81E] << 8 | ram[0x81F], 3);  // driver ticks since the previous command
  for (int i = 0; i < 129 - 2; ++i) command({0x84, uint8_t(i)});
  // 129 commands in all (the map change first): the 129th went into the first entry.
  EXPECT_EQ(sound.commands_logged, 129u);
  // The log holds 128 entries of 16 bytes, 0x800 to 0xFFF, so the 129th command wraps to entry 0.
  // The position, stored high byte first, then points at entry 1, where 0x0A stood until the entry
  // was filled with 0xFF.
  EXPECT_EQ(ram[0x800], 0x84);
  const uint16_t pos = uint16_t(ram[0x41A] << 8 | ram[0x41B]);
  EXPECT_EQ(pos, 0x10);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ram[0x800 + pos + i], 0xFF) << i;
  EXPECT_EQ(ram[0x700], 0);  // the idle code is cleared like any command
}

TEST_F(DriverTest, HandshakeServesOnlyWhenTheGameSaysSo) {
  // With this byte at 0x80 the slots wait until 0x4E0 is 0x80 too. The service that takes them
  // clears 0x4E0, so the game has to set it again for the next batch.
  ram[0x4E1] = 0x80;
  put_command(ram, 2, {0x09, 0, 1, 0, 60, 100});
  sound.sound_driver_service();
  EXPECT_EQ(ram[0x720], 0x09);  // not served
  ram[0x4E0] = 0x80;
  sound.sound_driver_service();
  EXPECT_EQ(ram[0x720], 0);
  EXPECT_EQ(ram[0x4E0], 0);
  EXPECT_EQ(sounding(), 2u);  // the ring was drained: the note sounds on both layers
}

TEST(DriverService, StoppedDriverLeavesTheSlots) {
  std::vector<uint8_t> ram(SoundSystem::kRamSize);
  SoundSystem sound(ram.data());
  // Written before the start and still served after it: starting the driver does not empty the
  // slots.
  put_command(ram, 0, {0x82, 0, 3});
  sound.sound_driver_service();
  EXPECT_EQ(ram[0x700], 0x82);
  sound.sound_driver_start();
  sound.sound_driver_service();
  EXPECT_EQ(ram[0x700], 0);
  EXPECT_EQ(sound.chip.regs[YoltChip::kMasterVolume] & 15, 3);
}

TEST_F(DriverTest, Code90ActsAs80AndIdleCodesDoNothing) {
  // 0x92 is not taken as 0x82, so the volume stays at 15. The real 0x82 below uses only the low
  // four bits: 0x25 sets 5.
  command({0x92, 0, 5});
  EXPECT_EQ(reg8(YoltChip::kMasterVolume) & 15, 15);
  command({0x82, 0, 0x25});
  EXPECT_EQ(reg8(YoltChip::kMasterVolume) & 15, 5);
  const std::vector<uint8_t> before(sound.chip.regs.begin(), sound.chip.regs.end());
  for (uint8_t code : {0x0F, 0x11, 0x7F, 0x84, 0x89, 0x8B, 0x91, 0xFF}) command({code, 0, 1, 2, 3});
  EXPECT_EQ(std::vector<uint8_t>(sound.chip.regs.begin(), sound.chip.regs.end()), before);
}

TEST(DriverVariant, ComesFromTheTextOrIsKept) {
  const std::tuple<std::string, uint8_t, uint8_t> cases[] = {
      {"Murvo sound", 0, 1}, {"Ver1.40-c<MURVO>", 0, 2}, {"Ver1.24", 2, 0}, {"Other driver", 2, 2}, {"Ver2.0", 1, 1}};
  for (const auto& [text, before, after] : cases) {
    std::vector<uint8_t> ram(SoundSystem::kRamSize);
    test::write_driver_image(ram, text);
    SoundSystem sound(ram.data());
    // Set before the start, which reads the text. In the first three cases the text decides; in
    // the last two it does not, and the value set here must survive.
    sound.variant = before;
    sound.sound_driver_start();
    EXPECT_EQ(sound.variant, after) << text;
  }
}

TEST_F(DriverTest, MapChangeCopiesTheMapAndGivesChannelsToneBankZero) {
  EXPECT_EQ(ram[0x500], 0x00);
  EXPECT_EQ(ram[0x508], 0x10);
  EXPECT_EQ(ram[0x520], 0x80);
  EXPECT_EQ(sound.channels[37].tone_bank, test::kFixtureToneBank);
  EXPECT_EQ(sound.channels[37].combined_volume, 128);
  EXPECT_EQ(ram[0x423], 0);
  // Map 1 replaces the map and also takes the channels' tone bank away, leaving 0 instead of the
  // bank that map 0 gave them.
  command({0x08, 0, 1});
  EXPECT_EQ(ram[0x500], 0x10);
  EXPECT_EQ(sound.channels[0].tone_bank, 0u);
  EXPECT_EQ(ram[0x423], 0x04);  // map 1 has no tone bank
}

TEST_F(DriverTest, MapPastTheTableSetsItsBit) {
  command({0x08, 0, 200});
  EXPECT_EQ(ram[0x423] & 0x02, 0x02);
  EXPECT_EQ(ram[0x500], 0);  // the area map stays cleared
}

// (map, song bank, song) -> error bytes 0x421, 0x422, 0x423 after a song start.
TEST_F(DriverTest, SongStartErrorsAndTheirClearing) {
  songs({test::make_song(96, {{960, 500000}}, test::SongEncoder().note(0, 60, 100, 48, 96).end())});
  struct Case {
    uint8_t map, bank, song;
    uint8_t e1, e2, e3;
  };
  // A failed start adds its bit and leaves the others: with map 1 the 0x04 from the map change
  // stays, and the missing song bank makes it 0x44.
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0},     {0, 2, 0, 0, 0, 0x40}, {0, 1, 0, 0, 0x01, 0}, {0, 0, 1, 0x04, 0, 0},
      {0, 17, 0, 0, 0, 0x40}, {1, 1, 0, 0, 0, 0x44},
  };
  for (const Case& c : cases) {
    command({0x08, 0, c.map});
    ram[0x421] = ram[0x422] = ram[0x423] = 0;
    if (c.map == 1) ram[0x423] = 0x04;  // left by the map change itself
    command({0x01, 0, 0, c.bank, c.song});
    EXPECT_EQ(ram[0x421], c.e1) << int(c.bank) << " " << int(c.song);
    EXPECT_EQ(ram[0x422], c.e2) << int(c.bank) << " " << int(c.song);
    EXPECT_EQ(ram[0x423], c.e3) << int(c.bank) << " " << int(c.song);
  }
  // The last case left map 1 in place, and a good start needs map 0.
  command({0x08, 0, 0});
  ram[0x421] = 0x04;
  ram[0x422] = 0x01;
  ram[0x423] = 0x40;
  start(0, 0);
  EXPECT_EQ(ram[0x421] | ram[0x422] | ram[0x423], 0);  // a good start clears the three bits
  EXPECT_EQ(state(0), 1);
}

TEST_F(DriverTest, ResetKeepsTheLogAndClearsTheSongStates) {
  songs({test::make_song(96, {{960, 500000}}, test::SongEncoder().note(0, 60, 100, 48, 96).end())});
  start(3, 0);
  EXPECT_EQ(state(3), 1);
  const uint64_t logged = sound.commands_logged;
  command({0x0D});
  EXPECT_EQ(state(3), 0);
  EXPECT_EQ(sound.players[3].state, 0);
  // The reset is logged like any command and the position carries on from there: with 2 commands
  // before it, 16 * 3 = 48.
  EXPECT_EQ(sound.log_pos, uint16_t(16 * (logged + 1)));
  EXPECT_EQ(sound.channels[0].tone_bank, 0u);
}

TEST_F(DriverTest, ClearRegistersCommandsUseTheChipWrites) {
  sound.chip.write_reg8(0x900, 0x12);
  command({0x0C});
  EXPECT_EQ(reg8(0x900), 0);
  // The driver keeps this value beside the chip's registers, so the command has to clear both.
  // Register 0x217 is 32 * 16 + 0x17, the same offset in voice 16 as the one checked for voice 3
  // below.
  sound.effect_sends[3] = 0x45;
  sound.chip.write_reg8(0x217, 0x66);
  command({0x10, 0, 0, 0, 1, 0, 1});
  EXPECT_EQ(reg8(0x217), 0);
  EXPECT_EQ(sound.effect_sends[3], 0);
  EXPECT_EQ(reg8(32 * 3 + 0x17), 0);
}

TEST_F(DriverTest, SoundRamReadsWrapInsideTheImage) {
  ram[0x7FFFE] = 0x12;
  ram[0x7FFFF] = 0x34;
  ram[0] = 0x56;
  ram[1] = 0x78;
  // The image ends at 0x7FFFF, so the last two of the four bytes come from addresses 0 and 1.
  // Below, 0xFFFFFFFF is cut down to 0x7FFFF, giving 0x34 and then 0x56 from address 0.
  EXPECT_EQ(sound.rd32(0x7FFFE), 0x12345678u);
  EXPECT_EQ(sound.rd16(0xFFFFFFFF), 0x3456);
}

}  // namespace
}  // namespace kelvarn::sound
