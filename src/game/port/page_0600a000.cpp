// page_0600a000.cpp: routines at 0x0600a000-0x0600afff.
#include "game/port/page_0600a000.h"

#include <algorithm>
#include <optional>

#include "game/car_record.h"
#include "game/fixed_point.h"
#include "game/half_step.h"
#include "game/geometry_records.h"
#include "game/port/page_0600b000.h"
#include "game/port/page_0600c000.h"
#include "game/port/page_06017000.h"
#include "game/port/page_0601b000.h"
#include "game/port_stack.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kRoutePoints = 300;
constexpr uint32_t kRoutePointSize = 16;

Vec3 route_point(uint32_t route, uint32_t index) { return read_vec3(route + kRoutePointSize * index); }

// The fraction of the way from point i to point i + 1 that the car's (x, z) projects to, 0 at
// least: the game's SH-2 quotient, saturated. A segment too short for the divisor has none.
std::optional<int32_t> segment_fraction(Vec3 p0, Vec3 p1, int32_t x, int32_t z) {
  const int32_t dx = wrap_sub(p1.x, p0.x), dz = wrap_sub(p1.z, p0.z);
  const uint64_t along = mac_term(dz, wrap_sub(z, p0.z)) + mac_term(dx, wrap_sub(x, p0.x));
  const int32_t length2 = mac_shift(mac_term(dz, dz) + mac_term(dx, dx), 16);
  if (length2 == 0) return std::nullopt;
  return std::max(0, div_saturate(int64_t(along), length2));
}

// One coordinate of the uniform quadratic B-spline through three points at e, and of its slope.
int32_t spline_at(int32_t e, int32_t e2, int32_t a0, int32_t a1, int32_t a2) {
  const int32_t half = e2 >> 1;
  return mac_shift(mac_term(half, a2) + mac_term(wrap_add(wrap_sub(half, e), 0x8000), a0) +
                       mac_term(wrap_add(wrap_sub(e, e2), 0x8000), a1),
                   16);
}
int32_t spline_slope(int32_t e, int32_t a0, int32_t a1, int32_t a2) {
  return mac_shift(mac_term(e, a2) + mac_term(wrap_sub(0x10000, wrap_add(e, e)), a1) +
                       mac_term(wrap_sub(e, 0x10000), a0),
                   16);
}

}  // namespace

// Follows the route: moves the car's route point on by the segments it has passed, then takes the
// route's height under it, the spline point and direction there, the frame that takes the world
// into the route's (x across, z along) into `matrix`, and the target point beside the spline point
// by the lateral offset. Past the end of a segment the index moves by the whole segments passed,
// modulo the 300 points; a segment of no length is passed at once.
void f_0600a3f0(uint32_t car, uint32_t matrix) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t route = m.read32(kPlayerCar1 + CarRecord::kRoute);
  const int32_t x = int32_t(m.read32(car + CarRecord::kX)), z = int32_t(m.read32(car + CarRecord::kZ));
  uint32_t i = m.read16(car + CpuCarRecord::kRoutePoint) % kRoutePoints;
  Vec3 p0 = route_point(route, i), p1 = route_point(route, i + 1);
  const std::optional<int32_t> fraction = segment_fraction(p0, p1, x, z);
  int32_t q = fraction.value_or(0);
  if (!fraction) {
    i = (i + 1) % kRoutePoints;
  } else if (q > 0x10000) {
    i = (i + uint32_t(q >> 16)) % kRoutePoints;
    q &= 0xFFFF;
  }
  if (i != m.read16(car + CpuCarRecord::kRoutePoint)) {
    p0 = route_point(route, i);
    p1 = route_point(route, i + 1);
  }
  m.write16(car + CpuCarRecord::kRoutePoint, uint16_t(i));
  m.write32(car + CpuCarRecord::kRouteHeight,
            uint32_t(wrap_add(p0.y, mac_shift(mac_term(wrap_sub(p1.y, p0.y), q), 16))));

  int32_t e = q + 0x8000;
  uint32_t j = i;
  if (e > 0x10000) {
    e = q - 0x8000;
    j = (i + 1) % kRoutePoints;
  }
  const Vec3 a = route_point(route, j), b = route_point(route, j + 1), c = route_point(route, j + 2);
  const int32_t e2 = mac_shift(mac_term(e, e), 16);
  const int32_t px = spline_at(e, e2, a.x, b.x, c.x), pz = spline_at(e, e2, a.z, b.z, c.z);
  const Vec3 direction = {spline_slope(e, a.x, b.x, c.x), 0, spline_slope(e, a.z, b.z, c.z)};

  const PortStackFrame frame(Matrix34::kSize + Vector3::kSize);
  const uint32_t beside = frame.address(), along = beside + Matrix34::kSize;
  write_vec3(along, direction);
  f_06017d24(matrix);
  f_0600bd0c(matrix, along);
  f_06017dbc(matrix, orv::neg32(uint32_t(px)), 0, orv::neg32(uint32_t(pz)));
  f_06017d24(beside);
  f_06017dbc(beside, uint32_t(px), 0, uint32_t(pz));
  f_0600bcf0(beside, along);
  const FramePair target = f_0600c08c(m.read32(car + CpuCarRecord::kLateralOffset), 0, 0, beside);
  m.write32(car + CpuCarRecord::kTargetX, uint32_t(target.across));
  m.write32(car + CpuCarRecord::kTargetZ, uint32_t(target.along));
  write_vec3(car + CpuCarRecord::kRouteDirection, direction);
}

