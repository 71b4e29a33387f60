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
  // One image for every run: a fresh 557 KB allocation each run costs more than the parse.
  static std::vector<uint8_t> image(kSaveFileSize, 0);
  static size_t previous = 0;
  const size_t used = std::min(size, image.size());
  std::fill_n(image.begin(), previous, 0);
  std::copy_n(data, used, image.begin());
  previous = used;
  std::string error;
  std::vector<std::string> dropped;
  parse_save_image(image, error, dropped);
  return 0;
}
