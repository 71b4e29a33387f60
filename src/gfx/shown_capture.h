#pragma once
// Which captured game frame the KEX1 command table being shown was built from: the picture shows
// the table that the last DMA copied into KEX1 video RAM, and the game built it in one of the
// frames the capture ring holds.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "gfx/capture_records.h"

namespace kelvarn::gfx {

inline constexpr uint32_t kKex1VramBytes = 0x80000;

// The polygon's commands stand in `kex1_vram` as captured, every byte but the link word of each
// command (bytes 2 and 3, which the game's bucket linking writes after the capture). A polygon
// whose commands would pass the end of video RAM, or whose `units` is not one, two or three whole
// commands (all a capture keeps), never matches.
bool commands_shown(const CapturePolygon& polygon, std::span<const uint8_t> kex1_vram);

struct ShownCapture {
  const FrameCapture* frame = nullptr;  // null when no frame matches
  size_t clipped_in_table = 0;          // its in-table polygons that are clipped and no car parts
};

// The newest frame of `ring` (newest first) that has in-table polygons and whose in-table polygons
// all match. A frame without in-table polygons never matches.
ShownCapture find_shown_capture(const std::vector<FrameCapture>& ring, std::span<const uint8_t> kex1_vram);

// A race frame's capture holds at least this many clipped in-table polygons that are no car parts.
inline constexpr size_t kRaceCaptureMinimum = 20;

// The shown capture when it holds enough clipped polygons for a race, else null: a shown frame
// with too few is a front-end screen, and older frames are not tried then.
const FrameCapture* find_race_capture(const std::vector<FrameCapture>& ring, std::span<const uint8_t> kex1_vram);

}  // namespace kelvarn::gfx
