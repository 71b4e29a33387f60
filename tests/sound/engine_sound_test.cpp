/*
 * Checks how the driver turns the engine bytes at 0x7C2 to 0x7C7 into sound on chip slots 24 to
 * 31. The fixture writes a race image, starts the driver and fills descriptor tables in RAM at
 * 0x7F000. A test then calls engine(), which sets the bytes and steps one sequencer tick, and
 * compares chip registers, descriptor bytes and the list of slots. The last test runs on the plain
 * driver fixture, where the same controller leaves the engine bytes alone.
 */
#include <gtest/gtest.h>

#include "driver_fixture.h"

namespace kelvarn::sound {
namespace {

using test::put16;

constexpr uint32_t kDescriptors = 0x7F000;
constexpr uint32_t kLayer0 = test::kFixtureToneBank + 0x104;  // program 0's first layer

// A race driver (variant 1) with descriptor 0 sounding at rpm 5 and 34, silent at 7; descriptor
// 1 silent at 5; descriptors 2 and 3 with levels that clamp.
class EngineSoundTest : public DriverTest {
 protected:
  void SetUp() override {
    test::write_driver_image(ram, "Murvo race");
    sound.sound_driver_start();
    command({0x08, 0, 0});
    descriptor(0, 5, 200, 0x2400);
    descriptor(0, 34, 90, 0x2C55);
    descriptor(0, 7, 90, 0);
    descriptor(2, 5, 0, 0x2000);
    descriptor(3, 5, 255, 0x2000);
    // Entry 3 of the signed table at 0x2A, which selector 3 picks. The driver subtracts it and
    // then 1 more, so -10 turns level 200 into 209, while 100 and -128 push levels 0 and 255 past
    // the ends of a byte.
    ram[at(0) + 0x2A + 3] = uint8_t(-10);
    ram[at(2) + 0x2A + 3] = 100;
    ram[at(3) + 0x2A + 3] = uint8_t(-128);
  }
  static uint32_t at(uint32_t j) { return kDescriptors + 128 * j; }
  void descriptor(uint32_t j, uint32_t rpm, uint8_t level, uint16_t pitch) {
    // Level bytes for rpm 0 to 34 fill offsets 7 to 0x29 and the pitch words start at 0x3A, so a
    // larger rpm would write into the next table; pitch word 34 ends at 0x7F, the descriptor's
    // last byte.
    ram[at(j) + 7 + rpm] = level;
    put16(ram, at(j) + 0x3A + 2 * rpm, pitch);
  }
  // The game's engine bytes, then one sequencer tick.
  void engine(uint8_t rpm, uint8_t selector) {
    ram[0x7C2] = rpm;
    // Keeps the word at 0x7C2 nonzero even for rpm 0, since a zero word frees the engine slots.
    ram[0x7C3] = 1;
    ram[0x7C7] = selector;
    sound.sound_field_step(SoundSystem::kSequencerTickFrames);
  }
  uint32_t reg32(uint32_t r) const { return uint32_t(reg16(r)) << 16 | reg16(r + 2); }
  bool keyed_on(uint32_t slot) const { return sound.chip.slots[slot].state != kRelease; }
};

TEST_F(EngineSoundTest, SetUpPointsTheDescriptorsAtTheLayersAndKeepsVoices24To31) {
  EXPECT_EQ(sound.variant, 1);
  EXPECT_EQ(sound.engine_base, test::kFixtureToneBank);
  for (uint32_t j = 0; j < 16; ++j) {
    const uint32_t d = at(j);
    EXPECT_EQ(uint32_t(ram[d + 1] << 16 | ram[d + 2] << 8 | ram[d + 3]), kLayer0 + 32 * j) << j;
  }
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(sound.engine_slots[i], 32 * (24 + i));
  for (uint8_t key = 0; key < 16; ++key) midi(1, 0, key, 100);  // 32 layers
  for (uint32_t v = 24; v < 32; ++v) {
    EXPECT_EQ(sound.voices[v].layer, 0u) << v;
    EXPECT_FALSE(keyed_on(v)) << v;
  }
}

TEST_F(EngineSoundTest, DescriptorsTakeSlotsByTheirPitchAndFreeThemAtPitchOrWordZero) {
  engine(5, 3);
  const uint32_t r = 32 * 24;
  EXPECT_EQ(reg32(r) & 0xFFFFFF, 0x200400u + test::kFixtureToneBank);
  // Pitch 0x2400 arrives as 0x0800 and, further down, 0x2C55 as 0x1855: the low ten bits stay and
  // the bits above them move up one place, without 0x2000.
  EXPECT_EQ(reg16(r + 0x10), 0x0800);
  EXPECT_EQ(reg8(r + 13), 209);  // 200 + 10 - 1
  EXPECT_EQ(reg8(r + 0x16), 0xE0);  // layer byte 24
  EXPECT_EQ(reg16(r + 10), 0x000F);
  EXPECT_TRUE(keyed_on(24));
  EXPECT_EQ(ram[at(0) + 4] << 8 | ram[at(0) + 5], int(r));
  EXPECT_EQ(ram[at(0) + 6], 0x80);
  EXPECT_EQ(ram[at(1) + 6], 0);  // pitch 0: no slot
  EXPECT_EQ(reg8(32 * 25 + 13), 0);    // descriptor 2: 0 - 100 - 1 clamps to 0
  EXPECT_EQ(reg8(32 * 26 + 13), 255);  // descriptor 3: 255 + 128 - 1 clamps to 255
  EXPECT_EQ(sound.engine_slots[3], 32 * 27);

  engine(40, 3);  // plays as 34
  EXPECT_EQ(sound.rpm_index, 34);
  EXPECT_EQ(reg16(r + 0x10), 0x1855);
  EXPECT_EQ(reg8(r + 13), 99);
  EXPECT_FALSE(keyed_on(25));  // descriptors 2 and 3 have pitch 0 at 34
  EXPECT_EQ(sound.engine_slots[1], 32 * 25);

  engine(7, 3);
  EXPECT_FALSE(keyed_on(24));
  EXPECT_EQ(ram[at(0) + 6], 0);
  EXPECT_EQ(sound.engine_slots[0], 32 * 24);

  engine(5, 3);
  EXPECT_TRUE(keyed_on(24));
  ram[0x7C2] = ram[0x7C3] = 0;
  sound.sound_field_step(SoundSystem::kSequencerTickFrames);
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(sound.engine_slots[i], 32 * (24 + i)) << i;
    EXPECT_FALSE(keyed_on(24 + i)) << i;
  }
  for (uint32_t j = 0; j < 16; ++j)
    for (uint32_t b = 4; b < 7; ++b) EXPECT_EQ(ram[at(j) + b], 0) << j << " " << b;
  EXPECT_EQ(sound.rpm_index, 0xFF);
}

TEST_F(EngineSoundTest, AnOverwrittenSlotOffsetStaysOnTheChipsSlots) {
  engine(5, 3);
  ram[at(0) + 4] = ram[at(0) + 5] = 0xFF;
  engine(34, 3);
  // The offset 0xFFFF is brought down to 0x3E0, which is 32 * 31, so the pitch lands in the last
  // slot and not outside the slot registers.
  EXPECT_EQ(reg16(32 * 31 + 0x10), 0x1855);
}

TEST_F(EngineSoundTest, RpmAndSelectorControllers) {
  midi(3, 0, 18, 68);
  // The value 68 is raised to 69, and the product 69 * 69 = 4,761 is stored high byte first.
  EXPECT_EQ(ram[0x7C2] << 8 | ram[0x7C3], 69 * 69);
  midi(3, 0, 18, 100);
  EXPECT_EQ(ram[0x7C2] << 8 | ram[0x7C3], 100 * 69);
  ram[0x7C4] = ram[0x7C5] = ram[0x7C6] = 9;
  midi(3, 0, 19, 0x7F);
  EXPECT_EQ(ram[0x7C7], 15);
  EXPECT_EQ(ram[0x7C4] | ram[0x7C5] | ram[0x7C6], 0);
  EXPECT_EQ(ram[0x422] & 0x40, 0);
}

TEST_F(DriverTest, StandardDriverHasNoEngineSound) {
  EXPECT_EQ(sound.engine_base, 0u);
  midi(3, 0, 18, 100);
  EXPECT_EQ(ram[0x7C2] << 8 | ram[0x7C3], 0);
  EXPECT_EQ(ram[0x422] & 0x40, 0);
  EXPECT_EQ(sound.voices[24].flags, 0);
}

}  // namespace
}  // namespace kelvarn::sound
