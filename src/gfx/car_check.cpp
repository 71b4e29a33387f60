/*
 * Looks for each eligible car polygon of a closing frame among the polygons in the host's
 * car_check list, first by corners within a tolerance and then by command words. The outcome lands
 * in one static record, g_counts, which check_cars adds to and never clears; car_check_counts
 * hands out a reference to it. A missing polygon has no counter of its own: it is what remains of
 * captured after equal and corners_only are taken off.
 */
#include "gfx/car_check.h"

#include <cstdio>

#include "gfx/host_draw_state.h"
#include "gfx/host_environment.h"
#include "gfx/polygon_match.h"

namespace kelvarn::gfx {
namespace {

CarCheckCounts g_counts;

constexpr double kTolerance = 1.0 / 256;
constexpr uint64_t kPrintedFailures = 8, kSummaryFrames = 200;

// The model must already be in car_models.all, so a polygon of a car model not entered by then is
// left out of the counts altogether.
bool checked(const CapturePolygon& p) {
  return !p.part_model && !p.point_list && p.has_vertices && p.in_table && p.cut_serial == 0 &&
         host_draw_state().car_models.all.contains(p.model);
}

void print_failure(const CapturePolygon& p, bool corners, const std::vector<HostPolygon>& list) {
  const auto word = [&](size_t at) { return unsigned(p.command_template[at] << 8 | p.command_template[at + 1]); };
  std::fprintf(stderr, "car check: model %08x attr %04x ctrl %04x pmod %04x colr %04x: %s (scratch %zu)\n", p.model,
               unsigned(p.attribute), word(0), word(4), word(6),
               corners ? "corners equal, words differ" : "no host polygon with its corners", list.size());
  for (const HostPolygon& h : list) {
    if (h.model != p.model) continue;
    const CaptureVertex& a = p.vertices[p.pattern[0] & 3];
    std::fprintf(stderr, "  host A %.3f %.3f %.3f, captured A %.3f %.3f %.3f\n", h.vertices[0][0], h.vertices[0][1],
                 h.vertices[0][2], a.x / 65536.0, a.y / 65536.0, a.z / 65536.0);
    return;
  }
}

}  // namespace

const CarCheckCounts& car_check_counts() { return g_counts; }

void check_cars(const FrameCapture& frame) {
  if (!car_check_enabled()) return;
  const std::vector<HostPolygon>& list = host_draw_state().car_check;
  for (const CapturePolygon& p : frame.polygons) {
    if (!checked(p)) continue;
    ++g_counts.captured;
    bool corners = false, equal = false;
    for (const HostPolygon& h : list) {
      if (h.model != p.model || !corners_match(h, p, kTolerance)) continue;
      corners = true;
      // A words mismatch does not end the search, since another host polygon may share the
      // corners; equal is true only on the pass that breaks out.
      if ((equal = words_match(h, p))) break;
    }
    if (equal) {
      ++g_counts.equal;
      continue;
    }
    if (corners) ++g_counts.corners_only;
    if (g_counts.failures++ < kPrintedFailures) print_failure(p, corners, list);
  }
  if (++g_counts.frames % kSummaryFrames == 0)
    std::fprintf(stderr, "car check (cumulative): captured %llu, equal %llu, corners only %llu, missing %llu\n",
                 static_cast<unsigned long long>(g_counts.captured), static_cast<unsigned long long>(g_counts.equal),
                 static_cast<unsigned long long>(g_counts.corners_only),
                 static_cast<unsigned long long>(g_counts.captured - g_counts.equal - g_counts.corners_only));
}

}  // namespace kelvarn::gfx
