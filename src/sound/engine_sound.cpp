#include "sound/sound_system.h"

namespace kelvarn::sound {

void SoundSystem::engine_update() {}
void SoundSystem::engine_setup() {}

}  // namespace kelvarn::sound
