/*
 * Applies the backdrop rule's fades to a view's polygons and drops those that are fully gone.
 */
#include "gfx/far/block_fades.h"

#include <algorithm>

#include "gfx/far/backdrop_rule.h"
#include "gfx/far/backdrop_state.h"
#include "gfx/host_counters.h"
#include "gfx/host_environment.h"

namespace kelvarn::gfx {
namespace {

constexpr size_t kBlocksLeftOut = 41, kBlocksFading = 42;

}  // namespace

void fade_course_view(int view, const CourseViewBlocks& blocks, std::vector<HostPolygon>& list, size_t first) {
  if (fade_off()) return;
  // Must come before the removal below, while the ranges still index the list correctly.
  backdrop_rule(view, blocks, list);
  const BackdropState& s = backdrop_state(view);
  auto& counters = host_draw_counters().at;
  for (size_t b = 0; b < kCourseBlocks; ++b) {
    if (!blocks.ranges[b]) continue;
    const float fade = s.fade[b];
    if (fade >= 1) ++counters[kBlocksLeftOut];
    else if (fade > 0) ++counters[kBlocksFading];
    for (size_t i = blocks.ranges[b]->begin; i < blocks.ranges[b]->end; ++i) list[i].fade = fade;
  }
  // Removal shifts the later polygons, so the block ranges no longer match the list after this.
  list.erase(std::remove_if(list.begin() + ptrdiff_t(first), list.end(), [](const HostPolygon& p) { return p.fade >= 1; }),
             list.end());
}

}  // namespace kelvarn::gfx
