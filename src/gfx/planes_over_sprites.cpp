#include "gfx/planes_over_sprites.h"

#include <algorithm>

namespace kelvarn::gfx {
namespace {

constexpr uint32_t kPlanesOn = 0x21;         // bits 0-3: NBG0 to NBG3 switched on
constexpr uint32_t kSpritePriorities = 0xF0;  // eight bytes, bits 0-2 each
// The byte holding each plane's priority number (bits 0-2): NBG1 and NBG0 share a word, as do
// NBG3 and NBG2, the lower-numbered plane in the low byte.
constexpr uint32_t kPlanePriority[4] = {0xF9, 0xF8, 0xFB, 0xFA};

}  // namespace

int32_t planes_over_sprites(const uint8_t* kex2_regs) {
  uint32_t top_sprite = 0;
  for (uint32_t i = 0; i < 8; ++i) top_sprite = std::max<uint32_t>(top_sprite, kex2_regs[kSpritePriorities + i] & 7);
  int32_t mask = 0;
  for (int32_t n = 0; n < 4; ++n) {
    const bool on = (kex2_regs[kPlanesOn] >> n & 1) != 0;
    if (on && (kex2_regs[kPlanePriority[n]] & 7u) > top_sprite) mask |= 1 << n;
  }
  return mask;
}

}  // namespace kelvarn::gfx
