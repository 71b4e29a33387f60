#pragma once
// The HUD elements of a race picture grouped for the widescreen picture: the boxes of the HUD commands
// (and of the KEX2 plane cells drawn over the sprites) that lie near each other form one element, and
// each element keeps its place against the left edge, the centre or the right edge of the wide picture,
// or is stretched over its whole width.
#include <array>
#include <cstdint>
#include <vector>

#include "gfx/captured_frame.h"

namespace kelvarn::gfx {

// Placement classes, the anchors of `HudRegion`.
inline constexpr int32_t kHudLeft = 0;
inline constexpr int32_t kHudCentre = 1;
inline constexpr int32_t kHudRight = 2;
inline constexpr int32_t kHudStretched = 3;

// The key of plane cover n among the commands' byte addresses.
inline constexpr uint32_t kPlaneCoverKey = 0x80000000;

// One HUD command's box (key: its byte address) or one plane cover's (key: kPlaneCoverKey + n).
struct HudBox {
  uint32_t key = 0;
  ScreenBox box;
};

struct HudClass {
  uint32_t key = 0;
  int32_t placement = kHudCentre;
  auto operator<=>(const HudClass&) const = default;
};

// Boxes overlapping or within 8 dots of each other on both axes join, transitively, into one element
// whose box is their union. An element takes the anchor of the first of `regions` that holds its centre;
// else one reaching neither edge of the `display_width` picture is centred when its centre lies within a
// sixth of the width of the middle, else kept at the nearer edge; one reaching both edges is stretched.
// Raises `anchor_counts` once per element; returns one class per box, sorted by key and class. Regions
// with an anchor outside 0 to 3 are passed over.
std::vector<HudClass> classify_hud(const std::vector<HudBox>& boxes, int32_t display_width,
                                   const std::vector<HudRegion>& regions, std::array<int32_t, 4>& anchor_counts);

}  // namespace kelvarn::gfx
