// Writing the effect sends back. Mixer tables, streams and the race engine sound are not driven
// yet: their entry points leave the chip and sound RAM as they are.
#include "sound/sound_system.h"

namespace kelvarn::sound {

void SoundSystem::write_effect_sends() {
  if (effect_loader.load_countdown != 0) return;
  const uint8_t mask = effects_bypassed() ? 0xE0 : 0xFF;
  for (uint32_t k = 0; k < 16; ++k) chip.write_reg8(32 * k + 0x17, effect_sends[k] & mask);
}

void SoundSystem::engine_update() {}
void SoundSystem::engine_setup() {}
void SoundSystem::stream_meters() {}

}  // namespace kelvarn::sound
