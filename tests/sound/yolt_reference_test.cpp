// The chip's decoded fast loop against the plain read-on-use model, over random registers and
// sound RAM, and the chip's determinism across copies.
#include <random>
#include <utility>

#include "sound/yolt_fixture.h"
#include "sound/yolt_reference.h"
#include "support/busy_sound_chip.h"

namespace kelvarn::sound::testing {
namespace {

bool same_slots(const YoltChip& a, const YoltChip& b, std::string& where) {
  for (uint32_t s = 0; s < 32; ++s) {
    const SlotState &x = a.slots[s], &y = b.slots[s];
    if (x.state != y.state || x.level != y.level || x.rate_acc != y.rate_acc || x.attack_alt != y.attack_alt ||
        x.stopped != y.stopped || x.reverse != y.reverse || x.pos != y.pos || x.frac != y.frac ||
        x.lfo_phase != y.lfo_phase || x.lfo_count != y.lfo_count || x.lfo_noise != y.lfo_noise) {
      where = "slot " + std::to_string(s);
      return false;
    }
    if (a.stack[0][s] != b.stack[0][s] || a.stack[1][s] != b.stack[1][s]) {
      where = "stack " + std::to_string(s);
      return false;
    }
  }
  return true;
}

class YoltReference : public YoltFixture {
 protected:
  std::mt19937 random{25};
  YoltChip model{ram.data()};

  uint8_t byte() { return uint8_t(random()); }
  void write(uint32_t offset, uint8_t value) {
    chip.write_reg8(offset, value);
    reference_write_reg8(model, offset, value);
  }
  // A random slot register byte; key-on bytes get the execute bit now and then.
  void random_slot_write() {
    const uint32_t offset = random() % 0x400;
    uint8_t value = byte();
    if (offset % 32 == 0) value = uint8_t((value & ~0x10) | (random() % 4 == 0 ? 0x10 : 0));
    write(offset, value);
  }
};

TEST_F(YoltReference, DecodedLoopMatchesThePlainModel) {
  for (uint8_t& b : ram) b = byte();
  for (uint32_t round = 0; round < 12; ++round) {
    for (uint32_t offset = 0; offset < 0x400; ++offset) {
      uint8_t value = byte();
      if (offset % 32 == 12) value &= round % 3 == 0 ? 0x03 : 0x02;  // direct slots in some rounds
      if (offset % 32 == 14 && round % 2) value |= 0x50;             // modulation in odd rounds
      if (offset % 32 == 0) value &= 0xEF;
      write(offset, value);
    }
    for (uint32_t offset = 0x700; offset < 0x800; ++offset) write(offset, byte());
    write(0x401, byte());
    write(0x402, byte());
    write(0x403, byte());
    chip.dsp.kind = model.dsp.kind = uint8_t(round % 5);
    chip.effects_on = model.effects_on = round % 4 != 3;
    write(32 * (round % 32), 0x18);  // key on everything with the key on bit
    for (uint32_t n = 0; n < 3000; ++n) {
      if (n % 50 == 0) random_slot_write();
      if (n % 700 == 0) write(32 * (random() % 32), uint8_t(0x18 | (byte() & 0x07)));
      const StereoSample fast = chip.yolt_sample();
      const StereoSample plain = reference_sample(model);
      ASSERT_EQ(fast.left, plain.left) << "round " << round << " sample " << n;
      ASSERT_EQ(fast.right, plain.right) << "round " << round << " sample " << n;
      std::string where;
      ASSERT_TRUE(same_slots(chip, model, where)) << where << " round " << round << " sample " << n;
    }
    ASSERT_EQ(chip.regs, model.regs);
    ASSERT_EQ(chip.noise, model.noise);
  }
}

class YoltDeterminism : public YoltFixture {
 protected:
  void SetUp() override {
    test::fill_sound_ram(ram);
    test::make_busy(chip);
  }
  // A digest of the samples' sequence.
  static uint64_t sum(YoltChip& c, uint32_t samples) {
    uint64_t total = 0;
    for (uint32_t i = 0; i < samples; ++i) {
      const StereoSample out = c.yolt_sample();
      total = total * 31 + uint16_t(out.left) * 7u + uint16_t(out.right);
    }
    return total;
  }
};

TEST_F(YoltDeterminism, SameWritesGiveTheSameSamples) {
  YoltChip other(ram.data());
  test::make_busy(other);
  EXPECT_EQ(sum(chip, 20000), sum(other, 20000));
}

TEST_F(YoltDeterminism, CopiesTakenMidwayContinueIdentically) {
  int64_t silent = 0;
  for (uint32_t i = 0; i < 10000; ++i) silent |= chip.yolt_sample().left;
  EXPECT_NE(silent, 0);
  EXPECT_NE(chip.dsp.work, std::vector<int32_t>(DspState::kWorkEntries));
  YoltChip copy(chip);
  YoltChip assigned(ram.data());
  assigned = chip;
  YoltChip moved_from(chip);
  YoltChip moved(std::move(moved_from));
  const uint64_t expected = sum(chip, 10000);
  EXPECT_EQ(sum(copy, 10000), expected);
  EXPECT_EQ(sum(assigned, 10000), expected);
  EXPECT_EQ(sum(moved, 10000), expected);
}

}  // namespace
}  // namespace kelvarn::sound::testing
