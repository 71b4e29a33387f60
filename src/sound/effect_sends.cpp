// The effect returns and the external inputs: their saved send bytes (level in bits 5-7, pan in
// bits 0-4), written to register byte 32n + 0x17 of slot n; the mixer tables of the tone banks
// that set the 16 returns at once; the master volume. While effects are bypassed only the level
// bits reach the chip.
#include "sound/sound_system.h"
#include "sound/voice_math.h"

namespace kelvarn::sound {

namespace {

constexpr uint32_t kMixerEntryBytes = 18;

}  // namespace

void SoundSystem::write_send(uint32_t n) {
  chip.write_reg8(32 * n + 0x17, effects_bypassed() ? effect_sends[n] & 0xE0 : effect_sends[n]);
}

void SoundSystem::write_effect_sends() {
  if (effect_loader.load_countdown != 0) return;
  for (uint32_t k = 0; k < 16; ++k) write_send(k);
}

void SoundSystem::clear_effect_sends() {
  for (uint32_t k = 0; k < 16; ++k) effect_sends[k] = 0;
  write_effect_sends();
}

void SoundSystem::set_external_inputs(uint8_t left, uint8_t right, uint8_t bits) {
  const uint8_t values[2] = {left, right};
  for (uint32_t i = 0; i < 2; ++i) {
    uint8_t& send = effect_sends[kExternalLeft + i];
    send = uint8_t((send & ~bits) | (values[i] & bits));
    write_send(kExternalLeft + i);
  }
}

void SoundSystem::set_send_byte(uint8_t n, uint8_t value) {
  if (n >= effect_sends.size()) return;
  effect_sends[n] = value;
  write_send(n);
}

void SoundSystem::mixer_command(uint8_t bank_number, uint8_t entry) {
  const std::optional<uint32_t> bank = bank_number < 16 ? find_area(uint8_t(kToneBank << 4 | bank_number)) : std::nullopt;
  if (!bank || !area_loaded(*bank)) return set_bits(kError3, 0x04);
  select_mixer(area_address(*bank), entry);
}

void SoundSystem::select_mixer(uint32_t bank, uint8_t entry) {
  effect_table = bank;
  mixer_number = entry & 127;
  const int32_t table = int16_t(rd16(bank));
  const int32_t curves = int16_t(rd16(bank + 2));
  const int32_t at = table + int32_t(kMixerEntryBytes * mixer_number);
  if (at >= curves) {
    set_bits(kError3, 0x01);
    return clear_effect_sends();
  }
  for (uint32_t k = 0; k < 16; ++k) effect_sends[k] = rd8(bank + uint32_t(at) + k);
  write_effect_sends();
}

void SoundSystem::effect_return_control(uint8_t output, uint8_t controller, uint8_t value) {
  if (output >= effect_sends.size()) return;
  uint8_t& send = effect_sends[output];
  if (controller == 17) {
    const uint8_t pan = effects_bypassed() ? 0 : convert_pan(value);
    send = uint8_t((send & 0xE0) | pan);
  } else {
    send = uint8_t((send & 0x1F) | ((value >> 4) & 7) << 5);
  }
  write_send(output);
}

}  // namespace kelvarn::sound
