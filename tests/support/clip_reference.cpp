/*
 * Clips a four-point polygon against a window and rewrites the commands that draw it, changing the
 * caller's ClipCase in place. The outer driver may first move a better point into slot 0. The
 * first pass then cuts at the horizontal bounds from the first list into the second, the next pass
 * at the vertical bounds from the second into the third, and cut_points spreads the result over
 * one to three commands. A table entry outside the known cases ends the clip through FatalStop.
 */
#include "support/clip_reference.h"

#include <cstdlib>
#include <limits>
#include <utility>

namespace kelvarn::test {
namespace {

constexpr uint32_t kFirstCount = 152, kSecondCount = 153, kThirdCount = 154, kUnits = 155;
// A list entry takes 8 bytes: the packed point, then its outcode at +4. The lists start 64 bytes
// apart, so eight points fill one and a ninth entry lands on the start of the next.
constexpr uint32_t kReceivedOutcodes = 164, kFirstList = 256, kSecondList = 320, kThirdList = 384;

// New order of the points and the flip bits for each choice of first point.
constexpr uint32_t kOrders[4][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {2, 3, 0, 1}, {3, 2, 1, 0}};
// Order c puts old point c XOR k at place k, so two moves combine just as their flips do: moves 1
// and 2 give move 3, and 0x10 ^ 0x30 = 0x20.
constexpr uint8_t kFlips[4] = {0x00, 0x10, 0x30, 0x20};

uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void put32(uint8_t* p, uint32_t v) {
  for (int i = 3; i >= 0; --i, v >>= 8) p[i] = uint8_t(v);
}
int32_t x_of(uint32_t point) { return int16_t(point >> 16); }
int32_t y_of(uint32_t point) { return int16_t(point & 0xFFFF); }
// Wraps as a 16-bit subtraction does: 30000 less -30000 is 60000, which comes out as -5536.
int32_t diff16(int32_t a, int32_t b) { return int16_t(uint32_t(a) - uint32_t(b)); }
int32_t negate(int32_t v) { return int32_t(0u - uint32_t(v)); }

// The SH-2 divider: 0x7FFFFFFF or 0x80000000 on a zero divisor by the dividend's sign, and on overflow.
int32_t divide(int32_t num, int32_t d) {
  if (d == 0) return num < 0 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
  const int64_t q = int64_t(num) / d;
  return q > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : int32_t(q);
}

// Where the segment from a to c meets the line at b across one axis: a's other coordinate
// moved by its difference to c's times the distance to the line, over the difference along the
// axis; differences in 16 bits, the sum kept to 16.
uint32_t crossing(int32_t a_other, int32_t c_other, int32_t a_axis, int32_t c_axis, int32_t b) {
  const int32_t num = diff16(a_other, c_other) * diff16(b, a_axis);
  return (uint32_t(a_other) + uint32_t(divide(num, a_axis - c_axis))) & 0xFFFF;
}

// The point of four with the smallest |x| + |y|, the later on a tie.
uint32_t nearest_centre(const std::array<uint32_t, 4>& points) {
  uint32_t chosen = 0;
  int32_t best = std::numeric_limits<int32_t>::max();
  for (uint32_t k = 0; k < 4; ++k) {
    const int32_t d = std::abs(x_of(points[k])) + std::abs(y_of(points[k]));
    if (d <= best) best = d, chosen = k;
  }
  return chosen;
}

struct FatalStop {
  std::string text;
};

class Clipper {
 public:
  Clipper(ClipCase& c, const ClipTables& t) : c_(c), t_(t) {}

  bool drive(bool outer, uint32_t count) {
    if (outer) first_vertex(count);
    // Stored after any move to slot 0, so cut_points later tests the outcode of the vertex that
    // now stands second.
    put32(&c_.area[kReceivedOutcodes], c_.outcodes);
    c_.area[kFirstCount] = 4;
    for (uint32_t k = 0; k <= 4; ++k) {
      put32(&c_.area[kFirstList + 8 * k], c_.points[k % 4]);
      c_.area[kFirstList + 8 * k + 4] = uint8_t(c_.outcodes >> (24 - 8 * (k % 4)));
    }
    if (outer) {
      bound_x_ = int32_t(get32(&c_.area[16]));
      bound_y_ = int32_t(get32(&c_.area[20]));
    } else {
      bound_x_ = half_width();
      bound_y_ = half_height();
    }
    pass(true);
    if (c_.area[kSecondCount] == 0) return false;
    pass(false);
    if (c_.area[kThirdCount] == 0) return false;
    cut_points();
    return true;
  }

  uint32_t command() const { return command_; }

 private:
  int32_t half_width() const { return int16_t(c_.area[24] << 8 | c_.area[25]); }
  int32_t half_height() const { return int16_t(c_.area[26] << 8 | c_.area[27]); }
  uint8_t* command_bytes() { return &c_.commands[32 * command_]; }

