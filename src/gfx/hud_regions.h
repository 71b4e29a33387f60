#pragma once
// The screen areas of the race HUD whose elements keep their distance to the left edge of a
// widened picture, scaled from the 352 x 224 picture they were measured on.
#include <array>
#include <cstdint>

#include "gfx/captured_frame.h"

namespace kelvarn::gfx {

std::array<HudRegion, 2> hud_regions(int32_t width, int32_t height);

}  // namespace kelvarn::gfx
