// The odd-pads side file: any bytes decode without a fault, and what decodes completely encodes
// back to the same bytes' sides.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "game/save_side_file.h"

using namespace kelvarn::game;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SideMap sides;
  if (decode_odd_pads(std::span<const uint8_t>(data, size), sides) != SideFileLoad::complete) return 0;
  SideMap again;
  std::vector<uint8_t> encoded = encode_odd_pads(sides);
  if (decode_odd_pads(encoded, again) != SideFileLoad::complete || again != sides) std::abort();
  return 0;
}
