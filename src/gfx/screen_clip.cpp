#include "gfx/screen_clip.h"

#include <algorithm>
#include <cstdlib>
#include <span>

#include "gfx/clip_cut.h"
#include "gfx/game_patterns.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::gfx {
namespace {

// Case tables of the game's clipper: a word per case, the offset of the code that handles it.
constexpr uint32_t kHorizontalCases = 0x0601A0D4;  // by the y outcode bits of an edge's two ends
constexpr uint32_t kVerticalCases = 0x0601A238;    // by the x outcode bits
constexpr uint32_t kSplitCases = 0x0601A35C;       // by the number of points left
constexpr uint32_t kMostClipPoints = 8;            // the last row of the split table

// The corner orders of a choice of first corner, and what each does to the texture flip bits
// (bits 4 and 5 of the control word's low byte).
constexpr std::array<std::array<uint8_t, 4>, 4> kRotations = {{{0, 1, 2, 3}, {1, 0, 3, 2}, {2, 3, 0, 1}, {3, 2, 1, 0}}};
constexpr std::array<uint8_t, 4> kRotationFlip = {0x00, 0x10, 0x30, 0x20};

int32_t case_word(uint32_t table, uint32_t index) {
  return orv::sext16(orv::Machine::instance().read16(table + 2 * index));
}

int32_t distance(uint32_t point) { return std::abs(point_x(point)) + std::abs(point_y(point)); }

// The game's choice among A, B and C by distance: B when not farther than A, C when not farther
// than the nearer of those; `nearest` gets the smallest of the three distances.
uint32_t choose_of_three(int32_t da, int32_t db, int32_t dc, int32_t& nearest) {
  uint32_t choice = db <= da ? 1 : 0;
  nearest = std::min(da, db);
  if (dc <= nearest) choice = 2;
  nearest = std::min(nearest, dc);
  return choice;
}

// The clip's choice by distance: D as well when it is not farther than the nearest of the three.
uint32_t choose_by_distance(int32_t da, int32_t db, int32_t dc, int32_t dd) {
  int32_t nearest;
  const uint32_t choice = choose_of_three(da, db, dc, nearest);
  return dd <= nearest ? 3 : choice;
}

void write_corners(ClipWork& w, const std::array<uint32_t, 4>& corners) {
  for (size_t i = 0; i < 4; ++i) orv::store_be32(&w.out[w.pos + 12 + 4 * i], corners[i]);
}

void write_rotated(ClipWork& w, const std::array<uint32_t, 4>& corners, uint32_t choice) {
  std::array<uint32_t, 4> rotated;
  for (size_t i = 0; i < 4; ++i) rotated[i] = corners[kRotations[choice][i]];
  write_corners(w, rotated);
  w.out[w.pos + 1] ^= kRotationFlip[choice];
}

// The points of `order` taken through a corner pattern.
std::array<uint32_t, 4> corners_of(const ClipWork& w, const CornerPattern& pattern) {
  std::array<uint32_t, 4> corners;
  for (size_t i = 0; i < 4; ++i) corners[i] = w.points[w.order[pattern[i]]];
  return corners;
}

// A polygon wholly inside: one command, pre-clipping off and user clipping off (draw-mode byte 4).
uint32_t emit_inside(ClipWork& w, const CornerPattern& pattern) {
  uint8_t& mode = w.out[w.pos + 4];
  mode = uint8_t((mode & ~0x06) | 0x08);
  write_corners(w, corners_of(w, pattern));
  return 4;
}

// A polygon inside the second window: one command whose first corner is the first on the window.
uint32_t emit_in_second_window(ClipWork& w, uint32_t n) {
  const CornerPattern pattern = n == 3 ? second_window_pattern(w.pattern_byte) : kPlainPattern;
  const std::array<uint32_t, 4> corners = corners_of(w, pattern);
  uint32_t choice = 4;
  for (uint32_t i = 0; i < 4 && choice == 4; ++i) {
    if (!(w.codes[w.order[pattern[i]]] & kClipOffWindow)) choice = i;
  }
  if (choice == 4) {
    // The game takes A's x with its sign, and D unless D is strictly the nearest.
    const int32_t da = std::abs(point_y(corners[0])) + point_x(corners[0]);
    int32_t nearest;
    choice = choose_of_three(da, distance(corners[1]), distance(corners[2]), nearest);
    if (nearest <= distance(corners[3])) choice = 3;
  }
  write_rotated(w, corners, choice);
  return 4;
}

// Starts the clip from a corner on the window: the first of A to D whose clip code lacks the
// off-window bit, else the nearest by the game's rule.
void rotate_to_first_corner(ClipWork& w, uint32_t n, std::array<uint8_t, 4>& corner_outcodes) {
  uint32_t choice = 0;
  if (w.codes[w.order[0]] & kClipOffWindow) {
    if (!(w.codes[w.order[1]] & kClipOffWindow)) {
      choice = 1;
    } else if (!(w.codes[w.order[2]] & kClipOffWindow)) {
      choice = 2;
    } else if (n == 4 && !(w.codes[w.order[3]] & kClipOffWindow)) {
      choice = 3;
    } else {
      choice = choose_by_distance(distance(w.points[w.order[0]]), distance(w.points[w.order[1]]),
                                  distance(w.points[w.order[2]]), distance(w.points[w.order[3]]));
    }
  }
  if (choice == 0) return;
  const std::array<uint8_t, 4> order = w.order, old_outcodes = corner_outcodes;
  for (size_t i = 0; i < 4; ++i) {
    w.order[i] = order[kRotations[choice][i]];
    corner_outcodes[i] = old_outcodes[kRotations[choice][i]];
  }
  w.out[w.pos + 1] ^= kRotationFlip[choice];
}

// The handler offsets of one pass's case table, for an edge from the current point to the next.
struct PassCases {
  int32_t keep;            // the current point lies on the window's side of both edges
  int32_t keep_cut_low;    // keep it, then cut at the -e edge
  int32_t keep_cut_high;   // keep it, then cut at the +e edge
  int32_t cut_low;
  int32_t cut_high;
  int32_t cut_low_high;    // cut at -e, then at +e
  int32_t cut_high_low;
};
constexpr PassCases kHorizontalPass = {62, 82, 110, 138, 178, 156, 196};
constexpr PassCases kVerticalPass = {50, 70, 98, 126, 166, 144, 184};

// One pass over the closed list `in` against two parallel edges at -e and +e: the outcode bits at
// `shift` pick the case, `cut` finds the crossing with one edge and `code` gives a cut point's
// outcode.
template <typename Cut, typename Code>
void clip_pass(const EdgeList& in, uint32_t table, const PassCases& cases, uint32_t shift, int32_t e,
               EdgeList& out, Cut cut, Code code) {
  for (uint32_t i = 0; i + 1 < in.size; ++i) {
    const ClipPoint& cur = in.entries[i];
    const ClipPoint& next = in.entries[i + 1];
    const auto cut_at = [&](int32_t edge) {
      const uint32_t p = cut(cur.point, next.point, edge);
      out.push({p, code(p)});
    };
    const int32_t handler = case_word(table, ((cur.outcode >> shift) & 3) * 4 + ((next.outcode >> shift) & 3));
    if (handler == cases.keep || handler == cases.keep_cut_low || handler == cases.keep_cut_high) out.push(cur);
    if (handler == cases.keep_cut_low || handler == cases.cut_low || handler == cases.cut_low_high) cut_at(-e);
    if (handler == cases.keep_cut_high || handler == cases.cut_high || handler == cases.cut_low_high ||
        handler == cases.cut_high_low) {
      cut_at(e);
    }
    if (handler == cases.cut_high_low) cut_at(-e);
  }
}

// Writes the final points as commands, a row of point indices per command.
uint32_t emit_split(ClipWork& w, std::span<const std::array<uint8_t, 4>> rows, int32_t wx, int32_t wy) {
  for (size_t r = 0; r < rows.size(); ++r) {
    std::array<uint32_t, 4> corners;
    for (size_t i = 0; i < 4; ++i) corners[i] = w.final_points.entries[rows[r][i]].point;
    write_corners(w, corners);
    uint32_t choice = 4;
    for (uint32_t i = 0; i < 4 && choice == 4; ++i) {
      if (outcode(corners[i], wx, wy) == 0) choice = i;
    }
    if (choice == 4) {
      choice = choose_by_distance(distance(corners[0]), distance(corners[1]), distance(corners[2]), distance(corners[3]));
    }
    if (choice != 0) write_rotated(w, corners, choice);
    if (r + 1 == rows.size()) break;
    // Copy forward: the next command starts as this one; this one links on to it.
    const uint32_t next = w.pos + kCommandBytes;
    std::copy_n(&w.out[w.pos], 12, &w.out[next]);
    if (!w.exact) std::copy_n(&w.out[w.pos + 28], 4, &w.out[next + 28]);
    w.out[w.pos] &= 0x8F;
    w.pos = next;
  }
  return uint32_t(rows.size()) * 4;
}

// Only the second window's clip starts from a corner on the window; the screen's clip keeps the
// corners in their order, as the game's screen clip driver does.
uint32_t full_clip(ClipWork& w, uint32_t n, int32_t wx, int32_t wy, bool from_corner_on_window) {
  std::array<uint8_t, 4> corner_outcodes{};
  for (uint32_t i = 0; i < n; ++i) corner_outcodes[i] = outcode(w.points[w.order[i]], wx, wy);
  if (n == 3) {
    corner_outcodes[3] = corner_outcodes[2];
    w.order[3] = w.order[2];
  }
  if (from_corner_on_window) rotate_to_first_corner(w, n, corner_outcodes);
  w.outcodes = uint32_t(corner_outcodes[0]) << 24 | uint32_t(corner_outcodes[1]) << 16 |
               uint32_t(corner_outcodes[2]) << 8 | corner_outcodes[3];

  w.input = {};
  for (size_t i = 0; i < 4; ++i) w.input.push({w.points[w.order[i]], corner_outcodes[i]});
  w.input.push(w.input.entries[0]);

  w.first_pass = {};
  clip_pass(w.input, kHorizontalCases, kHorizontalPass, 0, wy, w.first_pass, cut_at_y,
            [wx](uint32_t p) { return outcode_x(p, wx); });
  if (w.first_pass.size == 0) return 0;
  w.first_pass.push(w.first_pass.entries[0]);

  w.final_points = {};
  clip_pass(w.first_pass, kVerticalCases, kVerticalPass, 2, wx, w.final_points, cut_at_x, [](uint32_t) { return uint8_t(0); });
  const uint32_t k = w.final_points.size;
  // deviation: a self-intersecting quad, or points far enough out that the 16-bit differences
  // wrap, can leave more points than the game's split table has rows for; it draws nothing.
  if (k == 0 || k > kMostClipPoints) return 0;

  // The rows for 5 and 6 points depend on whether B (after the rotation) lay off the window.
  const bool b_out = (w.outcodes >> 16 & 0xFF) != 0;
  using Rows = std::array<uint8_t, 4>;
  switch (case_word(kSplitCases, k)) {
    case 30: { static constexpr Rows r[] = {{0, 1, 2, 2}}; return emit_split(w, r, wx, wy); }
    case 54: { static constexpr Rows r[] = {{0, 1, 2, 3}}; return emit_split(w, r, wx, wy); }
    case 78: {
      static constexpr Rows out[] = {{0, 1, 3, 4}, {1, 2, 3, 3}}, in[] = {{0, 1, 2, 4}, {2, 3, 4, 4}};
      return b_out ? emit_split(w, out, wx, wy) : emit_split(w, in, wx, wy);
    }
    case 230: {
      static constexpr Rows out[] = {{0, 1, 4, 5}, {1, 2, 3, 4}}, in[] = {{0, 1, 2, 5}, {5, 2, 3, 4}};
      return b_out ? emit_split(w, out, wx, wy) : emit_split(w, in, wx, wy);
    }
    case 386: { static constexpr Rows r[] = {{0, 1, 4, 5}, {1, 2, 3, 4}, {0, 5, 6, 6}}; return emit_split(w, r, wx, wy); }
    case 502: { static constexpr Rows r[] = {{0, 1, 4, 5}, {1, 2, 3, 4}, {0, 5, 6, 7}}; return emit_split(w, r, wx, wy); }
    default: return 0;
  }
}

}  // namespace

