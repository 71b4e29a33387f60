// The hot loops' AVX2 forms against the plain ones: the same bits from the effect programs and the
// whole chip over random registers, sound RAM and run lengths. Skipped on CPUs without AVX2.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "sound/yolt_chip.h"
#include "support/busy_sound_chip.h"

namespace kelvarn::sound::testing {
namespace {

bool has_avx2() { return __builtin_cpu_supports("avx2"); }

// The effect processor's state: delay memory, position, echo and filter values.
auto dsp_state(const DspState& d) {
  std::vector<int32_t> filters(std::begin(d.lp), std::end(d.lp));
  for (const auto& stage : d.stages) filters.insert(filters.end(), std::begin(stage), std::end(stage));
  return std::make_tuple(d.work, d.mask, d.position, d.echo_a, d.echo_b, filters);
}

auto slot_state(const SlotState& s) {
  return std::tie(s.state, s.level, s.rate_acc, s.attack_alt, s.stopped, s.reverse, s.pos, s.frac, s.lfo_phase,
                  s.lfo_count, s.lfo_noise);
}

// A 24-bit effect input, the range's ends and zero more often than their share.
int32_t effect_input(std::mt19937& random) {
  switch (random() % 8) {
    case 0: return 0x7FFFFF;
    case 1: return -0x800000;
    case 2: return 0;
    default: return int32_t(random() % 0x1000000) - 0x800000;
  }
}

// Every program kind with random gains (the ends of their range among them) and delay addresses,
// over runs of random length of random and full-scale inputs: outputs, delay memory and filters.
TEST(YoltAvx2, EffectProgramsGiveThePlainFormsBits) {
  if (!has_avx2()) GTEST_SKIP() << "no AVX2";
  std::mt19937 random(2525);
  for (uint32_t round = 0; round < 40; ++round) {
    std::vector<uint8_t> regs(YoltChip::kRegSize);
    for (uint32_t k = 0; k < 64; ++k) {
      const uint32_t pick = random() % 6;
      const uint16_t value = pick == 0 ? 0x7FF8 : pick == 1 ? 0x8000 : uint16_t(random());
      regs[DspState::kCoefficients + 2 * k] = uint8_t(value >> 8);
      regs[DspState::kCoefficients + 2 * k + 1] = uint8_t(value);
    }
    for (uint32_t k = 0; k < 64; ++k) regs[DspState::kAddresses + k] = uint8_t(random() % (round % 2 ? 256 : 2));
    regs[0x402] = uint8_t(random());
    regs[0x403] = uint8_t(random());
    DspState wide, plain;
    wide.kind = plain.kind = uint8_t(1 + round % 4);
    for (uint32_t step = 0; step < 2000;) {
      const uint32_t count = 1 + random() % 150;
      std::vector<int32_t> in(count * DspState::kChannels), out_wide(in.size()), out_plain(in.size());
      for (int32_t& v : in) v = effect_input(random);
      wide.yolt_dsp(regs.data(), in.data(), out_wide.data(), count, true);
      plain.yolt_dsp(regs.data(), in.data(), out_plain.data(), count, false);
      ASSERT_EQ(out_wide, out_plain) << "round " << round << " step " << step;
      ASSERT_TRUE(dsp_state(wide) == dsp_state(plain)) << "round " << round << " step " << step;
      step += count;
    }
  }
}

// Two chips over one sound RAM, one with the AVX2 forms and one without, fed the same writes.
class YoltForms : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!has_avx2()) GTEST_SKIP() << "no AVX2";
    plain.avx2 = false;
    wide.avx2 = true;
  }

  uint8_t byte() { return uint8_t(random()); }
  void write(uint32_t offset, uint8_t value) {
    wide.write_reg8(offset, value);
    plain.write_reg8(offset, value);
  }
  // Makes count samples on both and compares them, the slots, the stack, registers and effects.
  void compare(uint32_t count, const std::string& where) {
    std::vector<StereoSample> a(count), b(count);
    wide.yolt_samples(a.data(), count);
    plain.yolt_samples(b.data(), count);
    for (uint32_t i = 0; i < count; ++i) {
      ASSERT_EQ(a[i].left, b[i].left) << where << " + " << i;
      ASSERT_EQ(a[i].right, b[i].right) << where << " + " << i;
    }
    for (uint32_t s = 0; s < YoltChip::kSlots; ++s) {
      ASSERT_TRUE(slot_state(wide.slots[s]) == slot_state(plain.slots[s])) << "slot " << s << " after " << where;
      ASSERT_EQ(wide.stack[0][s], plain.stack[0][s]) << "slot " << s << " after " << where;
      ASSERT_EQ(wide.stack[1][s], plain.stack[1][s]) << "slot " << s << " after " << where;
    }
    ASSERT_EQ(wide.regs, plain.regs) << where;
    ASSERT_TRUE(dsp_state(wide.dsp) == dsp_state(plain.dsp)) << where;
  }

  std::mt19937 random{2526};
  std::vector<uint8_t> ram = std::vector<uint8_t>(0x80000);
  YoltChip wide{ram.data()}, plain{ram.data()};
};

