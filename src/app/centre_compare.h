#pragma once
// The widescreen check's comparison: the 4:3 centre of a wide picture against the 4:3 picture of
// the same field, dot by dot, with the areas of cut polygons redrawn whole set apart.
#include <cstdint>
#include <vector>

#include "gfx/captured_frame.h"
#include "gfx/renderer.h"

namespace kelvarn::app {

struct CentreDifference {
  uint64_t differing = 0;  // dots that differ outside the masked areas
  uint64_t masked = 0;     // dots that differ inside them
  bool operator==(const CentreDifference&) const = default;
};

// Compares every dot (r, c) of the 4:3 picture `narrow` with the dot (r, c + scale x columns) of
// the wide picture `wide` in all three bytes; scale is the pictures' scale over console dots and
// columns the console dots added on each side. Each box of `cut` (console dots) masks the rows
// max(scale x y0 - 1, 0) to min(scale x (y1 + 1), height - 1) and the columns found the same way,
// inclusive, of the narrow picture. A dot the wide picture does not have counts as differing.
CentreDifference compare_centre(const gfx::RgbPicture& narrow, const gfx::RgbPicture& wide, int32_t scale,
                                int32_t columns, const std::vector<gfx::ScreenBox>& cut);

}  // namespace kelvarn::app
