/*
 * Derives the scaled frame-buffer limits and chunk budget from the native and output sizes, which
 * must have nonzero native sides.
 */
#include "gfx/scale_info.h"

#include <algorithm>

namespace kelvarn::gfx {

namespace {

int64_t ceil_div(int64_t a, int64_t b) { return (a + b - 1) / b; }

}  // namespace

ScaleInfo scale_info(int32_t native_width, int32_t native_height, int32_t output_width, int32_t output_height,
                     uint64_t budget_cap) {
  ScaleInfo s;
  s.native_width = native_width;
  s.native_height = native_height;
  s.output_width = output_width;
  s.output_height = output_height;
  s.framebuffer_width = std::max(512, native_width);
  // Rounding up keeps a partial last column: 512 columns at 320 to 1280 give 2048, so the limit is
  // 2047.
  s.x_limit = int32_t(ceil_div(int64_t(s.framebuffer_width) * output_width, native_width)) - 1;
  s.y_limit = int32_t(ceil_div(int64_t(256) * output_height, native_height)) - 1;
  // Outputs smaller than the native picture still count as ratio 1.
  const double ratio = std::max(1.0, double(int64_t(output_width) * output_height) /
                                         double(int64_t(native_width) * native_height));
  s.chunk_budget = std::min(budget_cap, uint64_t(ratio * double(0x400000)));
  return s;
}

}  // namespace kelvarn::gfx
