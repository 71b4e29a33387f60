/*
 * Computes fixed-point matrix, angle, root and spline results with host integers. Operands are
 * mainly 16.16 words: products are summed exactly in 128 bits, cut() reduces the sum to 64 bits,
 * shifts it and keeps 32, and wrap() brings plain additions back to 32. The lookups and the
 * polynomial sine read the RefTables the caller passes in, while the vector and matrix functions
 * rest on ref_mac. Nothing is shared between calls, as each takes and returns values.
 */
#include "support/maths_reference.h"

#include <algorithm>

#include "support/guest_image.h"

namespace kelvarn::test {
namespace {

using i128 = __int128;

int32_t low32(i128 v) { return int32_t(uint32_t(uint64_t(v))); }

// The SH-2 divider: truncated, clamped to 32 bits; 0 gives the limit of the dividend's sign.
int32_t divide(int64_t n, int32_t d) {
  if (d == 0) return n < 0 ? INT32_MIN : INT32_MAX;
  // The 128-bit dividend keeps INT64_MIN / -1 from overflowing before the clamp.
  const i128 q = i128(n) / d;
  return q > INT32_MAX ? INT32_MAX : q < INT32_MIN ? INT32_MIN : int32_t(q);
}

int32_t wrap(int64_t v) { return low32(v); }

// An exact sum cut to the 64 bits the accumulator keeps, shifted arithmetically, cut to 32.
int32_t cut(i128 sum, int shift) {
  const int64_t accumulator = int64_t(uint64_t(sum));
  return low32(i128(accumulator) >> shift);
}

// The 64-bit product >> 16, kept to 32 bits.
int32_t mul16(int32_t a, int32_t b) { return cut(i128(a) * b, 16); }

}  // namespace

RefTables RefTables::stand_ins() {
  RefTables t;
  for (const SineEntry& e : sine_table_entries()) {
    t.sine.push_back(e.sine);
    t.cosine.push_back(e.cosine);
  }
  t.atan = atan_table_entries();
  t.coefficients = sine_coefficients();
  return t;
}

int32_t ref_mac(std::initializer_list<std::pair<int32_t, int32_t>> products, int shift) {
  i128 sum = 0;
  // Three products of INT32_MIN with itself reach 3 * 2^62, past int64_t, so the sum stays exact
  // until cut() reduces it.
  for (auto [a, b] : products) sum += i128(a) * b;
  return cut(sum, shift);
}

RefMatrix ref_identity() {
  RefMatrix m{};
  for (int i = 0; i < 3; ++i) m[i][i] = 0x10000;
  return m;
}

RefMatrix ref_translate(RefMatrix m, int32_t x, int32_t y, int32_t z) {
  // The offset goes through the row's first three columns, so it is measured along the matrix's
  // own axes.
  for (auto& row : m) row[3] = wrap(int64_t(row[3]) + ref_mac({{row[0], x}, {row[1], y}, {row[2], z}}, 16));
  return m;
}

RefMatrix ref_scale(RefMatrix m, int32_t sx, int32_t sy, int32_t sz) {
  for (auto& row : m) {
    row[0] = mul16(row[0], sx);
    row[1] = mul16(row[1], sy);
    row[2] = mul16(row[2], sz);
  }
  return m;
}

RefMatrix ref_mirror(RefMatrix m) {
  // Widening before the negation avoids overflow; INT32_MIN wraps back to itself.
  for (auto& row : m) row[0] = wrap(-int64_t(row[0]));
  return m;
}

RefMatrix ref_rotate(RefMatrix m, int32_t s, int32_t c, int axis) {
  // The two columns that mix: 1 and 2 for axis 0, 2 and 0 for axis 1, 0 and 1 for axis 2.
  const int j = (axis + 1) % 3, k = (axis + 2) % 3;
  for (auto& row : m) {
    // Both old values are saved first, since row[j] is overwritten before row[k] is formed. A
    // quarter turn (s = 0x10000, c = 0) about axis 2 takes the identity's first row from (1, 0) to
    // (0, 1) and its second from (0, 1) to (-1, 0).
    const int32_t u = row[j], w = row[k];
    row[j] = cut(i128(c) * u - i128(s) * w, 16);
    row[k] = ref_mac({{c, w}, {s, u}}, 16);
  }
  return m;
}

std::pair<int32_t, int32_t> ref_table_turns(const RefTables& t, uint32_t turns) {
  // Bits 4 to 15 pick one of 4096 entries and higher bits drop out as whole turns: 0x4000 gives
  // entry 1024. The factor 4 takes an entry of 0x4000 to 0x10000.
  const uint32_t e = (turns >> 4) & 0xFFF;
  return {t.sine[e] * 4, t.cosine[e] * 4};
}

std::pair<int32_t, int32_t> ref_table_radians(const RefTables& t, int32_t radians) {
  // The product scales radians to turn units: 411775, a full turn in 16.16, gives 65536 and so
  // entry 0. The shift rounds down, so -1 radian word gives -1 and entry 4095.
  const int64_t high = int64_t((i128(radians) * 0x28BE60DC) >> 32);
  return ref_table_turns(t, uint32_t(high));
}

int32_t ref_poly_sine(const RefTables& t, int32_t radians) {
  int64_t a = radians;
  if (a == 0) return 0;
  // Whole turns are removed until a lies in -205887 to 205887; 205888 becomes -205887. Only an
  // input of exactly 0 took the early return, so 411775 reduces to 0 here but still runs through
  // the polynomial.
  if (a > 205887) a -= ((a - 205888) / 411775 + 1) * 411775;
  else if (a < -205887) a += ((-205888 - a) / 411775 + 1) * 411775;
  // The sine of |a| is the cosine of its distance h from a quarter turn, computed as 1 - h^2/2 +
  // poly and negated for negative a. At a = 102944, h and all its powers are 0 and the result is
  // 0x10000.
  const int32_t h = int32_t((a < 0 ? -a : a) - 102944);
  const int32_t h2 = mul16(h, h);
  const int32_t p4 = mul16(h2, h2), p6 = mul16(p4, h2), p8 = mul16(p6, h2), p10 = mul16(p8, h2),
                p12 = mul16(p10, h2);
  const auto& c = t.coefficients;
  const int32_t poly = ref_mac({{c[0], p12}, {c[1], p10}, {c[2], p8}, {c[3], p6}, {c[4], p4}}, 32);
  const int32_t half = h2 >> 1;
  return a >= 0 ? wrap(int64_t(poly) - half + 0x10000) : wrap(int64_t(half) - poly - 0x10000);
}

int32_t ref_poly_cosine(const RefTables& t, int32_t radians) { return ref_poly_sine(t, wrap(int64_t(radians) + 102944)); }

int32_t ref_table_sine_radians(const RefTables& t, int32_t radians) {
  // The factor is a quarter of the one in ref_table_radians and the shift is two more than its 32,
  // which yields the entry number directly: the same entry for every input.
  const int64_t e = int64_t((i128(radians) * 0x0A2F9837) >> 34) & 0xFFF;
  return t.sine[e] * 4;
}

int32_t ref_table_sine_turns(const RefTables& t, uint32_t turns) { return t.sine[(turns & 0xFFFF) >> 4] * 4; }

int32_t ref_angle(const RefTables& t, int32_t x, int32_t y) {
  if (x == 0 && y == 0) return 0;
  const int64_t mx = x < 0 ? -int64_t(x) : x, my = y < 0 ? -int64_t(y) : y;
  const int64_t lo = std::min(mx, my), hi = std::max(mx, my);
  // The smaller over the larger side is at most 0x10000, so the index runs from 0 to 512; sides 3
  // and 4 give 0xC000 >> 7 = 384. The early return for the origin keeps hi from being 0.
  const int64_t d = t.atan[size_t((lo * 0x10000 / hi) >> 7)];
  // The table covers one eighth of a turn. Steep directions measure d from the y axis, at 0x4000
  // or -0x4000, and the others from the x axis.
  const bool steep = mx < my;
  if (y >= 0 && x >= 0) return int32_t(steep ? 0x4000 - d : d);
  if (y >= 0) return int32_t(steep ? d + 0x4000 : 0x8000 - d);
  if (x >= 0) return int32_t(steep ? d - 0x4000 : -d);
  return int32_t(steep ? -d - 0x4000 : d - 0x8000);
}

int32_t ref_angle_radians(const RefTables& t, int32_t x, int32_t y) {
  return low32((i128(ref_angle(t, x, y)) * 411775) >> 16);
}

int32_t ref_sqrt(int32_t value) {
  if (value < 0) return int32_t(0xFFFF0000);
  if (value == 0) return 0;
  const uint64_t a = uint32_t(value);
  // Starting at or above the root makes the iteration fall until it stops improving: 0x40000 goes
  // through 0x28000, 134348 and 131111 to 0x20000, where n equals x.
  uint32_t x = a > 0x10000 ? uint32_t(a) : 0x10000;
  for (;;) {
    uint64_t q = (a << 16) / x;
    if (q > 0x7FFFFFFF) q = 0x7FFFFFFF;
    const uint32_t n = uint32_t((uint64_t(x) + q) >> 1);
    if (n >= x) return int32_t(x);
    x = n;
  }
}

int32_t ref_distance(RefVec p, RefVec q) {
  const int32_t dx = wrap(int64_t(p.x) - q.x), dy = wrap(int64_t(p.y) - q.y), dz = wrap(int64_t(p.z) - q.z);
  // The squared sum keeps only 32 bits: a separation of 182.0 squares to 33124.0, which turns
  // negative and returns -1.0, and one of 255 words or less along a single axis shifts down to 0.
  const int32_t s = ref_mac({{dx, dx}, {dy, dy}, {dz, dz}}, 16);
  if (s < 0) return int32_t(0xFFFF0000);
  if (s == 0) return 0;
  int32_t x = s > 0x10000 ? s : 0x10000;
  for (;;) {
    const int32_t quotient = divide(int64_t(s) << 16, x);
    // The sum wraps to a signed word before it is halved, unlike the 64-bit sum in ref_sqrt, so
    // the order matters for large s.
    const int32_t n = wrap(int64_t(x) + quotient) >> 1;
    if (n >= x) return x;
    x = n;
  }
}

int32_t ref_dot(RefVec u, RefVec v) { return ref_mac({{u.x, v.x}, {u.y, v.y}, {u.z, v.z}}, 16); }

RefVec ref_cross(RefVec u, RefVec v, std::array<std::optional<int32_t>, 3> replace) {
  // Each subtraction is done by negating one factor as a 32-bit word and adding, which is why a
  // caller can substitute that factor.
  const int32_t f0 = replace[0].value_or(wrap(-int64_t(u.z)));
  const int32_t f1 = replace[1].value_or(wrap(-int64_t(u.x)));
  const int32_t f2 = replace[2].value_or(wrap(-int64_t(u.y)));
  return {ref_mac({{u.y, v.z}, {f0, v.y}}, 16), ref_mac({{u.z, v.x}, {f1, v.z}}, 16),
          ref_mac({{u.x, v.y}, {f2, v.x}}, 16)};
}

RefVec ref_apply(const RefMatrix& m, RefVec v, bool translate) {
  int32_t out[3];
  for (int i = 0; i < 3; ++i) {
    out[i] = ref_mac({{m[i][0], v.x}, {m[i][1], v.y}, {m[i][2], v.z}}, 16);
    // The fourth column is already 16.16, so it is added after the shift.
    if (translate) out[i] = wrap(int64_t(out[i]) + m[i][3]);
  }
  return {out[0], out[1], out[2]};
}

std::array<int32_t, 4> ref_bspline(int32_t t) {
  const int32_t u = wrap(0x10000 - int64_t(t));
  const int32_t u3 = mul16(mul16(u, u), u);
  const int32_t t2 = mul16(t, t), t3 = mul16(t, t2);
  // Cubic B-spline weights, with 0x2AAAAAAA / 2^32 as one sixth. Every term is truncated on its
  // own, so at t = 0 they are 10922, 43690, 10922 and 0, which sum to 65534 and not 65536.
  const int32_t w0 = ref_mac({{u3, 0x2AAAAAAA}}, 32);
  const int32_t w1 = wrap(int64_t(t3 >> 1) - t2 + 43690);
  // Negating before the shift matters for odd t3: -3 >> 1 is -2, while -(3 >> 1) is -1.
  const int32_t w2 = wrap(int64_t(t >> 1) + (t2 >> 1) + (wrap(-int64_t(t3)) >> 1) + 10922);
  const int32_t w3 = ref_mac({{t3, 0x2AAAAAAA}}, 32);
  return {w0, w1, w2, w3};
}

std::pair<int32_t, int32_t> ref_heading_pitch(const RefTables& t, RefVec p, RefVec q) {
  const int32_t heading = ref_angle(t, wrap(int64_t(q.x) - p.x), wrap(int64_t(q.z) - p.z));
  // Halved coordinates let the squared sum in ref_distance cover twice the range; the height
  // difference below is halved too, which keeps the ratio.
  const int32_t d = ref_distance({p.x >> 1, 0, p.z >> 1}, {q.x >> 1, 0, q.z >> 1});
  const int32_t pitch = ref_angle(t, d, wrap(int64_t(p.y) - q.y) >> 1);
  return {wrap(int64_t(heading) - 0x4000), wrap(-int64_t(pitch))};
}

std::pair<RefVec, RefMatrix> ref_light_from_angles(const RefTables& t, uint32_t ax, uint32_t ay, uint32_t az) {
  RefMatrix m = ref_identity();
  auto [sz, cz] = ref_table_turns(t, az);
  m = ref_rotate(m, sz, cz, 2);
  auto [sy, cy] = ref_table_turns(t, ay);
  m = ref_rotate(m, sy, cy, 1);
  auto [sx, cx] = ref_table_turns(t, ax);
  m = ref_rotate(m, sx, cx, 0);
  // With no translation the vector is 16 times the matrix's third column.
  return {ref_apply(m, {0, 0, 0x100000}, false), m};
}

}  // namespace kelvarn::test
