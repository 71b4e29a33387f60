// page_0600b000.cpp: routines at 0x0600b000-0x0600bfff.
#include "game/port/page_0600b000.h"

#include "game/fixed_point.h"
#include "game/geometry_records.h"
#include "game/half_step.h"
#include "game/matrix_rotation.h"
#include "game/port/page_0600c000.h"
#include "game/port/page_0601b000.h"
#include "game/port_stack.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

uint64_t square(int32_t v) { return mac_term(v, v); }

// The lengths both pair builders divide by: g across (z, x), l of the whole direction.
struct DirectionLengths {
  Vec3 d;
  int32_t g, l;
};
DirectionLengths direction_lengths(uint32_t direction) {
  const Vec3 d = read_vec3(direction);
  const uint64_t across = square(d.z) + square(d.x);
  return {d, int32_t(wide_sqrt(across)), int32_t(wide_sqrt(across + square(d.y)))};
}

void write_pair(uint32_t output, int32_t s0, int32_t c0, int32_t s1, int32_t c1) {
  orv::Machine& m = orv::Machine::instance();
  m.write32(output, uint32_t(s0));
  m.write32(output + 4, uint32_t(c0));
  m.write32(output + 8, uint32_t(s1));
  m.write32(output + 12, uint32_t(c1));
}

}  // namespace

int32_t fx_div(int32_t n, int32_t d) { return div_saturate(int64_t(n) * 65536, d); }

int32_t half_step_scale2(int32_t a, int32_t b, int32_t c, int32_t v) {
  if (!half_stepping()) return orv::fx_mul(v, a);
  if (b >= 0) v = apply_half_step_factor(v, half_step_scale_factor(b));
  return apply_half_step_factor(v, half_step_scale_factor(c));
}

uint64_t dot3_wide(uint32_t a, uint32_t b) {
  const Vec3 u = read_vec3(a), v = read_vec3(b);
  return mac_term(u.x, v.x) + mac_term(u.y, v.y) + mac_term(u.z, v.z);
}

uint32_t wide_sqrt(uint64_t sum) {
  if (sum <= 0x7FFFFFFFFFFFull) return f_0601b8cc(uint32_t(sum >> 16));
  return f_0601b8cc(uint32_t(sum >> 32)) * 256 + 127;
}

// The cross product of two vectors in the x-z plane: (a.z b.x - a.x b.z) >> 16.
uint32_t f_0600bc68(uint32_t a, uint32_t b) {
  const Vec3 u = read_vec3(a), v = read_vec3(b);
  return uint32_t(mac_shift(mac_term(u.z, v.x) - mac_term(u.x, v.z), 16));
}

// The distance between two points.
uint32_t f_0600bc7c(uint32_t a, uint32_t b) {
  const Vec3 p = read_vec3(a), q = read_vec3(b);
  return wide_sqrt(square(wrap_sub(q.x, p.x)) + square(wrap_sub(q.y, p.y)) + square(wrap_sub(q.z, p.z)));
}

// The length of a vector.
uint32_t f_0600bcbc(uint32_t v) {
  const Vec3 u = read_vec3(v);
  return wide_sqrt(square(u.x) + square(u.y) + square(u.z));
}

// Turns a matrix so that it takes the frame whose z axis is the direction back to the world.
void f_0600bcf0(uint32_t matrix, uint32_t direction) {
  const PortStackFrame pair(16);
  f_0600bd24(direction, pair.address());
  f_0600bea8(matrix, pair.address());
  f_0600bf00(matrix, pair.address());
}

// Turns a matrix so that it takes world vectors into the frame whose z axis is the direction.
void f_0600bd0c(uint32_t matrix, uint32_t direction) {
  const PortStackFrame pair(16);
  f_0600bde4(direction, pair.address());
  f_0600bf00(matrix, pair.address());
  f_0600bea8(matrix, pair.address());
}

// The sine-cosine pairs that turn the z axis toward a direction: about y by (x/g, z/g), then
// about x by (y/l, g/l).
void f_0600bd24(uint32_t direction, uint32_t output) {
  const DirectionLengths t = direction_lengths(direction);
  // deviation: the first pair is (x/g, z/g), the inverse of f_0600bde4's (-x/g, z/g); with the
  // z/g, x/g order a direction off the diagonal came back with x and z swapped.
  write_pair(output, fx_div(t.d.x, t.g), fx_div(t.d.z, t.g), fx_div(t.d.y, t.l), fx_div(t.g, t.l));
}

// The inverse pairs: about y by (-x/g, z/g), then about x by (-y/l, g/l). A negated quotient
// that saturated high becomes 0x80000001.
void f_0600bde4(uint32_t direction, uint32_t output) {
  const DirectionLengths t = direction_lengths(direction);
  write_pair(output, wrap_neg(fx_div(t.d.x, t.g)), fx_div(t.d.z, t.g), wrap_neg(fx_div(t.d.y, t.l)),
             fx_div(t.g, t.l));
}

// Rotates columns 0 and 2 of a matrix by the pair's first sine and cosine:
// c0' = (c c0 - s c2) >> 16, c2' = (c c2 + s c0) >> 16.
void f_0600bea8(uint32_t matrix, uint32_t pair) {
  orv::Machine& m = orv::Machine::instance();
  // The shared rotation about y takes these columns the other way round, so it gets the negated
  // sine. deviation: a sine of 0x80000000 has no negation and turns the other way.
  rotate_matrix_columns(matrix, wrap_neg(int32_t(m.read32(pair))), int32_t(m.read32(pair + 4)), Axis::y);
}

// Rotates columns 1 and 2 of a matrix by the pair's second sine and cosine.
void f_0600bf00(uint32_t matrix, uint32_t pair) {
  orv::Machine& m = orv::Machine::instance();
  rotate_matrix_columns(matrix, int32_t(m.read32(pair + 8)), int32_t(m.read32(pair + 12)), Axis::x);
}

// Wraps an angle of up to two turns into (-pi, pi).
uint32_t f_0600bf58(uint32_t angle) {
  const int32_t a = int32_t(angle);
  if (a > -kCarPi && a < kCarPi) return angle;
  return uint32_t(a < 0 ? wrap_add(a, kCarTurn) : wrap_sub(a, kCarTurn));
}

// The angle of a sine: atan of s over its cosine; 0 beyond +-1.0.
uint32_t f_0600bf78(uint32_t sine) {
  const int32_t s = int32_t(sine);
  const int64_t magnitude = s < 0 ? -int64_t(s) : int64_t(s);
  if (magnitude > 0x10000) return 0;
  if (magnitude == 0x10000) return uint32_t(s < 0 ? -kCarQuarterTurn : kCarQuarterTurn);
  const int32_t cosine = int32_t(f_0601b8cc(0x10000 - uint32_t(square(s) >> 16)));
  return f_0601b794(0x10000, uint32_t(fx_div(s, cosine)));
}

// Transforms the point (x, y, z) by a matrix into output.
void f_0600bfdc(uint32_t x, uint32_t y, uint32_t z, uint32_t matrix, uint32_t output) {
  const PortStackFrame point(Vector3::kSize);
  write_vec3(point.address(), {int32_t(x), int32_t(y), int32_t(z)});
  f_0600bff0(matrix, point.address(), output);
}

// Transforms a vector by a matrix, translation included, into output.
Vec3 f_0600bff0(uint32_t matrix, uint32_t vector, uint32_t output) {
  const Vec3 p = f_0600c04c(matrix, vector);
  write_vec3(output, p);
  return p;
}

}  // namespace kelvarn::game
