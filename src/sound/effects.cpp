// The driver's effect side as far as the note and song side needs it: writing the effect sends
// back. Effect program loads, parameter animators, mixer tables, streams and the race engine
// sound are not driven yet: their entry points leave the chip and sound RAM as they are.
#include "sound/sound_system.h"

namespace kelvarn::sound {

void SoundSystem::write_effect_sends() {
  if (effect_loader.load_countdown != 0) return;
  const uint8_t mask = effects_bypassed() ? 0xE0 : 0xFF;
  for (uint32_t k = 0; k < 16; ++k) chip.write_reg8(32 * k + 0x17, effect_sends[k] & mask);
}

void SoundSystem::effect_program_step() {}
void SoundSystem::engine_update() {}
void SoundSystem::engine_setup() {}
void SoundSystem::stream_meters() {}
void SoundSystem::animators_note_on(uint8_t) {}
void SoundSystem::animators_note_off(uint8_t) {}

}  // namespace kelvarn::sound
