#pragma once
// The box pass worked out on the CPU in double: each output pixel the area-weighted mean of the picture texels
// its footprint in the window rectangle covers, as the oracle of "box ps".
#include <cstdint>

#include "gfx/renderer.h"

namespace kelvarn::test {

gfx::RgbPicture reference_box(const gfx::RgbPicture& in, int32_t out_width, int32_t out_height,
                              const gfx::ViewRect& view);

}  // namespace kelvarn::test
