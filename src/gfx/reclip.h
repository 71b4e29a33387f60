#pragma once
// The game's screen clip run again on a captured clipped polygon, from the screen points, clip
// codes and command it started from, against any window: the picture build remakes the side parts
// of polygons for a widened window with it, and run's tracer proves with the game's own window
// that the host gives the game's commands.
#include <array>
#include <cstdint>

#include "gfx/capture_records.h"

namespace kelvarn::gfx {

// The clip codes for a window: the game's own when the window is the one it clipped against, else
// each keeps its other bits and has bit 2 set exactly when its point lies off the window.
std::array<uint8_t, 4> clip_codes_for_window(const CapturePolygon& polygon, int32_t window_x, int32_t window_y);

// Writes the polygon's commands for a window of half extents (window_x, window_y) from the start
// of `buffer`, which first receives the polygon's template. Returns the units written, 0 when
// nothing is drawn; the buffer then holds the template. `exact` copies only what the game copies
// into a following command; otherwise the gouraud-table word goes along.
uint32_t reclip_polygon(const CapturePolygon& polygon, int32_t window_x, int32_t window_y, int32_t second_x,
                        int32_t second_y, CommandArea& buffer, bool exact);

struct CommandCheck {
  uint64_t compared = 0;
  uint64_t equal = 0;
};

// Re-clips every clipped polygon of the frame whose commands stand in the game's table, with the
// polygon's own windows, and counts those whose commands equal the game's in every byte but the
// link word (bytes 2 and 3 of each command, which the game sets later).
CommandCheck check_capture_commands(const FrameCapture& frame);

}  // namespace kelvarn::gfx
