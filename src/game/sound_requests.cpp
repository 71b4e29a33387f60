/*
 * Passes commands to the sound driver through sound RAM: slots are filled first, then the busy bit
 * is raised, and sound_driver_wait tells when they may be filled again. Wenk commands go another
 * way, with a status bit of their own.
 */
#include "game/sound_requests.h"

#include "machine/machine.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kWenkCommand = 0x2010001F;
constexpr uint32_t kWenkStatus = 0x20100063;  // bit 0: a command is being answered

}  // namespace

void raise_sound_busy() {
  orv::Machine& m = orv::Machine::instance();
  m.write8(kSoundBusy, m.read8(kSoundBusy) | 0x80);
}

bool sound_busy() { return (orv::Machine::instance().read8(kSoundBusy) & 0x80) != 0; }

bool sound_driver_wait(uint32_t max_tries) {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t tries = 0; max_tries == 0 || tries < max_tries; ++tries) {
    if (!sound_busy()) return true;
    if (m.sound.running) m.sound.sound_driver_service();
    if (!m.sound.running || (m.read8(kHandshakeMode) & 0x80) == 0) m.write8(kSoundBusy, m.read8(kSoundBusy) & 0x7F);
  }
  // The last try may itself have cleared the bit, so it is tested once more.
  return !sound_busy();
}

void write_template_slot(uint32_t slot, uint32_t template_address) {
  orv::Machine& m = orv::Machine::instance();
  // The upper eight bytes of the 16-byte slot keep what they held.
  for (uint32_t i = 0; i < kTemplateSize; ++i) m.write8(slot + i, m.read8(template_address + i));
}

void write_effect_slot(uint32_t slot, uint32_t n) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t code = m.read32(kEffectCodes + 4 * n);
  m.write8(slot, 1);
  // A code of 0x12345678 puts 0x1234 at +2 and 0x5678 at +4.
  m.write16(slot + 2, code >> 16);
  m.write16(slot + 4, code & 0xFFFF);
}

uint8_t issue_wenk_command(uint32_t n) {
  orv::Machine& m = orv::Machine::instance();
  while (m.read8(kWenkStatus) & 1) {
  }
  m.write8(kWenkStatus, m.read8(kWenkStatus) | 1);
  m.write8(kWenkCommand, n);
  uint8_t status;
  while ((status = m.read8(kWenkStatus)) & 1) {
  }
  return status;
}

}  // namespace kelvarn::game
