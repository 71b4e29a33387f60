// How the KEX1 cuts its drawing commands into lines: a quadrilateral is drawn as lines from its left
// edge A-D to its right edge B-C, one for every step of its longest edge; every line is then cut into
// chunks of 8 pixels.
#include <algorithm>
#include <cstdlib>

#include "gfx/kex1_lists.h"

namespace kelvarn::gfx {

namespace {

// One edge of a quadrilateral: its major length and whether it runs backwards along its major axis.
struct Edge {
  int32_t major = 0;
  bool reversed = false;
};

Edge edge_of(Kex1Point from, Kex1Point to) {
  const int32_t dx = to.x - from.x, dy = to.y - from.y;
  if (std::abs(dy) <= std::abs(dx)) return {std::abs(dx), dx < 0};
  return {std::abs(dy), dy < 0};
}

// The step along an edge of the line i of n, and the point there.
Kex1Point edge_step(Kex1Point from, Kex1Point to, const Edge& e, int64_t i, int64_t n, int32_t& step) {
  step = n == 0 ? 0 : int32_t((2 * i * e.major + n - (e.reversed ? 0 : 1)) / (2 * n));
  return e.reversed ? kex1_edge_point(to, from, e.major - step) : kex1_edge_point(from, to, step);
}

// The texture row of line i of n of a sprite `height` lines high (unsigned, wrapping like the KEX1's).
uint32_t texture_row(uint32_t i, uint32_t n, uint32_t height, bool vertical_flip) {
  const uint32_t w = vertical_flip ? n - i : i;
  if (n + 1 < height) return (2 * w + 1) * height / (2 * n + 2);
  if (n == 0) return 0;
  return ((2 * height - 2) * w + n - 1) / (2 * n);
}

// The same at an output resolution: the row whose centre the line's centre falls in, so that a sprite drawn
// over more lines than it has repeats each row evenly.
uint32_t scaled_texture_row(uint32_t i, uint32_t n, uint32_t height, bool vertical_flip) {
  if (height == 0) return 0;
  const uint64_t w = vertical_flip ? n - i : i;
  return uint32_t(std::min<uint64_t>(height - 1, height * (2 * w + 1) / (2 * uint64_t(n) + 2)));
}

// Rows first to last; empty when first > last.
struct RowRun {
  int32_t first = 1, last = 0;
};

// The rows of 0 to n where `holds` is true, for a test that holds over a first or a last run of the
// rows: the edge points move one way along each axis as the rows go on.
template <class Test>
RowRun rows_where(int32_t n, const Test& holds) {
  const bool at_first = holds(0), at_last = holds(n);
  if (at_first == at_last) return at_first ? RowRun{0, n} : RowRun{};
  int32_t below = 0, above = n;  // holds(below) == at_first, holds(above) == at_last
  while (above - below > 1) {
    const int32_t mid = below + (above - below) / 2;
    (holds(mid) == at_first ? below : above) = mid;
  }
  return at_first ? RowRun{0, below} : RowRun{above, n};
}

RowRun both(RowRun a, RowRun b) { return {std::max(a.first, b.first), std::min(a.last, b.last)}; }

// Quads of fewer rows are stepped whole: finding their hidden runs would cost more than it saves.
constexpr int32_t kHiddenRunSearch = 64;

}  // namespace

Kex1Point kex1_edge_point(Kex1Point s, Kex1Point e, int32_t step) {
  const int64_t dx = int64_t(e.x) - s.x, dy = int64_t(e.y) - s.y;
  const int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const int64_t ax = std::abs(dx), ay = std::abs(dy), c = step;
  if (ax >= ay) {
    const int64_t minor = ax == 0 ? 0 : (2 * c * ay + ax - 1) / (2 * ax);
    return {int32_t(s.x + sx * c), int32_t(s.y + sy * minor)};
  }
  const int64_t minor = (2 * c * ax + ay - 1) / (2 * ay);
  return {int32_t(s.x + sx * minor), int32_t(s.y + sy * c)};
}

uint32_t kex1_gouraud(uint32_t a, uint32_t b, int32_t step, int32_t length) {
  const int64_t m = std::max(length, 0), g = m + 1, c = step;
  uint32_t out = 0;
  for (uint32_t shift = 0; shift < 15; shift += 5) {
    int64_t f = (a >> shift) & 31;
    const int64_t e = (b >> shift) & 31;
    if (e < f) {
      const int64_t h = 2 * (g - c);
      if (g < f - e + 1)
        f = e + (h - 1) * (f - e + 1) / (2 * g);
      else if (length > 0)
        f = e + ((h - 2) * (f - e) + g - 2) / (2 * m);
      else
        f = e;
    } else if (g < e - f + 1) {
      f += (2 * c + 1) * (e - f + 1) / (2 * g);
    } else if (length > 0) {
      f += ((e - f) * 2 * c + g - 2) / (2 * m);
    }
    out |= uint32_t(f & 31) << shift;
  }
  return out;
}

void emit_kex1_line(Kex1Lists& lists, const Prim& prim, Kex1Point a, Kex1Point b, uint32_t row, uint32_t g0,
                    uint32_t g1, int32_t x_limit, int32_t y_limit, uint64_t budget) {
  const int32_t* clip = prim.sys_clip;
  if (std::max(a.x, b.x) < std::max(clip[0], 0) || std::min(x_limit, clip[2]) < std::min(a.x, b.x) ||
      std::max(a.y, b.y) < std::max(clip[1], 0) || std::min(y_limit, clip[3]) < std::min(a.y, b.y))
    return;
  const uint32_t n = uint32_t(std::max(std::abs(a.x - b.x), std::abs(a.y - b.y))) + 1;
  if (budget < lists.chunks.size() + n / 8 + 1) return;
  const auto index = uint32_t(lists.lines.size());
  lists.lines.push_back({a.x, a.y, b.x, b.y, uint32_t(lists.primitives.size() - 1), row, g0, g1});
  // The line's chunks are added in one step, not one append each.
  const std::size_t added = lists.chunks.size();
  lists.chunks.resize(added + (uint64_t(n) + 7) / 8);
  Chunk* chunk = lists.chunks.data() + added;
  for (uint32_t first = 0; first < n; first += 8) *chunk++ = {index, first};
}

void kex1_native_lines(Kex1Lists& lists, const Prim& prim, uint32_t command, const Kex1Point (&v)[4],
                       const uint16_t* gouraud, int32_t x_limit, int32_t y_limit, uint64_t budget) {
  if (prim.kind == 2) {
    kex1_outline_lines(lists, prim, command, v, x_limit, y_limit, budget);
    return;
  }
  kex1_quad_lines(lists, prim, v, gouraud, Kex1Rows::kNative, x_limit, y_limit, budget);
}

void kex1_outline_lines(Kex1Lists& lists, const Prim& prim, uint32_t command, const Kex1Point (&v)[4],
                        int32_t x_limit, int32_t y_limit, uint64_t budget) {
  const int32_t count = command == Kex1Code::kPolyline ? 4 : 1;
  for (int32_t j = 0; j < count; ++j) emit_kex1_line(lists, prim, v[j], v[(j + 1) % 4], 0, 0, 0, x_limit, y_limit, budget);
}

void kex1_quad_lines(Kex1Lists& lists, const Prim& prim, const Kex1Point (&v)[4], const uint16_t* gouraud,
                     Kex1Rows rows, int32_t x_limit, int32_t y_limit, uint64_t budget) {
  // Wholly outside the clip on one axis, no line of it can be drawn: skip its steps.
  const int32_t* clip = prim.sys_clip;
  const auto all = [&v](auto outside) { return std::all_of(v, v + 4, outside); };
  if (all([&](Kex1Point p) { return p.x < std::max(clip[0], 0); }) ||
      all([&](Kex1Point p) { return p.x > std::min(x_limit, clip[2]); }) ||
      all([&](Kex1Point p) { return p.y < std::max(clip[1], 0); }) ||
      all([&](Kex1Point p) { return p.y > std::min(y_limit, clip[3]); }))
    return;
  const int32_t n = std::max({std::abs(v[3].x - v[0].x), std::abs(v[3].y - v[0].y), std::abs(v[2].x - v[1].x),
                              std::abs(v[2].y - v[1].y)});
  const Edge left = edge_of(v[0], v[3]), right = edge_of(v[1], v[2]);
  // The runs of rows whose line lies wholly on the outer side of one clip edge, which emit_kex1_line
  // would drop: a table of tall quads would otherwise step thousands of hidden rows a command.
  RowRun hidden[4];
  if (n >= kHiddenRunSearch) {
    int32_t unused = 0;
    const auto on_left = [&](int32_t i) { return edge_step(v[0], v[3], left, i, n, unused); };
    const auto on_right = [&](int32_t i) { return edge_step(v[1], v[2], right, i, n, unused); };
    // A side where no corner lies outside has no such run: the edge points lie between the corners.
    const auto run = [&](auto outside) {
      if (std::none_of(v, v + 4, outside)) return RowRun{};
      return both(rows_where(n, [&](int32_t i) { return outside(on_left(i)); }),
                  rows_where(n, [&](int32_t i) { return outside(on_right(i)); }));
    };
    hidden[0] = run([&](Kex1Point p) { return p.x < std::max(clip[0], 0); });
    hidden[1] = run([&](Kex1Point p) { return p.x > std::min(x_limit, clip[2]); });
    hidden[2] = run([&](Kex1Point p) { return p.y < std::max(clip[1], 0); });
    hidden[3] = run([&](Kex1Point p) { return p.y > std::min(y_limit, clip[3]); });
  }
  for (int32_t i = 0; i <= n; ++i) {
    for (bool moved = true; moved;) {
      moved = false;
      for (const RowRun& h : hidden)
        if (h.first <= i && i <= h.last) {
          i = h.last + 1;
          moved = true;
        }
    }
    // A full chunk list takes no more lines.
    if (i > n || lists.chunks.size() >= budget) break;
    const auto row_of = rows == Kex1Rows::kNative ? texture_row : scaled_texture_row;
    const uint32_t row = prim.kind == 0 ? row_of(uint32_t(i), uint32_t(n), prim.tex_h, (prim.flip & 2) != 0) : 0;
    int32_t sl = 0, sr = 0;
    const Kex1Point a = edge_step(v[0], v[3], left, i, n, sl);
    const Kex1Point b = edge_step(v[1], v[2], right, i, n, sr);
    uint32_t g0 = 0, g1 = 0;
    if (gouraud != nullptr) {
      g0 = kex1_gouraud(gouraud[0], gouraud[3], sl, left.major);
      g1 = kex1_gouraud(gouraud[1], gouraud[2], sr, right.major);
    }
    emit_kex1_line(lists, prim, a, b, row, g0, g1, x_limit, y_limit, budget);
  }
}

}  // namespace kelvarn::gfx
