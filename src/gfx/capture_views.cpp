/*
 * Projects a frame's recorded vertices again and counts how many land on the game's own screen
 * points, along with polygons lacking vertices and near-plane cuts.
 */
#include "gfx/capture_views.h"

#include <cmath>

#include "machine/guest_math.h"

namespace kelvarn::gfx {
namespace {

// Screen x = x * focal / z and y = -y * focal / z from the screen centre, floored: the game's projection.
bool within_a_dot(const CaptureVertex& v, int16_t focal, uint32_t screen_word) {
  // The caller has ensured z > 0, and the 16.16 scale cancels in the division.
  const double x = std::floor(double(v.x) * focal / v.z);
  const double y = std::floor(-double(v.y) * focal / v.z);
  return std::fabs(x - orv::sext16(screen_word >> 16)) <= 1 && std::fabs(y - orv::sext16(screen_word)) <= 1;
}

}  // namespace

CaptureStatistics count_capture_views(const FrameCapture& frame) {
  CaptureStatistics s;
  uint32_t last_cut = 0;
  for (const CapturePolygon& p : frame.polygons) {
    if (p.part_model) continue;
    ++s.polygons;
    if (!p.has_vertices) {
      ++s.polygons_without_vertices;
      continue;
    }
    // Pieces of one cut share its serial, so only a change counts: serials 5, 5, 0, 6 make two
    // cuts.
    if (p.cut_serial != 0 && p.cut_serial != last_cut) {
      ++s.near_cuts;
      last_cut = p.cut_serial;
    }
    for (size_t i = 0; i < 4; ++i) {
      if (p.clipped && (p.clip_codes[i] & 3) != 0) continue;
      const CaptureVertex& v = p.vertices[i];
      if (!(v.z > 0)) continue;
      ++s.vertices_compared;
      if (within_a_dot(v, p.focal, p.screen_words[i])) ++s.vertices_within_dot;
    }
  }
  return s;
}

}  // namespace kelvarn::gfx
