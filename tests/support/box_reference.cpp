/*
 * Scales a picture into a rectangle of the output by averaging the texels under each output pixel.
 * weights works out one axis at a time and reference_box multiplies the two sets, so a texel
 * counts by the area of it that is covered. Pixels outside the rectangle get no weights and stay
 * black.
 */
#include "support/box_reference.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelvarn::test {
namespace {

// The texels one output pixel covers along an axis, with their weights.
struct Weights {
  int32_t first = 0;
  std::vector<double> weight;
};

Weights weights(int32_t pixel, double view_start, double view_size, int32_t texels) {
  double size = texels / view_size;
  double start = (double(pixel) - view_start) * texels / view_size;
  // Footprints wider than 9 texels are cut to their middle 9: 100 texels over 10 pixels make pixel
  // 0 cover 0.5 to 9.5, with weights 0.5 / 9, eight of 1 / 9 and 0.5 / 9.
  if (size > 9) {
    start += (size - 9) / 2;
    size = 9;
  }
  const double lo = std::max(start, 0.0), hi = std::min(start + size, double(texels));
  Weights w;
  w.first = int32_t(std::floor(lo));
  if (hi <= lo) return w;
  const int32_t count = std::min(int32_t(std::ceil(hi)) - w.first, 10);
  for (int32_t i = 0; i < count; ++i) {
    const double c = w.first + i;
    // Dividing by the whole footprint, not by the part inside the picture, darkens pixels that the
    // rectangle's edge crosses.
    w.weight.push_back(std::max(std::min(c + 1, hi) - std::max(c, lo), 0.0) / size);
  }
  return w;
}

}  // namespace

gfx::RgbPicture reference_box(const gfx::RgbPicture& in, int32_t out_width, int32_t out_height,
                              const gfx::ViewRect& view) {
  gfx::RgbPicture out{out_width, out_height, std::vector<uint8_t>(size_t(out_width) * size_t(out_height) * 3)};
  for (int32_t y = 0; y < out_height; ++y) {
    const Weights wy = weights(y, view.y, view.height, in.height);
    for (int32_t x = 0; x < out_width; ++x) {
      const Weights wx = weights(x, view.x, view.width, in.width);
      for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (size_t j = 0; j < wy.weight.size(); ++j) {
          for (size_t i = 0; i < wx.weight.size(); ++i) {
            const size_t texel = size_t(wy.first + int32_t(j)) * size_t(in.width) + size_t(wx.first + int32_t(i));
            sum += in.rgb[texel * 3 + size_t(c)] / 255.0 * wx.weight[i] * wy.weight[j];
          }
        }
        out.rgb[(size_t(y) * size_t(out_width) + size_t(x)) * 3 + size_t(c)] =
            uint8_t(std::lround(std::clamp(sum, 0.0, 1.0) * 255));
      }
    }
  }
  return out;
}

}  // namespace kelvarn::test
