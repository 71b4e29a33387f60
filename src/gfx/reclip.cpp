/*
 * Rebuilds a captured polygon's draw commands by running the clipper on its saved points, codes
 * and template. reclip_polygon gets clip codes suited to the requested window, hands a work record
 * to clip_polygon and copies the result out only if something was drawn. check_capture_commands
 * takes the same path with the captured windows and compares the bytes with the captured commands.
 */
#include "gfx/reclip.h"

#include <cstddef>

#include "gfx/clip_cut.h"
#include "gfx/screen_clip.h"

namespace kelvarn::gfx {
namespace {

int32_t extent_x(const CapturePolygon& p) { return point_x(p.clip_extent); }
int32_t extent_y(const CapturePolygon& p) { return point_y(p.clip_extent); }

}  // namespace

std::array<uint8_t, 4> clip_codes_for_window(const CapturePolygon& polygon, int32_t window_x, int32_t window_y) {
  if (window_x == extent_x(polygon) && window_y == extent_y(polygon)) return polygon.clip_codes;
  std::array<uint8_t, 4> codes;
  for (size_t i = 0; i < 4; ++i) {
    // The off-window bit is computed afresh, so a point that was outside the old window can lose
    // it in a wider one.
    const uint8_t off = outcode(polygon.points[i], window_x, window_y) != 0 ? kClipOffWindow : 0;
    codes[i] = uint8_t((polygon.clip_codes[i] & ~kClipOffWindow) | off);
  }
  return codes;
}

uint32_t reclip_polygon(const CapturePolygon& polygon, int32_t window_x, int32_t window_y, int32_t second_x,
                        int32_t second_y, CommandArea& buffer, bool exact) {
  buffer = polygon.command_template;
  ClipWork w;
  w.out = polygon.command_template;
  w.points = polygon.points;
  w.pattern_byte = uint8_t(polygon.attribute >> 8);
  w.win_x = window_x;
  w.win_y = window_y;
  w.win2_x = second_x;
  w.win2_y = second_y;
  w.exact = exact;
  w.codes = clip_codes_for_window(polygon, window_x, window_y);
  const uint32_t units = clip_polygon(w, polygon.tri ? 3 : 4, polygon.attribute);
  // With zero units the template stays in the buffer, whatever clip_polygon left in w.out.
  if (units != 0) buffer = w.out;
  return units;
}

CommandCheck check_capture_commands(const FrameCapture& frame) {
  CommandCheck check;
  for (const CapturePolygon& p : frame.polygons) {
    if (!p.clipped || !p.in_table) continue;
    CommandArea buffer{};
    const uint32_t units = reclip_polygon(p, extent_x(p), extent_y(p), int32_t(p.second_window_x),
                                          int32_t(p.second_window_y), buffer, true);
    ++check.compared;
    bool equal = units == p.units;
    // A unit is 8 bytes. Differing unit counts skip the loop, while zero units on both sides count
    // as equal.
    for (uint32_t b = 0; equal && b < units * 8; ++b) {
      const uint32_t in_command = b % kCommandBytes;
      if (in_command != 2 && in_command != 3) equal = buffer[b] == p.commands[b];
    }
    if (equal) ++check.equal;
  }
  return check;
}

}  // namespace kelvarn::gfx
