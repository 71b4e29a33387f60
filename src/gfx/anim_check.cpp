/*
 * Groups the frame's polygons by animation tag and holds each group against the host's check list
 * of the same tag. Polygons are paired by position, so they are compared only when both sides have
 * the same number. The results only add to the comparison counters.
 */
#include "gfx/anim_check.h"

#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "gfx/host_counters.h"
#include "gfx/host_draw_state.h"
#include "gfx/polygon_match.h"

namespace kelvarn::gfx {
namespace {

constexpr double kTolerance = 1.0 / 256;
constexpr size_t kMadeAgain = 6, kSameCount = 7, kPolygons = 8, kCornersEqual = 9, kWordsEqual = 10;
constexpr uint64_t kPrintedMismatches = 11;  // lines while so few nodes more than matched in count

}  // namespace

void check_anim_nodes(const FrameCapture& frame) {
  if (!host_draw_state().anim_check) return;
  std::unordered_map<uint32_t, std::vector<const CapturePolygon*>> game;
  // Tag 0 marks a polygon of no checked node. The order of the frame is kept within each group,
  // which the pairing by index below relies on.
  for (const CapturePolygon& p : frame.polygons)
    if (p.anim_tag != 0 && !p.replayed) game[p.anim_tag].push_back(&p);
  auto& c = step1_counters();
  for (const auto& [tag, host] : host_draw_state().anim.check_lists) {
    ++c[kMadeAgain];
    const auto found = game.find(tag);
    const size_t drawn = found == game.end() ? 0 : found->second.size();
    if (drawn != host.size()) {
      // This node is already in kMadeAgain but not in kSameCount, so the difference includes it:
      // the first mismatch gives 1.
      if (std::getenv("KELVARN_HOST_DEBUG") && c[kMadeAgain] - c[kSameCount] <= kPrintedMismatches)
        std::fprintf(stderr, "anim check: tag %u: game %zu polygons, host %zu\n", tag, drawn, host.size());
      continue;
    }
    ++c[kSameCount];
    for (size_t i = 0; i < drawn; ++i) {
      const CapturePolygon& g = *found->second[i];
      ++c[kPolygons];
      if (g.has_vertices && corners_match(host[i], g, kTolerance)) ++c[kCornersEqual];
      if (words_match(host[i], g)) ++c[kWordsEqual];
    }
  }
}

}  // namespace kelvarn::gfx
