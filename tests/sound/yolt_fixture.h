#pragma once
// A sound chip over a small hand-made sound RAM, and helpers that set slot registers through the
// chip's own register writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sound/yolt_chip.h"

namespace kelvarn::sound::testing {

class YoltFixture : public ::testing::Test {
 protected:
  static constexpr uint32_t kRamSize = 0x80000;

  std::vector<uint8_t> ram = std::vector<uint8_t>(kRamSize);
  YoltChip chip{ram.data()};

  void reg8(uint32_t slot, uint32_t byte, uint8_t value) { chip.write_reg8(32 * slot + byte, value); }
  void reg16(uint32_t slot, uint32_t byte, uint16_t value) { chip.write_reg16(32 * slot + byte, value); }
  // Key on (or off) with key-on execute, keeping the slot's other byte 0 bits.
  void key_on(uint32_t slot) { reg8(slot, 0, uint8_t(chip.regs[32 * slot] | 0x18)); }
  void key_off(uint32_t slot) { reg8(slot, 0, uint8_t((chip.regs[32 * slot] & ~0x08) | 0x10)); }
  void run(uint32_t samples) {
    for (uint32_t i = 0; i < samples; ++i) chip.yolt_sample();
  }
  void put16(uint32_t address, uint16_t value) {
    ram[address] = uint8_t(value >> 8);
    ram[address + 1] = uint8_t(value);
  }
  // A 16-bit sample at address whose entry i is first + i x step.
  void ramp16(uint32_t address, uint32_t entries, int32_t first, int32_t step) {
    for (uint32_t i = 0; i < entries; ++i) put16(address + 2 * i, uint16_t(first + int32_t(i) * step));
  }
  // Slot plays the 16-bit sample at address (loop mode, loop start and end in samples), one sample
  // a sample (octave 0, frequency number 0), envelope rates 0, key rate scaling off.
  void play16(uint32_t slot, uint32_t address, uint32_t mode, uint32_t loop_start, uint32_t loop_end) {
    reg8(slot, 1, uint8_t(mode << 5 | (address >> 16 & 0x0F)));
    reg16(slot, 2, uint16_t(address));
    reg16(slot, 4, uint16_t(loop_start));
    reg16(slot, 6, uint16_t(loop_end));
    reg8(slot, 10, 0x3C);  // key rate scaling 15: off
  }
  // The last value slot wrote to the stack.
  int16_t last_output(uint32_t slot) const { return chip.stack[(chip.sample_count - 1) & 1][slot]; }
};

}  // namespace kelvarn::sound::testing
