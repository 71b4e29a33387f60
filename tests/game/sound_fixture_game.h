#pragma once
// A Machine whose sound RAM holds the driver fixture, with the game's template table and effect
// codes filled with distinct bytes and helpers to queue and read back slots and the command log.
#include <cstdint>
#include <vector>

#include "game/sound_requests.h"
#include "port_test_support.h"
#include "sound/sound_system.h"
#include "support/sound_fixture.h"

namespace kelvarn::game {

class SoundRequestTest : public PortTest {
 protected:
  void SetUp() override {
    PortTest::SetUp();
    test::write_driver_image(m.sound_ram);
    for (uint32_t n = 0; n < 25; ++n)
      for (uint32_t i = 0; i < kTemplateSize; ++i) m.write8(kCommandTemplates + kTemplateSize * n + i, template_byte(n, i));
    for (uint32_t n = 0; n < 100; ++n) m.write32(kEffectCodes + 4 * n, effect_code(n));
  }
  // Template bytes never name a driver command (0x60 and up), so serving them changes nothing.
  static uint8_t template_byte(uint32_t n, uint32_t i) { return uint8_t(i == 0 ? 0x60 + n : 16 * i + n); }
  static uint32_t effect_code(uint32_t n) { return 0x07000000u | (n << 16) | (n << 8) | (0x80 + n); }
  void start_driver(bool handshake) {
    m.sound.sound_driver_start();
    if (handshake) m.write8(kHandshakeMode, 0x80);
  }
  std::vector<uint8_t> slot(uint32_t k, uint32_t length = 8) const { return bytes(kCommandSlots + kSlotSize * k, length); }
  std::vector<uint8_t> bytes(uint32_t address, uint32_t length) const {
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < length; ++i) out.push_back(uint8_t(m.read8(address + i)));
    return out;
  }
  std::vector<uint8_t> template_bytes(uint32_t n) const { return bytes(kCommandTemplates + kTemplateSize * n, 8); }
  // Byte 0 of every command the driver took since it started, in order.
  std::vector<uint8_t> logged_codes() const {
    std::vector<uint8_t> out;
    for (uint32_t e = 0; e < m.sound.log_pos; e += 16) out.push_back(m.sound.rd8(sound::SoundSystem::kCommandLog + e));
    return out;
  }
  std::vector<uint8_t> logged(uint32_t index, uint32_t length = 8) const {
    return bytes(kSoundRam + sound::SoundSystem::kCommandLog + 16 * index, length);
  }
};

}  // namespace kelvarn::game
