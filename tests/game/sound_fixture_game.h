#pragma once
// A Machine whose sound RAM holds the driver fixture, with the game's template table and effect
// codes filled with distinct bytes and helpers to queue and read back slots and the command log;
// over a bare Machine (SoundRequestTest) or over the frame fixture with a disc of sound archives
// (SoundFrameTest).
#include <cstdint>
#include <string>
#include <vector>

#include "frame_fixture.h"
#include "game/lom_file_system.h"
#include "game/lom_test_disc.h"
#include "game/port/page_0600e000.h"
#include "game/sound_requests.h"
#include "port_test_support.h"
#include "sound/sound_system.h"
#include "support/sound_fixture.h"

namespace kelvarn::game {

template <typename Base>
class SoundFixture : public Base {
 protected:
  using Base::m;
  void SetUp() override {
    Base::SetUp();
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

using SoundRequestTest = SoundFixture<PortTest>;

// The frame fixture's blank waits with a disc of archives, each of which writes its marker byte
// 0xA0 + i to kMarkers + 4i when it is loaded.
class SoundFrameTest : public SoundFixture<FrameTest> {
 protected:
  static constexpr uint32_t kMarkers = 0x06090000;
  static constexpr uint32_t kNames = 0x06090100;  // 16 bytes a name

  void SetUp() override {
    SoundFixture<FrameTest>::SetUp();
    lom() = Lom{};
  }
  void TearDown() override {
    lom() = Lom{};
    SoundFixture<FrameTest>::TearDown();
  }

  // A disc of archives A0.ARC, A1.ARC ... and the library started over it.
  void insert_archives(uint32_t count) {
    std::vector<testing::TestFile> files;
    for (uint32_t i = 0; i < count; ++i) {
      std::vector<uint8_t> file(4096, 0);
      const uint32_t at = kMarkers + 4 * i;
      for (int b = 0; b < 4; ++b) file[b] = uint8_t(at >> (24 - 8 * b));
      file[7] = 4;  // four bytes, read straight
      file[2048] = uint8_t(0xA0 + i);
      files.push_back({"A" + std::to_string(i) + ".ARC", file});
    }
    for (uint32_t i = 0; i < count; ++i) m.write32(kMarkers + 4 * i, 0);
    disc = std::make_unique<testing::TestDisc>(files);
    attach_disc(*disc, disc->iso());
    f_0600ee8e();
  }
  // Archive i's name written at an address (the game keeps its names in its data), or in the
  // fixture's name area.
  uint32_t name_of(uint32_t i, uint32_t at = 0) {
    if (at == 0) at = kNames + 16 * i;
    const std::string text = "A" + std::to_string(i) + ".ARC";
    for (uint32_t k = 0; k <= text.size(); ++k) m.write8(at + k, k < text.size() ? uint8_t(text[k]) : 0);
    return at;
  }
  // A 0-terminated list of archive names.
  uint32_t name_list(uint32_t at, std::initializer_list<uint32_t> archives) {
    for (uint32_t i : archives) m.write32(at, name_of(i)), at += 4;
    m.write32(at, 0);
    return at;
  }
  // The indexes of the archives loaded so far.
  std::vector<uint32_t> loaded(uint32_t count) const {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < count; ++i)
      if (m.read8(kMarkers + 4 * i) == 0xA0 + i) out.push_back(i);
    return out;
  }

  std::unique_ptr<testing::TestDisc> disc;
};

}  // namespace kelvarn::game
