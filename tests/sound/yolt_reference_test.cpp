// The chip's decoded fast loop against the plain read-on-use model, over random registers and
// sound RAM, and the chip's determinism across copies.
#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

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

// Run lengths: 0 makes every sample by its own call, otherwise runs of 1 to the given length
// between register writes.
class YoltReference : public YoltFixture, public ::testing::WithParamInterface<uint32_t> {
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
  // Makes count samples on both chips and compares them and the slots.
  void compare(uint32_t count, const std::string& where) {
    StereoSample fast[256];
    ASSERT_LE(count, 256u);
    if (GetParam() == 0) {
      for (uint32_t i = 0; i < count; ++i) fast[i] = chip.yolt_sample();
    } else {
      chip.yolt_samples(fast, count);
    }
    for (uint32_t i = 0; i < count; ++i) {
      const StereoSample plain = reference_sample(model);
      ASSERT_EQ(fast[i].left, plain.left) << where << " + " << i;
      ASSERT_EQ(fast[i].right, plain.right) << where << " + " << i;
    }
    std::string slot;
    ASSERT_TRUE(same_slots(chip, model, slot)) << slot << " after " << where;
  }
};

TEST_P(YoltReference, DecodedLoopMatchesThePlainModel) {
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
    // Register writes every 50 samples, key-ons every 700 (in every fourth round every 250 and
    // 750, for runs longer than the chip makes at once).
    const uint32_t writes = round % 4 == 2 ? 250 : 50, key_ons = round % 4 == 2 ? 750 : 700;
    for (uint32_t n = 0; n < 3000;) {
      if (n % writes == 0) random_slot_write();
      if (n % key_ons == 0) write(32 * (random() % 32), uint8_t(0x18 | (byte() & 0x07)));
      const uint32_t next = std::min((n / writes + 1) * writes, (n / key_ons + 1) * key_ons);
      const uint32_t count = GetParam() == 0 ? 1 : std::min(next - n, 1 + uint32_t(random() % GetParam()));
      compare(count, "round " + std::to_string(round) + " sample " + std::to_string(n));
      if (HasFatalFailure()) return;
      n += count;
    }
    ASSERT_EQ(chip.regs, model.regs);
    ASSERT_EQ(chip.noise, model.noise);
  }
}

// Short loops near the end of sound RAM, in both sample widths and every loop mode, at steps of a
// quarter entry to four entries: runs of samples whose reads reach the loop end or wrap round the RAM's end
// next to runs that reach neither.
TEST_P(YoltReference, ReadsAtTheLoopEndAndTheEndOfSoundRam) {
  for (uint8_t& b : ram) b = byte();
  for (uint32_t s = 0; s < 32; ++s) {
    const uint32_t r = 32 * s, mode = s & 3;
    const bool pcm8 = (s & 4) != 0;
    const uint32_t start = 0x80000 - (pcm8 ? 40 : 80) + s;  // the loop end lies past the RAM's end
    write(r, 0x08);
    write(r + 1, uint8_t(mode << 5 | (pcm8 ? 0x10 : 0) | start >> 16));
    write(r + 2, uint8_t(start >> 8));
    write(r + 3, uint8_t(start));
    write(r + 5, uint8_t(4 + s % 8));  // loop start
    write(r + 7, uint8_t(50 + s));     // loop end
    write(r + 10, 0x3C);               // key rate scaling off
    constexpr uint8_t kOctaves[4] = {14, 15, 0, 2};  // -2, -1, 0, 2
    write(r + 16, uint8_t(kOctaves[s >> 3] << 3 | (byte() & 3)));
    write(r + 17, byte());
    write(r + 22, uint8_t(0xE0 | s));  // direct send level 7
  }
  write(0x401, 15);
  write(0, 0x18);
  for (uint32_t n = 0; n < 2000;) {
    const uint32_t count = GetParam() == 0 ? 1 : 1 + uint32_t(random() % GetParam());
    compare(count, "sample " + std::to_string(n));
    if (HasFatalFailure()) return;
    n += count;
  }
}

// Short loops played at deep, fast pitch LFOs of every waveform, the LFO reset switched on and off
// while they play: the position's step changes many times within a run, next to the loop's ends,
// and a reset moves the step to phase 0's at once.
TEST_P(YoltReference, PitchLfoStepsNextToTheLoopEnds) {
  for (uint8_t& b : ram) b = byte();
  for (uint32_t s = 0; s < 32; ++s) {
    const uint32_t r = 32 * s, start = 0x1000 * s;
    write(r, 0x08);
    write(r + 1, uint8_t((s & 3) << 5 | (s & 4 ? 0x10 : 0) | start >> 16));
    write(r + 2, uint8_t(start >> 8));
    write(r + 3, uint8_t(start));
    write(r + 5, uint8_t(2 + s % 5));  // loop start
    write(r + 7, uint8_t(40 + s));     // loop end
    write(r + 10, 0x3C);               // key rate scaling off
    write(r + 16, uint8_t((s % 3) << 3 | (byte() & 3)));
    write(r + 17, byte());
    write(r + 18, uint8_t((20 + s % 12) << 2 | (s & 3)));  // LFO frequency, pitch wave
    write(r + 19, uint8_t(0xE0 | (s & 7)));                 // pitch depth 7, some amplitude LFO
    write(r + 22, uint8_t(0xE0 | s));
  }
  write(0x401, 15);
  write(0, 0x18);
  for (uint32_t n = 0; n < 3000;) {
    const uint32_t s = random() % 32;
    write(32 * s + 18, uint8_t(chip.regs[32 * s + 18] ^ 0x80));
    const uint32_t count = GetParam() == 0 ? 1 : 1 + uint32_t(random() % GetParam());
    compare(count, "sample " + std::to_string(n));
    if (HasFatalFailure()) return;
    n += count;
  }
}

INSTANTIATE_TEST_SUITE_P(RunLengths, YoltReference, ::testing::Values(0u, 8u, 250u));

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

// The busy chip's modulated slots read slots that run before them; one run of a field, split
// into the chip's own runs, against a call per sample.
TEST_F(YoltDeterminism, OneRunMatchesACallPerSample) {
  YoltChip other(ram.data());
  test::make_busy(other);
  std::vector<StereoSample> run(735);
  chip.yolt_samples(run.data(), 735);
  for (uint32_t i = 0; i < 735; ++i) {
    const StereoSample single = other.yolt_sample();
    ASSERT_EQ(run[i].left, single.left) << i;
    ASSERT_EQ(run[i].right, single.right) << i;
  }
  std::string where;
  EXPECT_TRUE(same_slots(chip, other, where)) << where;
  EXPECT_EQ(chip.regs, other.regs);
  EXPECT_EQ(chip.dsp.work, other.dsp.work);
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
