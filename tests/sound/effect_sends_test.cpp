/*
 * Checks the bytes that set the level and pan of the 16 effect outputs and the two external
 * inputs, as commands, mixer entries and MIDI controllers change them. Each byte has its level in
 * the top three bits and its pan in the low five. It is held both in effect_sends and in a chip
 * register, and the two can differ, for instance while 0x80 at RAM 0x483 bypasses the effects.
 */
#include <gtest/gtest.h>

#include <vector>

#include "driver_fixture.h"

namespace kelvarn::sound {
namespace {

using test::kFixtureToneBank;
using test::put_bytes;

// The fixture's tone bank holds one mixer entry (entry 0); the velocity curves follow it.
class EffectSendsTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    // Level k % 8 and pan k + 3 make the 16 bytes all different, so swapped outputs show: byte 9
    // is 0x20 | 0x0C = 0x2C.
    for (uint8_t k = 0; k < 16; ++k) entry[k] = uint8_t(0x20 * (k % 8) | (k + 3));
    put_bytes(ram, kFixtureToneBank + 0x40, entry);
  }
  void control(uint8_t group_channel, uint8_t controller, uint8_t value) { midi(3, group_channel, controller, value); }
  void expect_returns(const std::vector<uint8_t>& bytes, const char* what) {
    for (uint32_t k = 0; k < 16; ++k) {
      EXPECT_EQ(sound.effect_sends[k], bytes[k]) << what << " " << k;
      EXPECT_EQ(reg8(32 * k + 0x17), bytes[k]) << what << " " << k;
    }
  }
  std::vector<uint8_t> entry = std::vector<uint8_t>(18);
  const std::vector<uint8_t> silent = std::vector<uint8_t>(16);
};

TEST_F(EffectSendsTest, MixerEntryIsCopiedThenAnEntryPastTheTableClearsTheSends) {
  command({0x87, 0, 0, 128});  // entry 128 AND 127 = 0
  expect_returns(entry, "entry 0");
  EXPECT_EQ(sound.effect_table, kFixtureToneBank);
  EXPECT_EQ(ram[0x423], 0);
  // The number of an entry past the table is still stored, unlike that of a missing bank.
  command({0x87, 0, 0, 1});
  EXPECT_EQ(ram[0x423], 0x01);
  expect_returns(silent, "entry 1");
  EXPECT_EQ(sound.mixer_number, 1);
}

TEST_F(EffectSendsTest, MixerOfAMissingOrUnloadedBankChangesNothing) {
  // Known returns come first, so that keeping them can be told from clearing them.
  command({0x87, 0, 0, 0});
  for (const uint8_t bank : {1, 5, 16}) {  // 1 is in the map but not loaded
    ram[0x423] = 0;
    command({0x87, 0, bank, 1});
    EXPECT_EQ(ram[0x423], 0x04) << int(bank);
    expect_returns(entry, "kept");
    EXPECT_EQ(sound.mixer_number, 0);
  }
}

TEST_F(EffectSendsTest, MixerController16UsesTheChannelsToneBank) {
  control(2, 16, 0);
  expect_returns(entry, "controller 16");
  EXPECT_EQ(ram[0x423], 0);
  command({0x08, 0, 1});  // map 1 has no tone bank
  ram[0x423] = 0;
  control(2, 16, 0);
  EXPECT_EQ(ram[0x423], 0x08);
  expect_returns(silent, "no tone bank");
}

TEST_F(EffectSendsTest, ExternalInputsKeepTheOtherBitsAndLoseTheirPansWhenBypassed) {
  command({0x81, 0, 0x33, 0xEC});  // pans 0x13 and 0x0C
  // This command replaces only the top three bits: 0xA5 gives 0xA0, which joins pan 0x13 as 0xB3.
  command({0x80, 0, 0xA5, 0x45});  // levels 5 and 2
  EXPECT_EQ(reg8(0x217), 0xB3);
  EXPECT_EQ(reg8(0x237), 0x4C);
  command({0x90, 0, 0x60, 0xFF});  // 0x90 acts as 0x80
  EXPECT_EQ(reg8(0x217), 0x73);
  EXPECT_EQ(reg8(0x237), 0xEC);
  ram[0x483] = 0x80;
  command({0x81, 0, 0x01, 0x02});
  EXPECT_EQ(reg8(0x217), 0x60);
  EXPECT_EQ(reg8(0x237), 0xE0);
  EXPECT_EQ(sound.effect_sends[16], 0x61);  // the pans are kept for later
  EXPECT_EQ(sound.effect_sends[17], 0xE2);
}

