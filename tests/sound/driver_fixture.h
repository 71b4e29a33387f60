#pragma once
// A started driver over the fixture's sound RAM (map 0 selected), with helpers to send commands
// and run driver ticks.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sound/sound_system.h"
#include "support/sound_fixture.h"

namespace kelvarn::sound {

class DriverTest : public ::testing::Test {
 protected:
  std::vector<uint8_t> ram = std::vector<uint8_t>(SoundSystem::kRamSize);
  SoundSystem sound{ram.data()};

  void SetUp() override {
    test::write_driver_image(ram);
    sound.sound_driver_start();
    command({0x08, 0, 0});
  }
  // Runs one command through slot 0.
  void command(const std::vector<uint8_t>& bytes) {
    test::put_command(ram, 0, bytes);
    sound.sound_driver_service();
  }
  // A MIDI event through command 0x09 on group 0.
  void midi(uint8_t kind, uint8_t channel, uint8_t data1, uint8_t data2) { command({0x09, 0, kind, channel, data1, data2}); }
  // Songs in song bank 0, then song number n started on player p.
  void songs(const std::vector<std::vector<uint8_t>>& list) { test::write_song_bank(ram, test::kFixtureSongBank, list); }
  void start(uint8_t player, uint8_t song) { command({0x01, 0, player, 0, song}); }
  void driver_ticks(uint32_t n) { sound.sound_field_step(n * SoundSystem::kDriverTickFrames); }
  uint8_t state(uint8_t p) const { return ram[0x780 + 2 * p]; }
  uint8_t status(uint8_t p) const { return ram[0x781 + 2 * p]; }
  uint8_t reg8(uint32_t r) const { return sound.chip.regs[r]; }
  uint16_t reg16(uint32_t r) const { return uint16_t(sound.chip.regs[r] << 8 | sound.chip.regs[r + 1]); }
  uint32_t sounding() const { return 32u - sound.free_voices; }
};

}  // namespace kelvarn::sound
