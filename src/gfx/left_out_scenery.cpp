/*
 * Walks the blocks missing from the game's visible list of a view, reads each one's node table
 * from work memory and draws the nodes that can be placed and are on screen. A node passes
 * placement, screen test and block fade in that order, and the polygons its drawing appends then
 * take the fade. The host's view matrix and the backdrop state are read as they stand, so both
 * must be set before the call.
 */
#include "gfx/left_out_scenery.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "gfx/anim_nodes.h"
#include "gfx/far/backdrop_state.h"
#include "gfx/far/far_survey.h"
#include "gfx/host_draw_state.h"
#include "gfx/host_environment.h"
#include "gfx/host_readers.h"
#include "machine/machine.h"

namespace kelvarn::gfx {
namespace {

struct ScenerySet {
  uint32_t heads;  // 128 entries of (offset, count), u16 each, one per block
  uint32_t nodes;  // the 64-byte nodes, at offset from here
};
// Each head table takes 128 * 4 = 0x200 bytes, so the second starts where the first ends.
constexpr ScenerySet kSets[] = {{0x060D0C00, 0x060E4000}, {0x060D0E00, 0x060EA000}};

// The game's visible-section list of each view: a signed count and the block numbers.
constexpr uint32_t kVisibleCount[] = {0x060AA002, 0x060AA022};
constexpr uint32_t kVisibleBlocks[] = {0x060AA140, 0x060AA1D4};
constexpr int32_t kMostVisible = 128;
constexpr uint32_t kMostNodes = 4095;  // a larger head count is garbage
constexpr uint32_t kNodeSize = 64;
constexpr size_t kDrawn = 8, kHostPolygons = 9, kLeftOut = 43, kFading = 44;

// A zero or negative count marks no block, and a count above kMostVisible is cut to it. The mask
// keeps each block number within 0 to 127.
std::array<bool, kCourseBlocks> visible_blocks(int view) {
  std::array<bool, kCourseBlocks> in{};
  const int32_t count = std::min<int32_t>(int16_t(read_work16(kVisibleCount[view])), kMostVisible);
  for (int32_t i = 0; i < count; ++i) in[read_work8(kVisibleBlocks[view] + uint32_t(i)) & 0x7F] = true;
  return in;
}

// The block's fade as the backdrop rule decided it at this frame's close; 0 when it was not
// decided this frame.
float block_fade(int view, size_t block) {
  const BackdropState& s = backdrop_state(view);
  // The stamp is held against counter 0 plus one: with the counter at 100, only a stamp of 101
  // lets the stored fade through.
  if (fade_off() || s.stamp[block] != host_draw_counters().at[0] + 1) return 0;
  return s.fade[block];
}

}  // namespace

void draw_left_out_scenery(int view, bool two_views) {
  view &= 1;
  HostDrawState& host = host_draw_state();
  const ScenerySet& set = kSets[two_views && view == 1 ? 1 : 0];
  const std::array<bool, kCourseBlocks> in_view = visible_blocks(view);
  const HostDrawContext context = init_draw_context(host.views[size_t(view)].area);
  const HostMatrix& view_matrix = host.views[size_t(view)].matrix;
  const int64_t stamp = int64_t(host_draw_counters().at[0]);
  for (size_t block = 0; block < kCourseBlocks; ++block) {
    if (in_view[block]) continue;
    // Block 5 of the first set has its head at 0x060D0C00 + 20 = 0x060D0C14.
    const uint32_t head = set.heads + 4 * uint32_t(block);
    const uint32_t offset = read_work16(head), count = read_work16(head + 2);
    if (count == 0 || count > kMostNodes) continue;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t node = set.nodes + offset + kNodeSize * i;
      const uint32_t handler = read_work32(node);
      AnimState* state = anim_state(node, handler);
      HostMatrix m;
      uint32_t radius = 0;
      if (!anim_node_placement(handler, view_matrix, node, m, radius, state)) continue;
      // Comes before the screen test, so a placed node that is off screen has its state touched
      // too.
      if (state) touch_anim_state(*state, node, handler, false);
      bool past = false;
      if (!on_screen(m, radius, past)) continue;
      const float fade = block_fade(view, block);
      // A fully faded node is counted but not drawn, and its last_drawn stays as it was.
      if (fade >= 1) {
        ++host_draw_counters().at[kLeftOut];
        continue;
      }
      if (fade > 0) ++host_draw_counters().at[kFading];
      std::vector<HostPolygon>& list = current_host_polygons();
      // Drawing appends to the current list, so the entries from `first` on are this node's and no
      // earlier polygon has its fade changed.
      const size_t first = list.size();
      draw_anim_node(handler, m, node, context, state);
      for (size_t p = first; p < list.size(); ++p) list[p].fade = fade;
      const size_t added = list.size() - first;
      if (state && added > 0) {
        state->last_drawn = stamp;
        if (anim_debug_enabled())
          std::fprintf(stderr, "anim: field %llu node %08x handler %08x host-drawn from a left-out block, frame %d/%d/%d z %.1f\n",
                       static_cast<unsigned long long>(orv::Machine::instance().field), node, handler, state->frame_a,
                       state->frame_b, state->wave, m[11] / 65536.0);
      }
      ++host_draw_counters().at[kDrawn];
      host_draw_counters().at[kHostPolygons] += added;
      if (added > 0) survey_scenery(view, block, added);
    }
  }
}

}  // namespace kelvarn::gfx