// A CPU car's forward speed and distance run, and the yaw damping of a fast car in a drift: the
// velocity in the frame turned by the yaw gives the forward speed.
void f_0600a374(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const PortStackFrame frame(Matrix34::kSize);
  f_06017d24(frame.address());
  f_06017fbc(frame.address(), orv::neg32(m.read32(car + CarRecord::kYaw)));
  const FramePair velocity = f_0600c08c(m.read32(car + CarRecord::kVx), 0, m.read32(car + CarRecord::kVz),
                                        frame.address());
  m.write32(car + CpuCarRecord::kForwardSpeed, uint32_t(velocity.along));
  m.write32(car + CpuCarRecord::kDistanceRun,
            m.read32(car + CpuCarRecord::kDistanceRun) + uint32_t(half_step(velocity.along)));
  const int32_t drift = int32_t(m.read32(car + CpuCarRecord::kDrift));
  const bool drifting = (drift > 2285 || drift < -2285) && int32_t(m.read32(car + CpuCarRecord::kSpeed)) > 48545;
  const int32_t damping = drifting ? mac_shift(0 - mac_term(0xCCCC, drift), 16) : 0;
  m.write32(car + CpuCarRecord::kYawDamping, uint32_t(damping));
}

// The pitch, yaw and roll that stand a car on ground of an 8.24 normal, facing along the heading
// as far as the ground allows: the heading is projected into the ground's plane, the yaw taken
// from it, then the pitch of that forward vector with the yaw undone, then the roll of the side
// vector with both undone.
void f_0600adcc(uint32_t normal, uint32_t heading, uint32_t output) {
  orv::Machine& m = orv::Machine::instance();
  const PortStackFrame frame(4 * Vector3::kSize + Matrix34::kSize);
  const uint32_t up = frame.address(), ahead = up + Vector3::kSize, side = ahead + Vector3::kSize;
  const uint32_t forward = side + Vector3::kSize, matrix = forward + Vector3::kSize;
  const Vec3 n = read_vec3(normal);
  write_vec3(up, {n.x >> 8, n.y >> 8, n.z >> 8});
  write_vec3(ahead, normalise_on_stack(heading));
  f_0601b924(up, ahead, side);
  f_0601b924(side, up, forward);
  const Vec3 f = read_vec3(forward);
  const uint32_t yaw = f_0601b794(uint32_t(f.z), orv::neg32(uint32_t(f.x)));
  m.write32(output + 4, yaw);
  f_06017d24(matrix);
  f_06017fbc(matrix, orv::neg32(yaw));
  const Vec3 g = f_0600c04c(matrix, forward);
  const uint32_t pitch = f_0601b794(uint32_t(g.z), uint32_t(g.y));
  m.write32(output, pitch);
  f_06017d24(matrix);
  f_06017f70(matrix, orv::neg32(pitch));
  f_06017fbc(matrix, orv::neg32(yaw));
  const Vec3 k = f_0600c04c(matrix, side);
  m.write32(output + 8, f_0601b794(uint32_t(k.x), uint32_t(k.y)));
}

}  // namespace kelvarn::game