  // An off-screen slot 0 gives its place to the first slot that is not, else to the slot
  // nearest the centre.
  void first_vertex(uint32_t count) {
    if (!(c_.codes[0] & 4)) return;
    // Only the first count slots are searched for a point on the screen, but the fallback weighs
    // all four and may settle on slot 0, which leaves the case as it was.
    uint32_t chosen = 0;
    for (uint32_t k = 1; k < count && chosen == 0; ++k)
      if (!(c_.codes[k] & 4)) chosen = k;
    if (chosen == 0) chosen = nearest_centre(c_.points);
    if (chosen == 0) return;
    const ClipCase before = c_;
    c_.outcodes = 0;
    for (uint32_t k = 0; k < 4; ++k) {
      const uint32_t from = kOrders[chosen][k];
      c_.points[k] = before.points[from];
      c_.codes[k] = before.codes[from];
      c_.outcodes = c_.outcodes << 8 | (before.outcodes >> (24 - 8 * from) & 0xFF);
    }
    c_.commands[1] ^= kFlips[chosen];
  }

  enum class Action { keep, low, high };

  void pass(bool first) {
    const uint32_t count = first ? kFirstCount : kSecondCount, out_count = first ? kSecondCount : kThirdCount;
    in_ = first ? kFirstList : kSecondList;
    out_ = first ? kSecondList : kThirdList;
    c_.area[out_count] = 0;
    while (c_.area[count] != 0) {
      const uint8_t p = c_.area[in_ + 4], q = c_.area[in_ + 12];
      // The first pass looks up bits 0 and 1 of both ends' outcodes, the second bits 2 and 3:
      // there p = 4 and q = 8 give 4 + 2 = entry 6.
      const int16_t entry = first ? t_.first_pass[(p & 3) * 4 + (q & 3)] : t_.second_pass[(p & 0x0C) + (q >> 2 & 3)];
      const int16_t base = first ? 0 : -12;  // the second table's entries lie 12 lower
      const auto actions = actions_of(int16_t(entry - base), first);
      for (uint32_t i = 0; i < actions.size; ++i) {
        const Action a = actions.steps[i];
        if (a == Action::keep) keep();
        else if (first) cross_horizontal(a == Action::low ? negate(bound_y_) : bound_y_);
        else cross_vertical(a == Action::low ? negate(bound_x_) : bound_x_);
      }
      c_.area[out_count] = uint8_t(c_.area[out_count] + actions.size);
      in_ += 8;
      c_.area[count] = uint8_t(c_.area[count] - 1);
    }
    // Closes the second list for the next pass. After eight points the copy lands at 320 + 64 =
    // 384, the third list's first entry, where the second pass's output can overwrite it before
    // the last edge reads it.
    if (first) {
      put32(&c_.area[out_], get32(&c_.area[kSecondList]));
      c_.area[out_ + 4] = c_.area[kSecondList + 4];
    }
  }

  struct Steps {
    Action steps[2];
    uint32_t size;
  };
  // The first pass's entries; the second pass's are the same 12 lower.
  static Steps actions_of(int16_t entry, bool first) {
    using A = Action;
    // An edge puts out its start point and its crossings, never its end point, which the next edge
    // handles as its own start. An edge coming in from outside thus gives a crossing alone.
    switch (entry) {
      case 62: return {{A::keep}, 1};
      case 82: return {{A::keep, A::low}, 2};
      case 110: return {{A::keep, A::high}, 2};
      case 138: return {{A::low}, 1};
      case 156: return {{A::low, A::high}, 2};
      case 178: return {{A::high}, 1};
      case 196: return {{A::high, A::low}, 2};
      case 218: return {{}, 0};
      default:
        throw FatalStop{first ? "0x0601a090: edge case outside its table" : "0x0601a200: edge case outside its table"};
    }
  }

  void keep() {
    for (uint32_t i = 0; i < 8; ++i) c_.area[out_ + i] = c_.area[in_ + i];
    out_ += 8;
  }

  void cross_horizontal(int32_t b) {
    uint32_t h = get32(&c_.area[in_]), g = get32(&c_.area[in_ + 8]);
    // Starting from the end with the smaller y makes the truncated division give the same x
    // whichever way round the edge is listed.
    if (y_of(g) < y_of(h)) std::swap(h, g);
    const uint32_t x = crossing(x_of(h), x_of(g), y_of(h), y_of(g), b);
    put32(&c_.area[out_], x << 16 | (uint32_t(b) & 0xFFFF));
    const int32_t sx = int16_t(x);
    // The new point lies on a horizontal bound, so only its left and right bits are worked out,
    // for the second pass; a point exactly on a vertical bound counts as inside.
    c_.area[out_ + 4] = uint8_t((sx > bound_x_ ? 8 : 0) | (sx < negate(bound_x_) ? 4 : 0));
    out_ += 8;
  }

