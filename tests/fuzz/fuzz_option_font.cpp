// The settings menu's packed font file: any bytes unpack within the 1 MiB bound or are refused;
// the first two bytes choose where in the rest the packed data starts, as the font's blocks lie at
// several offsets of the file.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "app/menu_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::span<const uint8_t> file(data + 2, size - 2);
  const size_t offset = (size_t(data[0]) << 8 | data[1]) % (file.size() + 1);
  std::vector<uint8_t> out;
  kelvarn::app::unpack_byte_pairs(file, offset, out);
  return 0;
}
