/*
 * Decides for each animated node whether the host draws it, and at which frame. For a node the
 * game draws, substitute_anim_node runs first and leaves a tag and part_drawn set during the
 * game's draw, and clear_anim_flags then takes them back. A culled node goes to
 * host_draw_anim_node instead, which draws it only if it passes the screen test. Both take their
 * frames from the node's AnimState and add polygons through a HostDrawScope.
 */
#include "gfx/anim_hooks.h"

#include <cstdio>

#include "gfx/anim_nodes.h"
#include "gfx/anim_state.h"
#include "gfx/capture_state.h"
#include "gfx/host_draw_scope.h"
#include "gfx/host_environment.h"
#include "gfx/host_readers.h"
#include "machine/machine.h"

namespace kelvarn::gfx {
namespace {

constexpr size_t kHostPolygons = 9, kAtTheSide = 10, kPastTheLimit = 11, kSubstituted = 36,
                 kSubstitutedPolygons = 37;

HostDrawState& host() { return host_draw_state(); }
uint64_t& counter(size_t at) { return host_draw_counters().at[at]; }
int64_t frame_stamp() { return int64_t(host_draw_counters().at[0]); }
unsigned long long field() { return static_cast<unsigned long long>(orv::Machine::instance().field); }

HostMatrix guest_matrix(uint32_t address) {
  // Twelve words in rows of four; words 3, 7 and 11 are the x, y and z translation used in the
  // debug lines.
  HostMatrix m;
  for (uint32_t k = 0; k < 12; ++k) m[k] = int32_t(read_work32(address + 4 * k));
  return m;
}

// The game's matrix, with the state's bob in place of the game's for the bobbing sprite.
HostMatrix node_matrix(uint32_t matrix, uint32_t node, uint32_t handler, const AnimState* state) {
  const uint32_t angle = state ? uint32_t(state->angle) : 0;
  return read_node_matrix(matrix, node, handler, state ? &angle : nullptr);
}

}  // namespace

uint32_t current_anim_tag() { return host().anim.tag; }

void substitute_anim_node(uint32_t matrix, uint32_t node, uint32_t handler) {
  HostDrawState& h = host();
  // Cleared before the early returns, so that a node left to the game cannot inherit the flags of
  // the node before it.
  h.anim.tag = 0;
  h.part_drawn = false;
  if (!h.host_drawing || !capture_enabled() || h.side_run) return;
  AnimState* state = anim_state(node, handler);
  if (!state) return;
  // Must come before last_drawn is set: the touch reads the old value to see whether the state was
  // drawn in the previous frame.
  touch_anim_state(*state, node, handler, true);
  state->last_drawn = frame_stamp();
  HostDrawScope draw(h.polygons);
  if (h.anim_check) {
    // The tag stays set after this function returns, so the polygons the game then emits carry the
    // number of this check list.
    h.anim.tag = h.anim.next_tag++;
    draw.switch_to(h.anim.check_lists[h.anim.tag]);
    // A null state makes the drawing use the node's own frames, as the comparison needs.
    draw_anim_node(handler, guest_matrix(matrix), node, init_draw_context(running_geometry_area()), nullptr);
  }
  const double tx = int32_t(read_work32(matrix + 12)), tz = int32_t(read_work32(matrix + 44));
  // The host's frame equals the node's, so the game's polygons serve. part_drawn stays false,
  // while a tag given for the check remains.
  if (state->unchanged) {
    if (anim_debug_enabled())
      std::fprintf(stderr, "anim: field %llu node %08x handler %08x game-drawn, frame %d/%d/%d\n", field(), node,
                   handler, state->frame_a, state->frame_b, state->wave);
    return;
  }
  draw.switch_to(h.polygons);
  h.part_drawn = true;
  draw_anim_node(handler, node_matrix(matrix, node, handler, state), node,
                 init_draw_context(running_geometry_area()), state);
  ++counter(kSubstituted);
  counter(kSubstitutedPolygons) += draw.added();
  if (anim_debug_enabled())
    std::fprintf(stderr,
                 "anim: field %llu node %08x handler %08x substituted, host frame %d/%d/%d, game %d/%d/%d at x/z %.2f\n",
                 field(), node, handler, state->frame_a, state->frame_b, state->wave, int8_t(read_work8(node + 14)),
                 int8_t(read_work8(node + 16)), int16_t(read_work16(node + 48)), tx / tz);
}

void clear_anim_flags() {
  host().anim.tag = 0;
  host().part_drawn = false;
}

void host_draw_anim_node(uint32_t matrix, uint32_t node, uint32_t handler, int32_t radius) {
  HostDrawState& h = host();
  if (!h.host_drawing || !capture_enabled()) return;
  // A side run only looks a state up. It neither creates nor touches one, so it cannot change how
  // the state is stepped later.
  AnimState* state = h.side_run ? find_anim_state(node) : anim_state(node, handler);
  // Only kinds 5 and 6 are compared with the node here. The others get unchanged as false, so
  // keep_anim_states steps them on instead of reloading them from the node.
  if (state && !h.side_run) touch_anim_state(*state, node, handler, state->kind == 5 || state->kind == 6);
  const HostMatrix m = node_matrix(matrix, node, handler, state);
  bool past = false;
  if (!on_screen(m, uint32_t(radius), past)) return;
  HostDrawScope draw(h.polygons);
  draw_anim_node(handler, m, node, init_draw_context(running_geometry_area()), state);
  // last_drawn moves only when polygons were really added, as a later touch takes it for proof
  // that the host's frame was on show.
  if (state && !h.side_run && draw.added() > 0) {
    state->last_drawn = frame_stamp();
    if (anim_debug_enabled())
      std::fprintf(stderr,
                   "anim: field %llu node %08x handler %08x host-drawn %s, frame %d/%d/%d locked %d at x/z %.2f y/z "
                   "%.2f z %.1f\n",
                   field(), node, handler, past ? "past the depth limit" : "at the side", state->frame_a,
                   state->frame_b, state->wave, state->unchanged, double(m[3]) / m[11], double(m[7]) / m[11],
                   m[11] / 65536.0);
  }
  // Counts nodes that passed the screen test, even when they added no polygon.
  ++counter(past ? kPastTheLimit : kAtTheSide);
  counter(kHostPolygons) += draw.added();
}

}  // namespace kelvarn::gfx
