#pragma once
// The modern picture's polygons of a race frame: the captured game polygons and the host-drawn ones
// in floating point, each anchored at the KEX1 command in whose place in the chip's drawing order it
// is drawn, so that the renderer keeps the game's order next to every polygon's depth.
#include <cstdint>
#include <span>
#include <vector>

#include "gfx/capture_records.h"
#include "gfx/modern_polygon.h"

namespace kelvarn::gfx {

// Empties `polygons` and fills it from `frame`, sorted by anchor, then order key (far to near), then
// serial (captured polygons before host ones of the same key). `kex1_vram` is the KEX1 video RAM
// being shown; an empty span walks nothing. Polygons that cannot be placed are left out: car parts
// (the host draws cars), pieces of a near-plane cut after the first, what the host re-drew in
// float, what the game refused a depth bucket (unless the full draw distance is on), kinds other
// than distorted sprites and polygons, and polygons of a list without a game polygon in the table.
void chain_pass(const FrameCapture& frame, std::vector<ModernPolygon>& polygons, std::span<const uint8_t> kex1_vram);

// Tests: the next pass reads KELVARN_ANCHOR_CHAIN, KELVARN_PROBE and KELVARN_DUST_DBG again.
void reset_chain_switches_for_tests();

}  // namespace kelvarn::gfx
