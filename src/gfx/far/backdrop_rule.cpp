#include "gfx/far/backdrop_rule.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "game/half_step.h"
#include "gfx/capture_state.h"
#include "gfx/far/block_pieces.h"
#include "gfx/far/coverage_grid.h"
#include "gfx/far/sky_test.h"
#include "gfx/host_counters.h"
#include "gfx/host_draw_state.h"
#include "gfx/host_environment.h"
#include "machine/machine.h"

namespace kelvarn::gfx {
namespace {

constexpr int8_t kUndecided = -1;
constexpr double kOutShare = 0.5;  // a new piece is out when more of its columns than this show the sky
constexpr float kStep = 1.0f / 16, kHalfStep = 1.0f / 32;

using BlockFlags = std::array<bool, kCourseBlocks>;

// The one grid, used by each view in turn.
CoverageGrid& coverage_grid() {
  static CoverageGrid grid;
  return grid;
}

QuadCorners host_corners(const HostPolygon& p) {
  QuadCorners c{};
  for (size_t k = 0; k < 4; ++k)
    for (size_t axis = 0; axis < 3; ++axis) c[k][axis] = p.vertices[k][axis];
  return c;
}

// A captured polygon's corners A to D by its point pattern, from 16.16 to units.
QuadCorners game_corners(const CapturePolygon& p) {
  QuadCorners c{};
  for (size_t k = 0; k < 4; ++k) {
    const CaptureVertex& v = p.vertices[p.pattern[k]];
    c[k] = {v.x / 65536.0, v.y / 65536.0, v.z / 65536.0};
  }
  return c;
}

// The screen as this view drew it: each drawn block's polygons under its own number when it is a
// candidate, everything else the view shows (other blocks, the game's own polygons) as covered.
void cover_screen(CoverageGrid& grid, const HostView& view, const CourseViewBlocks& blocks, const BlockFlags& cand,
                  const std::vector<HostPolygon>& list) {
  grid.clear(view, host_draw_state().aspect);
  for (size_t b = 0; b < kCourseBlocks; ++b) {
    if (!blocks.ranges[b]) continue;
    const int16_t id = cand[b] ? int16_t(b) : kOtherOwner;
    for (size_t i = blocks.ranges[b]->begin; i < blocks.ranges[b]->end; ++i)
      raster_quad(grid, view, host_corners(list[i]), id);
  }
  for (const CapturePolygon& p : capture_state().frame.polygons)
    if (p.has_vertices && !p.part_model && !p.point_drawn && p.view == view.slave)
      raster_quad(grid, view, game_corners(p), kOtherOwner);
}

// Per piece root, over its blocks that carry a decision from the last frame.
struct CarriedPieces {
  std::array<int32_t, kCourseBlocks> count{}, count_out{};
  std::array<int32_t, kCourseBlocks> min_out, min_drawn;
  CarriedPieces() {
    min_out.fill(INT32_MAX);
    min_drawn.fill(INT32_MAX);
  }
};

struct Frame {
  int view = 0;
  uint64_t field = 0;  // the Machine's, for the log
  bool log = false;
  BlockFlags prev{}, cand{};
  std::array<int8_t, kCourseBlocks> out{};  // 1 out, 0 drawn, kUndecided
  std::array<int32_t, kCourseBlocks> val{};  // the piece serial decided with
  std::array<uint8_t, kCourseBlocks> roots{};
};

// Steps of the rule in the frames with a candidate: the screen, the pieces and the decisions.
void decide(Frame& f, BackdropState& s, const CourseViewBlocks& blocks, const std::vector<HostPolygon>& list) {
  CoverageGrid& grid = coverage_grid();
  cover_screen(grid, host_draw_state().views[size_t(f.view)], blocks, f.cand, list);
  BlockPieces pieces;
  pieces.join_touching(grid);
  for (size_t b = 0; b < kCourseBlocks; ++b)
    if (f.cand[b] && f.cand[(b + 1) % kCourseBlocks]) pieces.join(int(b), int((b + 1) % kCourseBlocks));
  for (size_t b = 0; b < kCourseBlocks; ++b) f.roots[b] = uint8_t(pieces.root(int(b)));
  const PieceColumns columns = sky_test(grid, f.roots, f.view);

  CarriedPieces carried;
  for (size_t b = 0; b < kCourseBlocks; ++b) {
    if (!f.cand[b] || !f.prev[b]) continue;
    const size_t r = f.roots[b];
    ++carried.count[r];
    int32_t& least = s.out[b] ? carried.min_out[r] : carried.min_drawn[r];
    if (s.out[b]) ++carried.count_out[r];
    least = std::min(least, s.serial[b]);
  }

  std::array<int32_t, kCourseBlocks> new_serial{};  // by root: the serial given this frame, 0 when none
  for (size_t b = 0; b < kCourseBlocks; ++b) {
    if (!f.cand[b]) continue;
    const size_t r = f.roots[b];
    if (f.prev[b]) {
      f.out[b] = int8_t(s.out[b]);
      f.val[b] = s.serial[b];
    } else if (carried.count[r] > 0) {
      // Joining a piece with carried decisions: out only when all of them are.
      const bool out = carried.count_out[r] == carried.count[r];
      f.out[b] = int8_t(out);
      f.val[b] = out ? carried.min_out[r] : carried.min_drawn[r];
      if (f.log && carried.count_out[r] > 0 && !out)
        std::fprintf(stderr, "backdrop rule: field %llu view %d slot %d joins a mixed piece (drawn)\n",
                     static_cast<unsigned long long>(f.field), f.view, int(b));
    } else if (columns.columns[r] > 0) {
      const double share = double(columns.sky[r]) / columns.columns[r];
      const bool out = share > kOutShare;
      f.out[b] = int8_t(out);
      if (new_serial[r] == 0) {
        s.serial_counter = int32_t(uint32_t(s.serial_counter) + 1);
        new_serial[r] = s.serial_counter;
        if (f.log)
          std::fprintf(stderr, "backdrop rule: field %llu view %d piece %d decided %s (over the sky %.2f, %d columns)\n",
                       static_cast<unsigned long long>(f.field), f.view, new_serial[r], out ? "out" : "drawn", share,
                       columns.columns[r]);
      }
      f.val[b] = new_serial[r];
    }
  }
}

// The game takes a piece back: a block of an out piece in the game's visible list brings the whole
// piece in.
void take_back(Frame& f, const BackdropState& s) {
  for (size_t t = 0; t < kCourseBlocks; ++t) {
    if (!s.visible[t] || !f.prev[t] || !s.out[t]) continue;
    for (size_t b = 0; b < kCourseBlocks; ++b)
      if (f.out[b] == 1 && f.val[b] == s.serial[t]) f.out[b] = 0;
  }
}

void store(const Frame& f, BackdropState& s, const CourseViewBlocks& blocks, uint64_t stamp) {
  const float step = game::half_stepping() ? kHalfStep : kStep;
  for (size_t b = 0; b < kCourseBlocks; ++b) {
    s.decided[b] = 0;
    if (!blocks.ranges[b]) {
      if (s.visible[b]) s.stamp[b] = stamp + 1;
      continue;
    }
    const bool out = f.out[b] == 1;
    const float target = out ? 1.0f : 0.0f;
    float& fade = s.fade[b];
    if (!f.prev[b]) fade = target;
    else if (fade - step > target) fade -= step;
    else if (target > fade + step) fade += step;
    else fade = target;
    if (f.log && f.prev[b] && out != bool(s.out[b]))
      std::fprintf(stderr, "backdrop rule: field %llu view %d slot %d piece %d %s (%s)\n",
                   static_cast<unsigned long long>(f.field), f.view, int(b), int(f.roots[b]),
                   out ? "fades out" : "fades in", out ? "IN VIEW" : "list");
    s.out[b] = out;
    s.decided[b] = f.out[b] != kUndecided;
    s.serial[b] = f.val[b];
    s.stamp[b] = stamp + 1;
  }
}

}  // namespace

void backdrop_rule(int view, const CourseViewBlocks& blocks, const std::vector<HostPolygon>& list) {
  Frame f;
  f.view = view & 1;
  f.field = orv::Machine::instance().field;
  f.log = fade_log();
  f.out.fill(kUndecided);
  for (size_t b = 0; b < kCourseBlocks; ++b) f.roots[b] = uint8_t(b);
  BackdropState& s = backdrop_state(f.view);
  const uint64_t stamp = host_draw_counters().at[0];
  bool any = false;
  for (size_t b = 0; b < kCourseBlocks; ++b) {
    // Decided in the previous frame, and the camera did not jump.
    f.prev[b] = !s.jumped && s.stamp[b] == stamp && s.decided[b];
    f.cand[b] = blocks.far[b] || (blocks.ranges[b] && f.prev[b]);
    any = any || f.cand[b];
  }
  if (any) decide(f, s, blocks, list);
  take_back(f, s);
  store(f, s, blocks, stamp);
}

}  // namespace kelvarn::gfx
