/*
 * Checks the host's model drawing against the polygons captured from the game, counting agreements
 * and differences. For each view and model met in the frame the host draws into private lists
 * instead of its own, and the result is kept for the model's other polygons. Each captured polygon
 * is then looked up by its index in the model, first among those that pass the host's tests and
 * then, if it was not cut, in the whole drawing.
 */
#include "gfx/list_model_check.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "gfx/draw_model.h"
#include "gfx/host_draw_context.h"
#include "gfx/host_counters.h"
#include "gfx/host_draw_state.h"
#include "gfx/polygon_match.h"

namespace kelvarn::gfx {
namespace {

constexpr size_t kMadeAgain = 0, kCornersEqual = 1, kWordsEqual = 2, kMissing = 3, kScreenTest = 4, kNearCuts = 5;
constexpr double kTolerance = 1.0 / 256;
constexpr uint64_t kPrintedWhileBehind = 12;

// A model of one view drawn by the host twice: whole, and with its own tests.
struct HostDraws {
  std::vector<HostPolygon> whole;
  std::vector<uint32_t> whole_indices;  // the model's polygon index of each of `whole`
  std::vector<uint32_t> tested_indices;
};

// Both draws go through host.redirect, which is put back before returning so that later drawing
// lands where it did before. Only the first draw's polygons are kept; of the second, just the
// indices that survived the host's tests matter.
HostDraws draw_twice(const HostView& view, uint32_t model) {
  HostDrawState& host = host_draw_state();
  std::vector<HostPolygon>* const saved = host.redirect;
  HostDraws draws;
  HostDrawContext c = view_list_context(view);
  c.whole = 1;
  c.emitted = &draws.whole_indices;
  host.redirect = &draws.whole;
  draw_model(c, model, false);
  std::vector<HostPolygon> thrown_away;
  c.whole = 0;
  c.full_distance = 1;
  c.emitted = &draws.tested_indices;
  host.redirect = &thrown_away;
  draw_model(c, model, false);
  host.redirect = saved;
  return draws;
}

uint16_t template_word(const CapturePolygon& p, size_t at) {
  return uint16_t(p.command_template[at] << 8 | p.command_template[at + 1]);
}

void print_words(const CapturePolygon& p, const HostPolygon& h) {
  std::fprintf(stderr,
               "host check: model %08x #%d attr %04x: host %04x %04x %04x %04x %04x game %04x %04x %04x %04x %04x\n",
               p.list_model, p.list_index, unsigned(p.attribute), unsigned(h.control), unsigned(h.draw_mode),
               unsigned(h.colour), unsigned(h.source), unsigned(h.size), unsigned(template_word(p, 0)),
               unsigned(template_word(p, 4)), unsigned(template_word(p, 6)), unsigned(template_word(p, 8)),
               unsigned(template_word(p, 10)));
}

bool holds(const std::vector<uint32_t>& indices, uint32_t index) {
  return std::find(indices.begin(), indices.end(), index) != indices.end();
}

// A polygon with a cut serial is only held against the host's tests; its corners and words are not
// compared.
void check_polygon(const CapturePolygon& p, const HostDraws& draws) {
  auto& counts = step1_counters();
  const uint32_t index = uint32_t(p.list_index);
  if (!holds(draws.tested_indices, index)) ++counts[p.cut_serial == 0 ? kScreenTest : kNearCuts];
  if (p.cut_serial != 0) return;
  ++counts[kMadeAgain];
  const auto at = std::find(draws.whole_indices.begin(), draws.whole_indices.end(), index);
  if (at == draws.whole_indices.end()) {
    ++counts[kMissing];
    return;
  }
  // The two vectors run in parallel, so the position of the index is also the position of its
  // polygon.
  const HostPolygon& h = draws.whole[size_t(at - draws.whole_indices.begin())];
  counts[kCornersEqual] += corners_match(h, p, kTolerance);
  if (kex1_words_match(h, p)) {
    ++counts[kWordsEqual];
    return;
  }
  // The difference counts the polygons without equal words so far, this one and the missing ones
  // included. Starting from zero counters with none missing, the first 11 mismatches are printed.
  if (std::getenv("KELVARN_HOST_DEBUG") && counts[kMadeAgain] - counts[kWordsEqual] < kPrintedWhileBehind)
    print_words(p, h);
}

}  // namespace

void check_list_models(const FrameCapture& frame) {
  const HostDrawState& host = host_draw_state();
  std::map<std::pair<uint8_t, uint32_t>, HostDraws> drawn;
  uint32_t last_cut = 0;
  for (const CapturePolygon& p : frame.polygons) {
    // Only the first piece of a near-plane cut stands for its polygon.
    const bool later_piece = p.cut_serial != 0 && p.cut_serial == last_cut;
    // Updated before the filters below, so a first piece that is skipped still marks the pieces
    // after it as later ones.
    last_cut = p.cut_serial;
    if (p.list_index < 0 || !p.has_vertices || later_piece) continue;
    const HostView& view = host.views[p.list_view & 1];
    if (!view.valid) continue;
    // Drawing a model twice is costly, so it happens once for each pair of view and model, however
    // many polygons share it.
    auto entry = drawn.find({p.list_view, p.list_model});
    if (entry == drawn.end()) entry = drawn.emplace(std::pair{p.list_view, p.list_model}, draw_twice(view, p.list_model)).first;
    check_polygon(p, entry->second);
  }
}

}  // namespace kelvarn::gfx