uint32_t clip_polygon(ClipWork& w, uint32_t n, uint32_t attribute) {
  int32_t min_x = point_x(w.points[0]), max_x = min_x, min_y = point_y(w.points[0]), max_y = min_y;
  for (uint32_t i = 1; i < n; ++i) {
    min_x = std::min(min_x, point_x(w.points[i]));
    max_x = std::max(max_x, point_x(w.points[i]));
    min_y = std::min(min_y, point_y(w.points[i]));
    max_y = std::max(max_y, point_y(w.points[i]));
  }
  const bool inside = min_x >= -w.win_x && max_x <= w.win_x && min_y >= -w.win_y && max_y <= w.win_y;
  const bool outside = min_x > w.win_x || max_x < -w.win_x || min_y > w.win_y || max_y < -w.win_y;
  const bool second_window = attribute & 0x40;

  if (outside) {
    w.units = 0;
  } else if (inside) {
    const bool pattern = !second_window || n == 3;
    w.units = emit_inside(w, pattern ? capture_pattern(w.pattern_byte) : kPlainPattern);
  } else if (!second_window) {
    w.units = full_clip(w, n, w.win_x, w.win_y, false);
  } else if (max_x < w.win2_x && min_x > -w.win2_x && max_y < w.win2_y && min_y > -w.win2_y) {
    w.units = emit_in_second_window(w, n);
  } else {
    w.units = full_clip(w, n, w.win2_x, w.win2_y, true);
  }
  return w.units;
}

}  // namespace kelvarn::gfx
