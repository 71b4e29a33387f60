#pragma once
// A race frame made by hand for the modern picture's polygon build, with the KEX1 video RAM that
// shows it and the modern polygon list it must give, written out record by record.
//
// Two command lists, list 0x010 (view 0) and list 0x120 (view 1), of 16 in-table polygons each (24
// clipped, 8 plain), walked by the chip in that order after a local-coordinates command each; one
// polygon is cut by the near plane into three pieces, one clipped polygon was refused a depth
// bucket, and two are object polygons that the host re-drew (their host twins take their places).
// Four more host polygons: one between two game polygons of list 0x010, a scenery card, one nearer
// than all of list 0x120 and one of a list with no game polygon in the table. Video RAM holds the
// in-table commands with link words of its own.
#include <cstdint>
#include <vector>

#include "gfx/capture_records.h"
#include "gfx/modern_polygon.h"

namespace kelvarn::test {

inline constexpr uint32_t kRaceCarBody = 0x06070000;
inline constexpr uint32_t kRaceCarWheel = 0x06071000;

struct ChainRaceFrame {
  gfx::FrameCapture frame;
  std::vector<uint8_t> kex1_vram;  // 512 KB
  std::vector<gfx::ModernPolygon> expected;
};

// The host state the frame was drawn under: the capture on, whole-model float drawing on, the full
// draw distance off, and the car models entered.
void set_up_chain_race_state();

ChainRaceFrame chain_race_frame();

// Corner k of the polygon shape with number n, in units: a 2 x 3 rectangle at depth 30 + n.
std::array<float, 3> race_corner(uint32_t n, size_t k);

}  // namespace kelvarn::test
