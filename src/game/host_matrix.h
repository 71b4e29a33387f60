#pragma once
// A Matrix34 held in host variables while a car routine builds and applies it: the same 16.16
// steps as the guest's matrix routines (identity, translation, table rotations, the matrix applied
// to a vector), so that a matrix that nothing outside the routine reads never goes through guest
// memory. The guest routines share these steps.
#include <cstdint>

#include "game/fixed_point.h"
#include "game/guest_span.h"
#include "game/guest_vector.h"
#include "game/matrix_rotation.h"
#include "machine/guest_math.h"

namespace kelvarn::game {

// One row of a rotation: u' = (c u - s w) >> 16, w' = (c w + s u) >> 16.
inline void rotate_pair(int32_t sine, int32_t cosine, int32_t& u, int32_t& w) {
  const int32_t a = u, b = w;
  u = mac_shift(mac_term(cosine, a) - mac_term(sine, b), 16);
  w = mac_shift(mac_term(cosine, b) + mac_term(sine, a), 16);
}

// The columns (j, k) a rotation about an axis turns: (1, 2) about x, (2, 0) about y, (0, 1) about z.
constexpr uint32_t rotated_column_u(Axis axis) { return axis == Axis::x ? 1 : axis == Axis::y ? 2 : 0; }
constexpr uint32_t rotated_column_w(Axis axis) { return axis == Axis::x ? 2 : axis == Axis::y ? 0 : 1; }

// Row (f0, f1, f2, t) moved by (x, y, z) in its own frame: t + ((f . (x, y, z)) >> 16).
inline int32_t translated_row(int32_t f0, int32_t f1, int32_t f2, int32_t t, int32_t x, int32_t y, int32_t z) {
  return wrap_add(t, fx_sum3(f0, x, f1, y, f2, z));
}

// Row (f0, f1, f2, t) applied to v: the 64-bit dot product >> 16, plus t.
inline int32_t row_applied(int32_t f0, int32_t f1, int32_t f2, int32_t t, Vec3 v) {
  return wrap_add(mac_shift(mac_term(f0, v.x) + mac_term(f1, v.y) + mac_term(f2, v.z), 16), t);
}

struct HostMatrix {
  int32_t e[12];  // three rows of three factors and a translation, as in guest memory

  static constexpr HostMatrix identity() { return {{0x10000, 0, 0, 0, 0, 0x10000, 0, 0, 0, 0, 0x10000, 0}}; }
  static HostMatrix load(uint32_t at) {
    const GuestRecord r = near_record(at, 48);
    HostMatrix m;
    for (uint32_t i = 0; i < 12; ++i) m.e[i] = int32_t(r.read32(4 * i));
    return m;
  }
  void store(uint32_t at) const {
    const GuestRecord r = near_record(at, 48);
    for (uint32_t i = 0; i < 12; ++i) r.write32(4 * i, uint32_t(e[i]));
  }

  // Translates by (x, y, z) in the matrix's own frame: t[i] += (row i . (x, y, z)) >> 16.
  void translate(int32_t x, int32_t y, int32_t z) {
    for (int32_t* row = e; row != e + 12; row += 4) row[3] = translated_row(row[0], row[1], row[2], row[3], x, y, z);
  }
  void rotate(int32_t sine, int32_t cosine, Axis axis) {
    const uint32_t j = rotated_column_u(axis), k = rotated_column_w(axis);
    for (uint32_t r = 0; r < 3; ++r) rotate_pair(sine, cosine, e[4 * r + j], e[4 * r + k]);
  }
  // Rotates by a turn-unit angle from the sine table, as the guest's table rotations.
  void rotate_turns(uint32_t turns, Axis axis) {
    const SineCosine sc = table_sine_cosine(turn_offset(turns));
    rotate(sc.sine, sc.cosine, axis);
  }
  // Rotates by a 16.16 radian angle from the sine table.
  void rotate_radians(int32_t radians, Axis axis) { rotate_turns(table_turns(uint32_t(radians)), axis); }

  int32_t row(uint32_t r, Vec3 v) const { return row_applied(e[4 * r], e[4 * r + 1], e[4 * r + 2], e[4 * r + 3], v); }
  // The matrix applied to a vector, translation included.
  Vec3 apply(Vec3 v) const { return {row(0, v), row(1, v), row(2, v)}; }
  // The rotation part alone applied to a vector.
  Vec3 rotated(Vec3 v) const {
    const auto part = [&](uint32_t r) { return row_applied(e[4 * r], e[4 * r + 1], e[4 * r + 2], 0, v); };
    return {part(0), part(1), part(2)};
  }
  Vec3 translation() const { return {e[3], e[7], e[11]}; }
  // The third column plus the translation: where the matrix takes (0, 0, 1.0).
  Vec3 third_column() const { return {wrap_add(e[2], e[3]), wrap_add(e[6], e[7]), wrap_add(e[10], e[11])}; }
};

// A matrix at a position (when given), turned by yaw, pitch and roll in that order: identity,
// translation, then the table rotations about y, x and z.
inline HostMatrix posed_matrix(const Vec3* position, Vec3 angles) {
  HostMatrix m = HostMatrix::identity();
  if (position) m.translate(position->x, position->y, position->z);
  m.rotate_radians(angles.y, Axis::y);
  m.rotate_radians(angles.x, Axis::x);
  m.rotate_radians(angles.z, Axis::z);
  return m;
}

// The matrix that turns world vectors into the yaw frame: identity turned by -yaw about y.
inline HostMatrix unyaw_matrix(int32_t yaw) {
  HostMatrix m = HostMatrix::identity();
  m.rotate_radians(wrap_neg(yaw), Axis::y);
  return m;
}

}  // namespace kelvarn::game
