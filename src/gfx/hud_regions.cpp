#include "gfx/hud_regions.h"

namespace kelvarn::gfx {

std::array<HudRegion, 2> hud_regions(int32_t width, int32_t height) {
  // Divisions truncate towards zero, as the regions were first written for 352 x 224.
  const int32_t x0 = width * 96 / 352;
  const int32_t x1 = width * 170 / 352;
  return {HudRegion{x0, height * 176 / 224, x1, height - 1, 0},
          HudRegion{x0, height * 64 / 224, x1, height * 111 / 224, 0}};
}

}  // namespace kelvarn::gfx
