/*
 * Loads a small effect program from sound RAM with command 0x83 and follows it through the fade of
 * the effect returns, the register and work RAM writes, and the animators that fill the parameter
 * area. The fixture builds the program and its area map in RAM, and time advances in sequencer
 * ticks, with the load and the animators moving one step every four ticks. The tests of the cosine
 * table and the coefficient presets do without the fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "driver_fixture.h"
#include "sound/animator_cosine.h"

namespace kelvarn::sound {
namespace {

using test::put16;
using test::put_bytes;

// The parameter area starts 0x8000 bytes into the work area, so a change to kWorkAt must also
// reach kParameterAt and the address bytes 06 20 00 in the maps.
constexpr uint32_t kProgramAt = 0x50000, kWorkAt = 0x62000, kParameterAt = 0x6A000;  // r = 1
constexpr uint32_t kWorkSize = 0xE008;

// Map 0 with effect program 3 at 0x50000 and an effect work area at 0x62000, and the program: r 1,
// an 8-byte parameter table, two animators, kind byte 0x10.
class EffectProgramTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    areas(true, {0x30, 0x06, 0x20, 0x00, 0, uint8_t(kWorkSize >> 16), uint8_t(kWorkSize >> 8), uint8_t(kWorkSize)});
    put_bytes(ram, kProgramAt + 32, {1, 8, 2, 0x10, 0x24, 0x25});
    for (uint32_t i = 0; i < 1280; ++i) ram[kProgramAt + 64 + i] = uint8_t(i * 7 + 1);
    // The table follows the 1280 register bytes, 64 + 1280 = 1344, and its 8 bytes put the first
    // animator at 1352.
    put_bytes(ram, kProgramAt + 1344, {1, 2, 3, 4, 5, 6, 7, 8});
    for (uint32_t k = 0; k < 16; ++k) sound.effect_sends[k] = uint8_t(0xE0 | k);
    sound.write_effect_sends();
  }
  // Rewrites the map at 0x520 as 8-byte entries: type and number, a 3-byte address, a flag byte
  // with 0x80 for loaded, and a 3-byte size. An empty work vector leaves the work area out.
  void areas(bool loaded, const std::vector<uint8_t>& work) {
    std::vector<uint8_t> map = {0x23, 0x05, 0x00, 0x00, uint8_t(loaded ? 0x80 : 0), 0, 0x10, 0};
    map.insert(map.end(), work.begin(), work.end());
    map.push_back(0x80);
    put_bytes(ram, 0x520, map);
  }
  void sequencer_ticks(uint32_t n) { sound.sound_field_step(n * SoundSystem::kSequencerTickFrames); }
  uint16_t ram16(uint32_t a) const { return uint16_t(ram[a] << 8 | ram[a + 1]); }
  // An animator entry of the loaded program.
  void animator(uint32_t i, const std::vector<uint8_t>& entry) { put_bytes(ram, kProgramAt + 1352 + 24 * i, entry); }
};

TEST_F(EffectProgramTest, LoadFadesTheReturnsThenWritesProgramWorkAndParameters) {
  ram[kWorkAt + 0xE000] = 0x55;
  command({0x83, 0, 3});
  ASSERT_EQ(sound.effect_loader.load_countdown, 8);
  // Each step takes one level, 0x20, off every return and keeps its pan: return 3 goes from 0xE3
  // to 0xC3 at tick 4 and reaches 0x03 at tick 28.
  for (uint32_t step = 1; step <= 7; ++step) {
    sequencer_ticks(3);
    EXPECT_EQ(reg8(0x17) & 0xE0, 0xE0 - 0x20 * (step - 1)) << step;  // not four ticks yet
    sequencer_ticks(1);
    for (uint32_t k = 0; k < 16; ++k) ASSERT_EQ(reg8(32 * k + 0x17), uint8_t((0xE0 - 0x20 * step) | k)) << step;
  }
  EXPECT_EQ(reg8(0x700), 0);  // registers from the map change's clear
  sequencer_ticks(4);
  for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(reg8(32 * k + 0x17), 0xE0 | k);
  for (uint32_t i = 0; i < 1280; ++i) ASSERT_EQ(reg8(0x700 + i), uint8_t(i * 7 + 1)) << i;
  // 0x31 is the work address in 8 KB units, 0x62000 / 0x2000 = 49, and r goes in from bit 7.
  EXPECT_EQ(reg16(0x402), 0x31 | 1 << 7);
  EXPECT_EQ(ram[0x484], 0x10);
  EXPECT_EQ(ram[0x485], 0x24);
  for (uint32_t i = 0; i < 0xE000; i += 2) {
    // The parameter area, 64 zero bytes and the 8-byte table, lies inside the filled range and is
    // checked below.
    if (i >= 0x8000 && i < 0x8048) continue;
    ASSERT_EQ(ram16(kWorkAt + i), 0x6000) << i;
  }
  EXPECT_EQ(ram[kWorkAt + 0xE000], 0x55);
  for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(ram[kParameterAt + i], 0) << i;
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(ram[kParameterAt + 64 + i], i + 1);
  sound.sound_field_step(1);
  EXPECT_EQ(sound.chip.dsp.kind, 5);  // identified: not one of the game's programs
}

TEST_F(EffectProgramTest, BadRequestsSetTheirErrorBitAndLoadNothing) {
  struct Case {
    const char* name;
    uint8_t number;
    bool loaded;
    std::vector<uint8_t> work;
    uint32_t error;
    uint8_t bit;
  };
  const std::vector<uint8_t> good = {0x30, 0x06, 0x20, 0x00, 0, 0x00, 0xE0, 0x08};
  const std::vector<Case> cases = {
      {"number 16", 16, true, good, 0x421, 0x40},
      {"missing", 4, true, good, 0x422, 0x02},
      {"not loaded", 3, false, good, 0x422, 0x04},
      {"no work area", 3, true, {}, 0x422, 0x08},
      {"off an 8 KB boundary", 3, true, {0x30, 0x06, 0x21, 0x00, 0, 0x00, 0xE0, 0x08}, 0x422, 0x10},
      {"byte 3 not 0", 3, true, {0x30, 0x06, 0x20, 0x01, 0, 0x00, 0xE0, 0x08}, 0x422, 0x10},
      {"too large", 3, true, {0x30, 0x06, 0x20, 0x00, 0, 0x02, 0x00, 0x41}, 0x421, 0x08},
      {"too small", 3, true, {0x30, 0x06, 0x20, 0x00, 0, 0x00, 0xD0, 0x3F}, 0x422, 0x20},
  };
  for (const Case& c : cases) {
    // Clearing both bytes keeps an earlier case's bit from satisfying this one.
    ram[0x421] = ram[0x422] = 0;
    areas(c.loaded, c.work);
    command({0x83, 0, c.number});
    EXPECT_EQ(ram[c.error], c.bit) << c.name;
    EXPECT_EQ(sound.effect_loader.load_countdown, 0) << c.name;
  }
  // A full load takes 32 ticks, so 40 would expose one that started despite its error bit.
  sequencer_ticks(40);
  EXPECT_EQ(reg8(0x17), 0xE0);  // the old program's returns keep playing
}

TEST(AnimatorCosine, MatchesItsFormulaWithTheFourMovedEntries) {
  for (int ph = 0; ph < 256; ++ph) {
    double s = std::round(-32767.0 * std::cos(2 * M_PI * ph / 256));
    // The mask pairs entries half a turn apart, 22 with 150 and 106 with 234, each moved 45
    // further from zero.
    if ((ph & 127) == 22 || (ph & 127) == 106) s += s > 0 ? 45 : -45;
    EXPECT_EQ(kAnimatorCosine[size_t(ph)], int16_t(s)) << ph;
  }
}

TEST_F(EffectProgramTest, AnimatorsWriteTheParameterAreaAndFollowNotes) {
  // Animator 0: LFO on channel 0, rate 2 (step 96), shift 4. Animator 1: envelope on channel 0,
  // delay 4 (counter 4), start level 0x40, segment 2 up at rate 70 to level 0x70, then hold.
  animator(0, {0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 4});
  animator(1, {0, 12, 0, 0, 0, 0, 4, 0x40, 70, 0x70, 0, 0, 0, 0, 30, 0x10, 0, 0});
  command({0x83, 0, 3});
  sequencer_ticks(32);
  ASSERT_EQ(sound.effect_loader.load_countdown, 0);
  midi(1, 0, 60, 100);
  sequencer_ticks(4);
  // The inner cast makes the shift unsigned: phase 0 holds -32767, or 0x8001, which gives 0x0800.
  EXPECT_EQ(ram16(kParameterAt), uint16_t(uint16_t(kAnimatorCosine[0]) >> 4));  // value 96: phase 0
  EXPECT_EQ(ram16(kParameterAt + 2), 0x4000);  // segment 0: the start level
  sequencer_ticks(4);
  EXPECT_EQ(ram16(kParameterAt + 2), 0x4000);  // delay counted out: segment 2 loaded
  EXPECT_EQ(sound.animators[1].segment, 2);
  // Levels are held with 0x8000 added, while the parameter area gets them without it.
  EXPECT_EQ(sound.animators[1].target, 0x7000 + 0x8000);
  sequencer_ticks(4 * 8);
  // Ten updates of 96 make 960, so the table index is 3.
  EXPECT_EQ(ram16(kParameterAt), uint16_t(uint16_t(kAnimatorCosine[10 * 96 >> 8]) >> 4));
  // From 16,384 two steps reach 26,184; a third would give 31,084, past the level 0x7000 = 28,672.
  EXPECT_EQ(ram16(kParameterAt + 2), 0x4000 + 2 * 4900);  // two steps of 70 squared, then blocked
  EXPECT_EQ(sound.animators[1].segment, 5);  // segments 3 and 4 of level 0 end at once: hold
  midi(0, 0, 60, 0);
  EXPECT_EQ(sound.animators[0].step, 0);
  EXPECT_EQ(sound.animators[1].segment, 6);
  EXPECT_EQ(sound.animators[1].target, (0x10 + 128) * 256);
  // The release rate 30 is squared too, and negative because its target lies below the current
  // value.
  EXPECT_EQ(sound.animators[1].step, -900);
  midi(1, 0, 60, 100);  // a new note restarts both
  EXPECT_EQ(sound.animators[0].step, 96);
  EXPECT_EQ(sound.animators[1].segment, 0);
}

TEST_F(EffectProgramTest, ParameterBlockResetAndControllers) {
  for (uint32_t a = 0x488; a < 0x4D6; ++a) ram[a] = 0xAA;
  command({0x13});
  for (uint32_t a = 0x488; a < 0x4D6; ++a) {
    const bool kept = a == 0x48F || (a >= 0x493 && a < 0x4A8);
    const bool set = a == 0x48A || a == 0x492 || a == 0x4AC || a == 0x4B8;
    EXPECT_EQ(ram[a], kept ? 0xAA : set ? 32 : 0) << std::hex << a;
  }
  // With 63 the controller's 5 does not reach RAM but is remembered: once the kind byte is 64, the
  // later controllers bring out all seven bytes, and 5 appears at 0x488.
  ram[0x484] = 63;
  midi(3, 0, 81, 5);
  EXPECT_EQ(ram[0x488], 0);
  ram[0x484] = 64;
  midi(3, 0, 82, 6);
  midi(3, 0, 83, 7);
  EXPECT_EQ(std::vector<uint8_t>(ram.begin() + 0x488, ram.begin() + 0x48F),
            (std::vector<uint8_t>{5, 6, 7, 128, 127, 127, 127}));
}

TEST(CoefficientPreset, ReadsTheVariantsTableAndMasksTheTarget) {
  // (driver text, preset base, kind byte, target, register written)
  for (const auto& [text, base, kind, target, reg] :
       {std::tuple{"Ver1.24 standard", 0x4210u, uint8_t(0x10), uint8_t(5), 0x700u + 0x20 + 8},
        std::tuple{"Murvo race", 0x4B9Au, uint8_t(0x20), uint8_t(13), 0x700u + 0x20 + 8 * 5},
        std::tuple{"Ver1.40-c<MURVO>", 0x4D32u, uint8_t(0x20), uint8_t(2), 0x700u + 0x20 + 16}}) {
    std::vector<uint8_t> ram(SoundSystem::kRamSize);
    test::write_driver_image(ram, text);
    SoundSystem sound(ram.data());
    sound.sound_driver_start();
    for (uint32_t i = 0; i < 8; ++i) ram[base + 8 * 3 + i] = uint8_t(0x90 + i);
    // The byte at 0x485 is the offset of the coefficient block from 0x700, and each target covers
    // 8 bytes. Kind 0x10 turns target 5 into 1, and kind 0x20 turns 13 into 5.
    ram[0x485] = 0x20;
    ram[0x484] = 0;
    test::put_command(ram, 0, {0x12, 0, target, 35});
    sound.sound_driver_service();
    EXPECT_EQ(sound.chip.regs[reg], 0) << text;  // neither bit 4 nor 5: no preset
    ram[0x484] = kind;
    test::put_command(ram, 0, {0x12, 0, target, 35});  // preset 35 AND 31 = 3
    sound.sound_driver_service();
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(sound.chip.regs[reg + i], 0x90 + i) << text;
  }
}

}  // namespace
}  // namespace kelvarn::sound
