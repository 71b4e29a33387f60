#pragma once
// The output size and window rectangle of a scaled picture shown in a window.
#include <cstdint>

#include "gfx/renderer.h"

namespace kelvarn::gfx {

struct ScaledPresentSize {
  int32_t width = 0, height = 0;  // the scaled picture's output size
  ViewRect view;                  // where it is shown, in whole window pixels
  bool operator==(const ScaledPresentSize&) const = default;
};

// Each value of the rectangle rounded down after adding 0.5.
ViewRect round_view(const ViewRect& view);

// The scaled picture of a native picture (picture_width x picture_height) for a window area: its size from the
// scale setting (1 to 8, -1 the window), shown in the area's aspect-fitted rectangle. With scale -1 a widescreen
// picture takes the rectangle's size; otherwise one whose height is not a whole multiple of the picture's is drawn
// at the whole multiple nearest the rectangle's height (1 to 8) and scaled into the rectangle.
ScaledPresentSize scaled_present_size(int32_t scale, int32_t picture_width, int32_t picture_height,
                                      const WindowArea& area, bool widescreen);

}  // namespace kelvarn::gfx
