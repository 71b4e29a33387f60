#pragma once
// The CRT pass worked out on the CPU in double, as the oracle of "crt ps": scanlines of a width that grows with
// the light, the glow, the phosphor mask, the beam over the refreshes of a field and its dither noise. Pixels
// outside the window rectangle stay black.
#include <cstdint>

#include "gfx/renderer.h"

namespace kelvarn::test {

gfx::RgbPicture reference_crt(const gfx::RgbPicture& current, const gfx::RgbPicture* previous, int32_t native_width,
                              int32_t native_height, int32_t out_width, int32_t out_height, const gfx::ViewRect& view,
                              const gfx::DisplayParams& params, const gfx::BeamTiming& timing);

}  // namespace kelvarn::test
