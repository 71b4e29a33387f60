#include "sound/sound_system.h"

namespace kelvarn::sound {

void SoundSystem::stream_meters() {}

}  // namespace kelvarn::sound
