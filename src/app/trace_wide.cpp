/*
 * Adds the ring's new captures to running totals, with the results of two host checks of each, and
 * keeps only the highest serial to tell new from old.
 */
#include "app/trace_wide.h"

#include "gfx/capture_state.h"
#include "gfx/capture_views.h"
#include "gfx/reclip.h"

namespace kelvarn::app {

void WideCaptureCounts::step() {
  const auto& ring = gfx::capture_ring();
  // Oldest first, so that two frames closed in one field are both counted.
  for (auto frame = ring.rbegin(); frame != ring.rend(); ++frame) {
    // Serials must rise towards the newest frame: with highest at 7, frames 8 and 9 both count on
    // one call and neither on the next.
    if (frame->serial <= highest) continue;
    highest = frame->serial;
    ++captures;
    polygons += frame->polygons.size();
    const gfx::CommandCheck check = gfx::check_capture_commands(*frame);
    commands_checked += check.compared;
    commands_equal += check.equal;
    const gfx::CaptureStatistics v = gfx::count_capture_views(*frame);
    views.vertices_compared += v.vertices_compared;
    views.vertices_within_dot += v.vertices_within_dot;
    views.polygons += v.polygons;
    views.polygons_without_vertices += v.polygons_without_vertices;
    views.near_cuts += v.near_cuts;
  }
}

}  // namespace kelvarn::app
