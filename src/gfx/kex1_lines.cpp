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

// The line of one row of a quadrilateral: from its point on the left edge to its point on the right.
struct RowEnds {
  Kex1Point left, right;
};

// Each coordinate of an edge point lies within 2 of a straight run along the rows (the step along the
// edge and the minor axis are each rounded), so a row's line vector lies within 4 of a straight run
// between two rows' vectors, which lie within 4 of it themselves: within 8 of theirs in all.
constexpr int64_t kLineVectorSlack = 8;

// Runs of fewer rows are stepped one by one.
constexpr int32_t kSteppedRows = 16;

// The box two points span.
struct Box {
  int32_t x0, y0, x1, y1;
};

Box box_of(Kex1Point p, Kex1Point q) {
  return {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
}

// The least length along one axis of the lines from a point in the span l0 to l1 to one in r0 to r1
// whose vectors run from d0 to d1 along the rows.
int64_t least_length(int32_t l0, int32_t l1, int32_t r0, int32_t r1, int64_t d0, int64_t d1) {
  const int64_t apart = std::max(int64_t(r0) - l1, int64_t(l0) - r1);
  const int64_t across = std::max(std::min(d0, d1), -std::max(d0, d1)) - kLineVectorSlack;
  return std::max<int64_t>(0, std::max(apart, across));
}

// A quadrilateral's rows and where their lines go.
struct QuadRows {
  Kex1Lists& lists;
  const Prim& prim;
  const Kex1Point (&v)[4];
  const uint16_t* gouraud;
  uint32_t (*row_of)(uint32_t i, uint32_t n, uint32_t height, bool vertical_flip);
  int32_t n;
  Edge left, right;
  int32_t clip[4];  // the system clip within the frame buffer: x0, y0, x1, y1
  int32_t x_limit, y_limit;
  uint64_t budget;

  RowEnds ends(int32_t i) const {
    int32_t unused = 0;
    return {edge_step(v[0], v[3], left, i, n, unused), edge_step(v[1], v[2], right, i, n, unused)};
  }

  // Whether no line of the rows between these two can be drawn: they all lie on the outer side of one
  // clip edge, or the shortest of them needs more chunks than the budget has left. The edge points move
  // one way along each axis as the rows go on, so the ends of every row between lie in the boxes of theirs.
  bool none_drawn(const RowEnds& first, const RowEnds& last) const {
    const Box l = box_of(first.left, last.left), r = box_of(first.right, last.right);
    if (std::max(l.x1, r.x1) < clip[0] || std::max(l.y1, r.y1) < clip[1] || std::min(l.x0, r.x0) > clip[2] ||
        std::min(l.y0, r.y0) > clip[3] || lists.chunks.size() >= budget)
      return true;
    const int64_t shortest =
        1 + std::max(least_length(l.x0, l.x1, r.x0, r.x1, int64_t(first.right.x) - first.left.x,
                                  int64_t(last.right.x) - last.left.x),
                     least_length(l.y0, l.y1, r.y0, r.y1, int64_t(first.right.y) - first.left.y,
                                  int64_t(last.right.y) - last.left.y));
    return budget < lists.chunks.size() + uint64_t(shortest) / 8 + 1;
  }

  void draw_row(int32_t i) const {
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

  // The lines of rows `from` to `to`, whose ends are `first` and `last`, in order; a run of rows none of
  // whose lines can be drawn is passed over in one step, so that a table of huge quads costs its drawn
  // lines and not its thousands of rows beyond the clip or the budget.
  void draw(int32_t from, int32_t to, const RowEnds& first, const RowEnds& last) const {
    if (none_drawn(first, last)) return;
    if (to - from < kSteppedRows) {
      for (int32_t i = from; i <= to && lists.chunks.size() < budget; ++i) draw_row(i);
      return;
    }
    const int32_t mid = from + (to - from) / 2;
    const RowEnds middle = ends(mid);  // bounds the rows after it as well as those up to it
    draw(from, mid, first, middle);
    draw(mid + 1, to, middle, last);
  }
};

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
  append_kex1_chunks(lists.chunks, index, n);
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
  const int32_t n = std::max({std::abs(v[3].x - v[0].x), std::abs(v[3].y - v[0].y), std::abs(v[2].x - v[1].x),
                              std::abs(v[2].y - v[1].y)});
  const int32_t* clip = prim.sys_clip;
  const QuadRows quad{lists,
                      prim,
                      v,
                      gouraud,
                      rows == Kex1Rows::kNative ? texture_row : scaled_texture_row,
                      n,
                      edge_of(v[0], v[3]),
                      edge_of(v[1], v[2]),
                      {std::max(clip[0], 0), std::max(clip[1], 0), std::min(x_limit, clip[2]),
                       std::min(y_limit, clip[3])},
                      x_limit,
                      y_limit,
                      budget};
  // The first row runs from A to B and the last from D to C.
  quad.draw(0, n, {v[0], v[1]}, {v[3], v[2]});
}

}  // namespace kelvarn::gfx