// Random slot registers, most slots on 16-bit samples, half of them frequency modulated, in some
// rounds short loops over the end of sound RAM (reads that wrap round it); every effect program
// kind; register writes and key-ons between runs of random length.
TEST_F(YoltForms, RandomRegistersGiveThePlainFormsBits) {
  for (uint8_t& b : ram) b = byte();
  for (uint32_t round = 0; round < 16; ++round) {
    for (uint32_t offset = 0; offset < YoltChip::kSlotRegs; ++offset) {
      uint8_t value = byte();
      switch (offset % 32) {
        case 0: value &= 0xEF; break;
        case 1: value &= random() % 4 ? 0xEF : 0xFF; break;  // mostly 16-bit samples
        case 12: value &= round % 3 == 0 ? 0x03 : 0x02; break;
        case 14: value |= random() % 2 ? 0x50 : 0; break;  // modulation
      }
      write(offset, value);
    }
    if (round % 2)  // short 16-bit loops over the end of sound RAM, modulated in every other slot
      for (uint32_t s = 0; s < 32; s += 3) {
        const uint32_t r = 32 * s, start = 0x7FFC0 + 2 * (byte() % 16);
        write(r + 1, uint8_t((wide.regs[r + 1] & 0x60) | start >> 16));
        write(r + 2, uint8_t(start >> 8));
        write(r + 3, uint8_t(start));
        write(r + 4, 0);
        write(r + 5, 0);
        write(r + 6, 0);
        write(r + 7, uint8_t(40 + byte() % 64));
        if (s % 2 == 0) write(r + 14, uint8_t(0x50 | (wide.regs[r + 14] & 0xAF)));
      }
    for (uint32_t offset = 0x700; offset < 0x800; ++offset) write(offset, byte());
    write(YoltChip::kMasterVolume, byte());
    write(0x402, byte());
    write(0x403, byte());
    wide.dsp.kind = plain.dsp.kind = uint8_t(round % 5);
    write(32 * (round % 32), 0x18);
    for (uint32_t n = 0; n < 3000;) {
      if (random() % 4 == 0) write(random() % YoltChip::kSlotRegs, byte());
      if (random() % 20 == 0) write(32 * (random() % 32), uint8_t(0x18 | (byte() & 0x07)));
      const uint32_t count = 1 + random() % 300;
      compare(count, "round " + std::to_string(round) + " sample " + std::to_string(n));
      if (HasFatalFailure()) return;
      n += count;
    }
  }
}

// Every LFO speed with every pair of pitch and amplitude waveforms at random depths, on long
// loops so that the quiet spans run long and the fastest LFOs step many times within one: the
// phases, noise bytes, steps and attenuations worked out many steps at a time, in both directions
// (ping-pong loops), with held attacks, direct and silent slots among them.
TEST_F(YoltForms, LfoStepsAtEverySpeedAndWaveformGiveThePlainFormsBits) {
  for (uint8_t& b : ram) b = byte();
  for (uint32_t round = 0; round < 8; ++round) {
    for (uint32_t s = 0; s < 32; ++s) {
      const uint32_t r = 32 * s, start = 0x2000 * (s % 8) + 2 * (byte() % 64);
      const uint32_t waves = (s + 8 * round) % 16;
      write(r + 1, uint8_t((round % 2 ? 0x40 : 0x20) | start >> 16));  // ping-pong or plain loops
      write(r + 2, uint8_t(start >> 8));
      write(r + 3, uint8_t(start));
      write(r + 4, 0);
      write(r + 5, uint8_t(byte() % 16));
      write(r + 6, uint8_t(0x10 + byte() % 16));  // loop end 0x1000 and more
      write(r + 7, byte());
      write(r + 8, uint8_t(byte() & 0x1F));
      write(r + 9, uint8_t((byte() % 3 == 0 ? 0x20 : 0) | (8 + byte() % 16)));  // held attacks now and then
      write(r + 10, uint8_t(0x3C | (byte() & 0x03)));
      write(r + 12, uint8_t(s % 11 == 0 ? 0x01 : 0x00));  // a few direct slots
      write(r + 13, byte());
      write(r + 16, uint8_t((byte() % 4) << 3 | (byte() & 3)));
      write(r + 17, byte());
      // LFO reset in the last round's every fifth slot, speed, pitch waveform; depth, amplitude
      // waveform and depth.
      write(r + 18, uint8_t((round == 7 && s % 5 == 0 ? 0x80 : 0) | ((s + round) % 32) << 2 | waves >> 2));
      write(r + 19, uint8_t(byte() % 8 << 5 | (waves & 3) << 3 | byte() % 8));
      write(r + 22, uint8_t(0xE0 | s));
    }
    write(YoltChip::kMasterVolume, 15);
    write(32 * (round % 32), 0x18);
    for (uint32_t n = 0; n < 4000;) {
      if (n % 1000 == 0) write(32 * (random() % 32), 0x18);  // key offs and ons mid-way
      if (n % 1000 == 500) write(32 * (random() % 32), 0x00);
      const uint32_t count = 1 + random() % 128;
      compare(count, "round " + std::to_string(round) + " sample " + std::to_string(n));
      if (HasFatalFailure()) return;
      n += count;
    }
  }
}

// The benchmark's busy chip, every slot and feature at work, over a hundred fields made in the
// sound system's runs.
TEST_F(YoltForms, BusyChipGivesThePlainFormsBits) {
  kelvarn::test::fill_sound_ram(ram);
  kelvarn::test::make_busy(wide);
  kelvarn::test::make_busy(plain);
  for (uint32_t field = 0; field < 100; ++field) {
    for (uint32_t n = 0; n < 735; n += 49) {
      compare(49, "field " + std::to_string(field) + " sample " + std::to_string(n));
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace kelvarn::sound::testing
