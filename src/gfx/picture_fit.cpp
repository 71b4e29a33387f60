/*
 * Works out picture sizes and where a picture sits in a window, from plain numbers and with no
 * state kept. The fits centre the picture and leave bars where the shapes differ.
 */
#include <algorithm>

#include "gfx/renderer.h"

namespace kelvarn::gfx {

std::pair<int32_t, int32_t> display_size(const uint8_t* kex2_regs) {
  static constexpr int32_t kWidths[4] = {320, 352, 640, 704};
  static constexpr int32_t kHeights[4] = {224, 240, 256, 256};
  // Mode 0x12 gives width index 2 and height index 1, so 640 x 240.
  const uint8_t mode = kex2_regs[1];
  return {kWidths[mode & 3], kHeights[(mode >> 4) & 3]};
}

ViewRect fit_aspect(const WindowArea& area) {
  const float w = float(area.width);
  const float h = float(area.height);
  // Without a usable aspect or size the picture takes the area as it is.
  if (area.aspect <= 0 || w <= 0 || h <= 0) return {0, 0, w, h};
  const float a = float(area.aspect);
  ViewRect r;
  // A 1920 x 1080 area at 4:3 is too wide: the picture becomes 1440 x 1080 at x = 240.
  if (w > a * h) {
    r.width = a * h;
    r.height = h;
  } else {
    r.width = w;
    r.height = w / a;
  }
  r.x = (w - r.width) * 0.5f;
  r.y = (h - r.height) * 0.5f;
  return r;
}

ViewRect fit_integer_scale(int32_t area_width, int32_t area_height, int32_t picture_width, int32_t picture_height) {
  if (area_width < 1 || area_height < 1 || picture_width < 1 || picture_height < 1) return {};
  const uint32_t s = std::min(uint32_t(area_width) / uint32_t(picture_width),
                              uint32_t(area_height) / uint32_t(picture_height));
  // The area is smaller than the picture, so it is shrunk by aspect instead.
  if (s == 0) {
    return fit_aspect({area_width, area_height, double(picture_width) / double(picture_height)});
  }
  const int64_t w = int64_t(picture_width) * s;
  const int64_t h = int64_t(picture_height) * s;
  // Integer halves keep the picture on whole pixels; an odd spare pixel goes right or below.
  return {float((area_width - w) / 2), float((area_height - h) / 2), float(w), float(h)};
}

std::pair<int32_t, int32_t> scaled_picture_size(int32_t scale, int32_t picture_width, int32_t picture_height,
                                                const WindowArea& area) {
  int64_t w = picture_width;
  int64_t h = picture_height;
  if (scale >= 1) {
    const int32_t s = std::min(scale, 8);
    w *= s;
    h *= s;
  } else if (scale == -1) {
    float fw = float(area.width);
    float fh = float(area.height);
    const float a = float(area.aspect);
    if (a > 0 && fw > 0 && fh > 0) {
      if (fw > a * fh) {
        fw = a * fh;
      } else {
        fh = fw / a;
      }
    }
    w = int64_t(fw + 0.5f);
    h = int64_t(fh + 0.5f);
  }
  // Width and height are held separately between 1 and 8 times native; a scale of 0 stays native.
  w = std::clamp<int64_t>(w, picture_width, int64_t(picture_width) * 8);
  h = std::clamp<int64_t>(h, picture_height, int64_t(picture_height) * 8);
  return {int32_t(w), int32_t(h)};
}

}  // namespace kelvarn::gfx
