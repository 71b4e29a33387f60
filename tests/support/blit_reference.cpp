#include "support/blit_reference.h"

#include <algorithm>
#include <cmath>

namespace kelvarn::test {

namespace {

constexpr double kNear = 1.0 / 64;

bool near_whole(double v) { return std::abs(v - std::round(v)) < kNear; }

// The texel along one axis under a pixel centre, and whether the centre is near an edge.
struct Axis {
  bool inside = false;
  bool ambiguous = false;
  int32_t texel = 0;
};

Axis axis(double centre, double start, double size, int32_t texels) {
  Axis a;
  const double rel = centre - start;
  a.inside = rel >= 0 && rel < size;
  const double position = rel / size * texels;
  a.ambiguous = std::abs(rel) < kNear || std::abs(rel - size) < kNear || (a.inside && near_whole(position));
  a.texel = std::clamp(int32_t(std::floor(position)), 0, texels - 1);
  return a;
}

}  // namespace

BlitPicture reference_blit(const gfx::RgbPicture& in, int32_t out_width, int32_t out_height,
                           const gfx::ViewRect& view) {
  BlitPicture out;
  out.picture = {out_width, out_height, std::vector<uint8_t>(size_t(out_width) * size_t(out_height) * 3, 0)};
  out.ambiguous.assign(size_t(out_width) * size_t(out_height), 0);
  for (int32_t y = 0; y < out_height; ++y) {
    const Axis ay = axis(y + 0.5, view.y, view.height, in.height);
    for (int32_t x = 0; x < out_width; ++x) {
      const Axis ax = axis(x + 0.5, view.x, view.width, in.width);
      const size_t n = size_t(y) * size_t(out_width) + size_t(x);
      // Near the rectangle's edge both sides are possible; elsewhere only the texel rounding is.
      out.ambiguous[n] = (ax.ambiguous && ay.inside) || (ay.ambiguous && ax.inside) ? 1 : 0;
      if (!ax.inside || !ay.inside) continue;
      const uint8_t* from = &in.rgb[(size_t(ay.texel) * size_t(in.width) + size_t(ax.texel)) * 3];
      std::copy(from, from + 3, &out.picture.rgb[n * 3]);
    }
  }
  return out;
}

}  // namespace kelvarn::test
