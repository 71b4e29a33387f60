#pragma once
// The nearest blit worked out on the CPU, as the oracle of "blit ps": each pixel whose centre lies in the
// rectangle takes the texel under its texture coordinate, every other pixel stays black.
#include <cstdint>
#include <vector>

#include "gfx/renderer.h"

namespace kelvarn::test {

struct BlitPicture {
  gfx::RgbPicture picture;
  // Per pixel, 1 where the pixel centre lies within 1/64 of a texel edge or of the rectangle's edge, where the
  // GPU's float rounding may pick the texel or the pixel on either side.
  std::vector<uint8_t> ambiguous;
};

BlitPicture reference_blit(const gfx::RgbPicture& in, int32_t out_width, int32_t out_height,
                           const gfx::ViewRect& view);

}  // namespace kelvarn::test