  void cross_vertical(int32_t b) {
    uint32_t s = get32(&c_.area[in_]), u = get32(&c_.area[in_ + 8]);
    // x is the high half of a packed point, so the signed compare orders the ends by x. No outcode
    // is written below, as cut_points reads only the points of the third list.
    if (int32_t(u) < int32_t(s)) std::swap(s, u);
    const uint32_t y = crossing(y_of(s), y_of(u), x_of(s), x_of(u), b);
    put32(&c_.area[out_], uint32_t(b) << 16 | y);
    out_ += 8;
  }

  uint32_t third(uint32_t k) const { return get32(&c_.area[kThirdList + 8 * k]); }

  void write_points(std::array<uint32_t, 4> at) {
    for (uint32_t k = 0; k < 4; ++k) put32(command_bytes() + 12 + 4 * k, third(at[k]));
  }

  // The first point on the screen, else the nearest the centre, moved to the first place.
  void best_point_first() {
    std::array<uint32_t, 4> points;
    for (uint32_t k = 0; k < 4; ++k) points[k] = get32(command_bytes() + 12 + 4 * k);
    const int32_t w = half_width(), h = half_height();
    uint32_t chosen = 4;
    for (uint32_t k = 0; k < 4 && chosen == 4; ++k) {
      const int32_t x = x_of(points[k]), y = y_of(points[k]);
      if (-w <= x && x <= w && -h <= y && y <= h) chosen = k;
    }
    if (chosen == 4) chosen = nearest_centre(points);
    if (chosen == 0) return;
    for (uint32_t k = 0; k < 4; ++k) put32(command_bytes() + 12 + 4 * k, points[kOrders[chosen][k]]);
    command_bytes()[1] ^= kFlips[chosen];
  }

  void duplicate() {
    uint8_t* from = command_bytes();
    for (uint32_t i = 0; i < 12; ++i) from[32 + i] = from[i];
    // Done after the copy: clearing control bits 12 to 14, the jump mode and the skip bit, makes
    // the chain run on into the copy, which keeps the original jump and link.
    from[0] &= 0x8F;
    ++command_;
  }

  void split(std::initializer_list<std::array<uint32_t, 4>> commands) {
    size_t left = commands.size();
    for (const auto& points : commands) {
      write_points(points);
      best_point_first();
      if (--left != 0) duplicate();
    }
  }

  void cut_points() {
    const bool vertex1_inside = c_.area[kReceivedOutcodes + 1] == 0;
    // The numbers are places in the third list, and a triangle repeats its last point to fill four
    // corners. Five points with vertex 1 inside give quad 0 1 2 4 and triangle 2 3 4. kUnits gets
    // 4 for each command written.
    switch (t_.cut_points[c_.area[kThirdCount]]) {
      case 22: return;
      case 30: write_points({0, 1, 2, 2}), c_.area[kUnits] = 4; return;
      case 54: write_points({0, 1, 2, 3}), c_.area[kUnits] = 4; return;
      case 78:
        if (vertex1_inside) split({{0, 1, 2, 4}, {2, 3, 4, 4}});
        else split({{0, 1, 3, 4}, {1, 2, 3, 3}});
        c_.area[kUnits] = 8;
        return;
      case 230:
        if (vertex1_inside) split({{0, 1, 2, 5}, {5, 2, 3, 4}});
        else split({{0, 1, 4, 5}, {1, 2, 3, 4}});
        c_.area[kUnits] = 8;
        return;
      case 386: split({{0, 1, 4, 5}, {1, 2, 3, 4}, {0, 5, 6, 6}}), c_.area[kUnits] = 12; return;
      case 502: split({{0, 1, 4, 5}, {1, 2, 3, 4}, {0, 5, 6, 7}}), c_.area[kUnits] = 12; return;
      default: throw FatalStop{"0x0601a348: more cut points than its table"};
    }
  }

  ClipCase& c_;
  const ClipTables& t_;
  int32_t bound_x_ = 0, bound_y_ = 0;
  uint32_t in_ = 0, out_ = 0, command_ = 0;
};

}  // namespace

ClipOutcome ref_clip_2d(ClipCase& c, const ClipTables& tables, bool outer, uint32_t count) {
  Clipper clipper(c, tables);
  ClipOutcome outcome;
  try {
    outcome.drawn = clipper.drive(outer, count);
  } catch (const FatalStop& stop) {
    // drawn stays false, because the throw comes before its assignment.
    outcome.fatal = stop.text;
  }
  outcome.command = clipper.command();
  return outcome;
}

}  // namespace kelvarn::test
