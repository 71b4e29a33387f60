#pragma once
// Run's end report of its wide pictures: what the tracer counted of the capture, what the
// pictures counted and the modern renderer's own statistics blocks, and the renderer's depth
// report.
#include <string>

#include "app/picture_options.h"
#include "app/picture_step.h"
#include "app/trace_wide.h"
#include "gfx/modern_polys_counters.h"
#include "gfx/renderer.h"

namespace kelvarn::app {

// The "wide: " lines, with the modern renderer's lines and the host drawing report when the
// options choose that renderer.
std::string wide_report(const PictureOptions& options, const WideCaptureCounts& capture, const PictureSums& sums,
                        const gfx::ModernPolysCounters& statistics);

// The host drawing report of the modern renderer ("host draw", "step 1", "host animation" lines),
// full or game draw distance.
std::string host_draw_report(bool full_distance);

// "%s: depth: rov" or the fallback's counts.
std::string depth_report(const char* command, const gfx::DepthStats& depth);

}  // namespace kelvarn::app
