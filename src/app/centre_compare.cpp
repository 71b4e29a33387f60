/*
 * Marks the cut boxes in a byte mask first, then walks the narrow picture once and lets the mask
 * decide which of the two counters a differing dot goes to.
 */
#include "app/centre_compare.h"

#include <algorithm>
#include <cstring>

namespace kelvarn::app {

CentreDifference compare_centre(const gfx::RgbPicture& narrow, const gfx::RgbPicture& wide, int32_t scale,
                                int32_t columns, const std::vector<gfx::ScreenBox>& cut) {
  const int64_t width = narrow.width, height = narrow.height, s = scale;
  std::vector<uint8_t> mask(size_t(width * height), 0);
  for (const gfx::ScreenBox& box : cut) {
    // Box corners are inclusive, so the range is the box's own dots plus one on each side: at
    // scale 2, y0 = 10 and y1 = 12 cover rows 20 to 25 and mask 19 to 26.
    const int64_t row_end = std::min(s * (int64_t(box.y1) + 1), height - 1);
    const int64_t column_end = std::min(s * (int64_t(box.x1) + 1), width - 1);
    for (int64_t r = std::max(s * box.y0 - 1, int64_t(0)); r <= row_end; ++r)
      for (int64_t c = std::max(s * box.x0 - 1, int64_t(0)); c <= column_end; ++c) mask[size_t(r * width + c)] = 1;
  }
  const int64_t shift = s * columns;
  CentreDifference result;
  for (int64_t r = 0; r < height; ++r) {
    for (int64_t c = 0; c < width; ++c) {
      const int64_t wc = c + shift;
      const bool present = r < wide.height && wc >= 0 && wc < wide.width;
      const uint8_t* n = narrow.rgb.data() + (r * width + c) * 3;
      if (present && std::memcmp(n, wide.rgb.data() + (r * wide.width + wc) * 3, 3) == 0) continue;
      ++(mask[size_t(r * width + c)] ? result.masked : result.differing);
    }
  }
  return result;
}

}  // namespace kelvarn::app
