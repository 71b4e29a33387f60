/*
 * Picks the display's width by the low two bits of register byte 1 and its height by bits 4 and 5.
 */
#include "gfx/renderer.h"

namespace kelvarn::gfx {

std::pair<int32_t, int32_t> display_size(const uint8_t* kex2_regs) {
  static constexpr int32_t kWidths[4] = {320, 352, 640, 704};
  static constexpr int32_t kHeights[4] = {224, 240, 256, 256};
  const uint8_t mode = kex2_regs[1];
  return {kWidths[mode & 3], kHeights[(mode >> 4) & 3]};
}

}  // namespace kelvarn::gfx
