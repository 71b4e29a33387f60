/*
 * Chooses the size to draw a picture at and the whole-pixel rectangle to show it in, starting from
 * the general fits and adjusting only the window scale.
 */
#include "gfx/present_size.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace kelvarn::gfx {

ViewRect round_view(const ViewRect& view) {
  // 240.5 becomes 241, and -0.5 becomes 0.
  auto round = [](float v) { return std::floor(v + 0.5f); };
  return {round(view.x), round(view.y), round(view.width), round(view.height)};
}

ScaledPresentSize scaled_present_size(int32_t scale, int32_t picture_width, int32_t picture_height,
                                      const WindowArea& area, bool widescreen) {
  ScaledPresentSize size;
  std::tie(size.width, size.height) = scaled_picture_size(scale, picture_width, picture_height, area);
  size.view = round_view(fit_aspect(area));
  if (scale != -1) return size;
  if (widescreen) {
    size.width = int32_t(size.view.width);
    size.height = int32_t(size.view.height);
  } else if (picture_height > 0 && size.height % picture_height != 0) {
    // A 320 x 224 picture in a rectangle 1080 high gives 4.82, so 5: drawn at 1600 x 1120, then
    // shrunk to fit.
    const int64_t s = std::clamp<int64_t>(std::lround(double(size.view.height) / double(picture_height)), 1, 8);
    size.width = int32_t(picture_width * s);
    size.height = int32_t(picture_height * s);
  }
  return size;
}

}  // namespace kelvarn::gfx
