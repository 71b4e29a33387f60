#pragma once
// A race frame made by hand for the HD picture's widening, with the KEX1 video RAM that shows it on
// a 320 x 224 screen: a local-coordinates command at the screen centre, twenty small clipped
// polygons of the game's table inside the game's window (half extents 160 x 112), and one more that
// reaches past the window's right edge, which the game cut at the edge. On a 16:9 picture the
// widened window (54 more dots a side) takes that one whole, so its command is hidden and redrawn
// re-clipped, reaching into the right side column.
#include <array>
#include <cstdint>
#include <vector>

#include "gfx/capture_records.h"

namespace kelvarn::test {

struct WideRaceFrame {
  gfx::FrameCapture frame;
  std::vector<uint8_t> kex1_vram;  // 512 KB
};

// The polygon reaching past the edge: its command's address, its corners A to D from the screen
// centre as the game saw them, and its colour (a 15-bit RGB word with the top bit set).
inline constexpr uint32_t kWidePolygonAddress = 0x20;
inline constexpr std::array<std::array<int32_t, 2>, 4> kWidePolygonCorners = {{{100, -40}, {205, -20}, {195, 30},
                                                                              {90, 20}}};
inline constexpr uint16_t kWidePolygonColour = 0x801F;

WideRaceFrame wide_race_frame();

}  // namespace kelvarn::test
