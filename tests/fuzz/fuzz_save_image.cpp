// The save image: the input is the save file's start (the internal backup memory, then the
// cartridge's), the rest of the image zero; it loads or is refused with a reason.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/save_file.h"

using namespace kelvarn::game;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(kSaveFileSize, 0);
  std::copy_n(data, std::min(size, image.size()), image.begin());
  std::string error;
  std::vector<std::string> dropped;
  parse_save_image(image, error, dropped);
  return 0;
}
