#pragma once
// The sizes of one scaled drawing: the native picture, the output, and the KEX1 frame buffer scaled with it.
#include <cstdint>

namespace kelvarn::gfx {

struct ScaleInfo {
  int32_t native_width = 0;   // the display width plus the extra columns on both sides
  int32_t native_height = 0;
  int32_t output_width = 0;
  int32_t output_height = 0;
  int32_t framebuffer_width = 0;  // 512, or the native width when that is larger
  int32_t x_limit = 0;            // scaled frame-buffer width - 1
  int32_t y_limit = 0;            // scaled frame-buffer height - 1
  uint64_t chunk_budget = 0;
};

// The scale of a native picture drawn at the output size; the chunk budget grows with the output's area
// from 0x400000 at once the native size and is capped at `budget_cap`.
ScaleInfo scale_info(int32_t native_width, int32_t native_height, int32_t output_width, int32_t output_height,
                     uint64_t budget_cap);

}  // namespace kelvarn::gfx
