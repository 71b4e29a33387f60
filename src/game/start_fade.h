#pragma once
// The start of a KEX2 colour-offset fade: the fade state in work RAM that the per-frame fade step
// moves toward its targets, and the offset registers set to the start colour at once.

#include <cstdint>

namespace kelvarn::game {

// FadeState in work RAM (u16 words), and the KEX2 colour-offset registers the fade writes.
struct FadeState {
  static constexpr uint32_t kTimer = 0x060AA88A;
  static constexpr uint32_t kPeriod = 0x060AA88C;
  static constexpr uint32_t kCurrent = 0x060AA88E;  // R, G, B (signed)
  static constexpr uint32_t kTarget = 0x060AA894;
  static constexpr uint32_t kStep = 0x060AA89A;
};
inline constexpr uint32_t kOffsetEnable = 0x25F80110;
inline constexpr uint32_t kOffsetSelect = 0x25F80112;
inline constexpr uint32_t kOffsetRgb = 0x25F80114;  // offset A: R, G, B

struct FadeColour {
  uint16_t r, g, b;
};

// Offsets enabled, bit 5 of scene_flags set, the fade state filled (timer and period, current
// offsets = start, targets, steps) and the start offsets written to the registers.
void start_fade(uint16_t period, FadeColour start, FadeColour target, FadeColour step);

}  // namespace kelvarn::game
