// The disc's sound set and driver files: any file loads its entries into the 512 KB sound RAM
// without a fault, whatever addresses, sizes and marks its table holds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/sound_set_file.h"
#include "sound/sound_system.h"

using namespace kelvarn::sound;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<uint8_t> ram(SoundSystem::kRamSize);
  load_sound_set_file(std::vector<uint8_t>(data, data + size), ram);
  return 0;
}
