#pragma once
// The front-end screens drawn the modern way: the KEX1 command table walked into one list of modern
// polygons in drawing order. Every drawing command becomes one flat polygon (a line one per segment)
// with the command's KEX1 fields, its clip in native dots and corners (x, -y, 1) at focal length 1, so
// that it lands on its own pixels; a quadrilateral command that has stored polygons (the menu cars) is
// replaced by copies of them placed at its first corner, and a stored marker of kind -1 drops it.
#include <cstdint>
#include <span>
#include <vector>

#include "gfx/modern_polygon.h"
#include "gfx/renderer.h"
#include "gfx/scale_info.h"

namespace kelvarn::gfx {

// Flag bits of a polygon's `seen`.
inline constexpr uint32_t kSeenPlaced = 1;         // placed or 3D
inline constexpr uint32_t kSeenFlat = 2;           // a flat record, drawn in order without depth
inline constexpr uint32_t kSeenPixelCentres = 4;   // corners at pixel centres: dilated by half a dot

// The walk of the command table at offset 0 of `vram` with at most `limit` commands; `stored` is sorted
// by anchor.
std::vector<ModernPolygon> modern_kex1_polygons(std::span<const uint8_t> vram, std::span<const ModernPolygon> stored,
                                                int32_t limit);

// A polygon's `clip`: its `native_clip` mapped to whole output pixels of the scale.
void scale_polygon_clip(ModernPolygon& polygon, const ScaleInfo& scale);

// One picture's fallback counters (fragments, most in one pixel, pixels sorted the slow way, unused) added
// to the sums; true when the fragment buffer of `capacity` was too small, with `wanted` then the capacity
// to ask for next.
bool fold_depth_counters(DepthStats& stats, const uint32_t (&counters)[4], uint64_t capacity, uint64_t& wanted);

// One sliver scan's two counts added to the sums.
void fold_sliver_counts(SliverCounters& counters, uint32_t empty, uint32_t covered);

// KELVARN_DEPTH_TOL as a decimal number; 2.0 when unset or not a number.
float depth_tolerance(const char* value);

}  // namespace kelvarn::gfx
