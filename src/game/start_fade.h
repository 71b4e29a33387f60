#pragma once
// The start of a KEX2 colour-offset fade: the fade state in work RAM that the per-frame fade step
// moves toward its targets, and the offset registers set to the start colour at once.

#include <cstdint>

namespace kelvarn::game {

struct FadeColour {
  uint16_t r, g, b;
};

// Offsets enabled, bit 5 of scene_flags set, the fade state filled (timer and period, current
// offsets = start, targets, steps) and the start offsets written to the registers.
void start_fade(uint16_t period, FadeColour start, FadeColour target, FadeColour step);

}  // namespace kelvarn::game