TEST_F(EffectSendsTest, MasterVolumeAndSingleSendBytes) {
  command({0x82, 0, 0x1C});
  EXPECT_EQ(reg8(0x401) & 15, 0x0C);
  command({0x88, 0, 3, 0x9A});
  EXPECT_EQ(reg8(0x77), 0x9A);
  command({0x88, 0, 17, 0x41});
  EXPECT_EQ(reg8(0x237), 0x41);
  // Number 18 would fall on register 0x257, but the whole register file is compared to catch a
  // write anywhere.
  const std::vector<uint8_t> before(sound.chip.regs.begin(), sound.chip.regs.end());
  command({0x88, 0, 18, 0x55});
  EXPECT_EQ(std::vector<uint8_t>(sound.chip.regs.begin(), sound.chip.regs.end()), before);
}

TEST_F(EffectSendsTest, ReturnPanAndLevelControllersActOnTheOutputOfTheChannelsNumber) {
  // The 7-bit value is doubled and its top three bits kept, so 0x50 becomes 0xA0.
  control(2, 71, 0x50);
  EXPECT_EQ(reg8(32 * 2 + 0x17), 0xA0);
  control(2, 17, 0);  // pan 31
  EXPECT_EQ(reg8(32 * 2 + 0x17), 0xBF);
  control(0x21, 71, 0x7F);  // group 1 channel 1: number 17, the right external input
  EXPECT_EQ(reg8(0x237), 0xE0);
  ram[0x483] = 0x80;
  // Here the stored byte loses its pan as well, whereas command 0x81 keeps the pan while bypassed.
  control(2, 17, 127);
  EXPECT_EQ(sound.effect_sends[2], 0xA0);  // pan 0 while bypassed
  const std::vector<uint8_t> before(sound.chip.regs.begin(), sound.chip.regs.end());
  control(0x22, 71, 0x7F);  // number 18: no such output
  EXPECT_EQ(std::vector<uint8_t>(sound.chip.regs.begin(), sound.chip.regs.end()), before);
  EXPECT_EQ(ram[0x422] & 0x40, 0);  // known controllers
}

// The position of the 1 in command 0x10 picks the part to clear. Everything is prepared again
// before each case, since state cleared by an earlier one would hide what this one does.
TEST_F(EffectSendsTest, EachPartOfTheClearCommand) {
  auto prepare = [&] {
    songs({test::make_song(96, {{100000, 500000}}, test::SongEncoder().note(0, 60, 100, 96, 96).end())});
    start(0, 0);
    command({0x87, 0, 0, 0});
    command({0x80, 0, 0xE0, 0xE0});
    for (uint32_t s = 0; s < 16; ++s) sound.chip.write_reg8(32 * s + 0x15, 0x0F);
    sound.chip.write_reg8(0x900, 0x11);
  };
  prepare();
  command({0x10, 0, 1});
  EXPECT_EQ(state(0), 0);
  EXPECT_EQ(sound.players[0].state, 0);
  EXPECT_EQ(reg8(32 * 5 + 11) & 0x1F, 0x1F);
  EXPECT_EQ(reg8(0x217), 0xE0);  // the other parts untouched
  expect_returns(entry, "a");

  prepare();
  command({0x10, 0, 0, 0, 1});
  EXPECT_EQ(reg8(0x217), 0);
  EXPECT_EQ(reg8(0x237), 0);
  // Only the registers are cleared; the stored byte survives.
  EXPECT_EQ(sound.effect_sends[16], 0xE0);
  expect_returns(entry, "c");

  prepare();
  command({0x10, 0, 0, 0, 0, 1});
  expect_returns(silent, "d");
  EXPECT_EQ(reg8(32 * 3 + 0x15), 0);
  EXPECT_EQ(reg8(0x900), 0);

  // This part silences the returns as the one before does, but leaves the slots' registers at 0x15
  // and register 0x900 alone.
  prepare();
  command({0x10, 0, 0, 0, 0, 0, 1});
  expect_returns(silent, "e");
  EXPECT_EQ(reg8(32 * 3 + 0x15), 0x0F);
  EXPECT_EQ(reg8(0x900), 0x11);
}

}  // namespace
}  // namespace kelvarn::sound
