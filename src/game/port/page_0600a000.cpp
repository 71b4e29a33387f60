// page_0600a000.cpp: routines at 0x0600a000-0x0600afff.
#include "game/port/page_0600a000.h"

#include <algorithm>
#include <optional>

#include "game/car_record.h"
#include "game/fixed_point.h"
#include "game/geometry_records.h"
#include "game/half_step.h"
#include "game/half_step_scale.h"
#include "game/host_matrix.h"
#include "game/port/page_06008000.h"
#include "game/port/page_0600b000.h"
#include "game/port/page_0600c000.h"
#include "game/port/page_06017000.h"
#include "game/port/page_06018000.h"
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
  return mac_shift(
      mac_term(e, a2) + mac_term(wrap_sub(0x10000, wrap_add(e, e)), a1) + mac_term(wrap_sub(e, 0x10000), a0), 16);
}

// Where along the route a car is: its route point, and the fraction of the way to the next.
struct RoutePlace {
  uint32_t index;
  int32_t q;
};

// Moves the car's route point on by the whole segments its (x, z) has passed, modulo the 300
// points; a segment of no length is passed at once, at q = 0.
RoutePlace advance_route(uint32_t car, uint32_t route) {
  orv::Machine& m = orv::Machine::instance();
  const int32_t x = int32_t(m.read32(car + CarRecord::kX)), z = int32_t(m.read32(car + CarRecord::kZ));
  uint32_t i = route_index(car);
  const std::optional<int32_t> fraction = segment_fraction(route_point(route, i), route_point(route, i + 1), x, z);
  int32_t q = fraction.value_or(0);
  if (!fraction) {
    i = (i + 1) % kRoutePoints;
  } else if (q > 0x10000) {
    i = (i + uint32_t(q >> 16)) % kRoutePoints;
    q &= 0xFFFF;
  }
  m.write16(car + CpuCarRecord::kRoutePoint, uint16_t(i));
  return {i, q};
}

// The unit vector of (x, 0, z).
Vec3 flat_unit(int32_t x, int32_t z) { return unit_vector({x, 0, z}); }

// Brings the speed toward the chosen one and turns the flat velocity toward the heading h, at
// once from a quarter turn away.
void approach_and_turn(uint32_t car, Vec3 h) {
  orv::Machine& m = orv::Machine::instance();
  const int32_t vx = int32_t(m.read32(car + CarRecord::kVx)), vz = int32_t(m.read32(car + CarRecord::kVz));
  const int32_t chosen = orv::fx_mul(int32_t(m.read32(car + CpuCarRecord::kChosenSpeed)), 606);
  const uint32_t rate = int32_t(m.read32(car + CpuCarRecord::kSpeed)) < chosen ? CpuCarRecord::kApproachBelow
                                                                               : CpuCarRecord::kApproachAbove;
  const int32_t now = int32_t(vector_length({vx, 0, vz}));
  const int32_t speed = wrap_sub(chosen, half_step_scale(int32_t(m.read32(car + rate)), wrap_sub(chosen, now)));
  m.write32(car + CpuCarRecord::kSpeed, uint32_t(speed));

  Vec3 u = flat_unit(vx, vz);
  const int32_t r = std::min(0x10000, wrap_sub(0x10000, fx_sum2(u.z, h.z, u.x, h.x)));
  u.x = wrap_add(u.x, half_step_decay(r, wrap_sub(h.x, u.x)));
  u.z = wrap_add(u.z, half_step_decay(r, wrap_sub(h.z, u.z)));
  u = flat_unit(u.x, u.z);
  m.write32(car + CarRecord::kVx, uint32_t(orv::fx_mul(u.x, speed)));
  m.write32(car + CarRecord::kVz, uint32_t(orv::fx_mul(u.z, speed)));
}

// Half the collision push into the velocity, this field's share of that half into the position;
// the push is used up.
void apply_half_push(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  auto word = [&](uint32_t field) { return int32_t(m.read32(car + field)); };
  const int32_t px = word(CarRecord::kPush) >> 1, pz = word(CarRecord::kPush + 8) >> 1;
  m.write32(car + CarRecord::kVx, uint32_t(wrap_add(word(CarRecord::kVx), px)));
  m.write32(car + CarRecord::kVz, uint32_t(wrap_add(word(CarRecord::kVz), pz)));
  m.write32(car + CarRecord::kX, uint32_t(wrap_add(word(CarRecord::kX), half_step(px))));
  m.write32(car + CarRecord::kZ, uint32_t(wrap_add(word(CarRecord::kZ), half_step(pz))));
  write_vec3(car + CarRecord::kPush, {});
}

// The velocity along the car's yaw, through the matrix turned by it: the forward speed, and this
// field's share of it into the distance run.
void measure_forward_speed(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const HostMatrix unyaw = unyaw_matrix(int32_t(m.read32(car + CarRecord::kYaw)));
  const int32_t along = unyaw.row(2, {int32_t(m.read32(car + CarRecord::kVx)), 0, int32_t(m.read32(car + CarRecord::kVz))});
  m.write32(car + CpuCarRecord::kForwardSpeed, uint32_t(along));
  m.write32(car + CpuCarRecord::kDistanceRun,
            m.read32(car + CpuCarRecord::kDistanceRun) + uint32_t(half_step(along)));
}

// The ground under a point: the sample, with the kind's low nibble put in all four wheels' kinds.
struct GroundUnder {
  Vec3 normal;
  int32_t depth;
  uint16_t kind;
};
GroundUnder sample_ground(uint32_t car, uint32_t point, uint32_t sample) {
  orv::Machine& m = orv::Machine::instance();
  f_060083b4(car, point, sample);
  const uint16_t kind = uint16_t(m.read16(sample + WheelContact::kKind));
  m.write16(car + CpuCarRecord::kWheelKinds, uint16_t((kind & 0xF) * 0x1111));
  return {read_vec3(sample + WheelContact::kNormal), int32_t(m.read32(sample + WheelContact::kDepth)), kind};
}

// The wall's slow-down: the share of the velocity kept this step, and its keep factor.
struct WallDrag {
  int32_t share, keep;
};
WallDrag wall_drag(uint32_t handling, int32_t depth) {
  orv::Machine& m = orv::Machine::instance();
  const int32_t share = wall_slowdown(handling, depth);
  return {share, orv::fx_mul(int32_t(m.read32(handling + HandlingRecord::kGroundDrag)), share)};
}

// A wall's normal stood up: its y is the size of its cross product with the route direction, so
// that the orientation leans the car off the wall toward the route.
void stand_wall_normal(uint32_t car, uint32_t sample) {
  orv::Machine& m = orv::Machine::instance();
  const int32_t across = int32_t(f_0600bc68(sample + WheelContact::kNormal, car + CpuCarRecord::kRouteDirection));
  m.write32(sample + WheelContact::kNormal + 4, uint32_t(across < 0 ? wrap_neg(across) : across));
}

// Velocity kept: each axis by the keep factor (and the wall's share, half-stepping).
void keep_velocity(uint32_t car, uint32_t handling, WallDrag drag) {
  orv::Machine& m = orv::Machine::instance();
  const int32_t ground = int32_t(m.read32(handling + HandlingRecord::kGroundDrag));
  for (uint32_t axis : {CarRecord::kVx, CarRecord::kVy, CarRecord::kVz})
    m.write32(car + axis, uint32_t(half_step_scale2(drag.keep, drag.share, ground, int32_t(m.read32(car + axis)))));
}

// The four wheel heights about a height: the front ones raised and the rear ones lowered by the
// pitch's sine and a quarter more.
void wheel_heights(uint32_t car, int32_t height) {
  orv::Machine& m = orv::Machine::instance();
  const int32_t s = int32_t(f_0601b764(m.read32(car + CarRecord::kPitch)));
  const int32_t lift = wrap_add(s, s >> 2);
  for (uint32_t wheel = 0; wheel < 4; ++wheel)
    m.write32(car + CpuCarRecord::kWheelHeight + 4 * wheel,
              uint32_t(wheel < 2 ? wrap_add(height, lift) : wrap_sub(height, lift)));
}

// Guest longs of the car physics: gravity (16.16 per step, also the springs' scale) and damping.
constexpr uint32_t kGravity = 0x060AA100;
constexpr uint32_t kDampingScale = 0x060AA16C;
constexpr int32_t kFullCompression = 0x33333;
constexpr uint32_t kLowestCornerSpeed = 0x0600D200;
constexpr uint32_t kSteerLateral = 0x060AA02C;  // u16: 0 leaves the lateral offset alone on the ground

// The spring and damper force of the light step's contact at height term g above the sample.
int32_t spring_force(uint32_t car, uint32_t handling, int32_t depth, int32_t gravity) {
  orv::Machine& m = orv::Machine::instance();
  auto h = [&](uint32_t field) { return int32_t(m.read32(handling + field)); };
  const int32_t compression = int32_t(m.read32(car + CpuCarRecord::kCompression));
  const int32_t e = half_stepping() ? std::max(0, wrap_sub(wrap_add(depth, depth), compression)) : depth;
  const int32_t springs = wrap_add(h(HandlingRecord::kRearSpring), h(HandlingRecord::kFrontSpring));
  int32_t f = int32_t(uint32_t(orv::fx_mul(springs, mac_shift(mac_term(e, gravity), 32))) * 200u);
  if (depth > kFullCompression)
    f = wrap_add(f, orv::fx_mul(int32_t(m.read32(car + CarRecord::kMass)), wrap_sub(depth, kFullCompression)));
  int32_t change = wrap_sub(compression, std::min(depth, kFullCompression));
  if (half_stepping()) change = wrap_add(change, change);
  const int32_t dampers = wrap_add(h(HandlingRecord::kFrontDamper), h(HandlingRecord::kRearDamper));
  const int32_t scale = int32_t(m.read32(kDampingScale) * 2u);
  return wrap_sub(f, mac_shift(mac_term(orv::fx_mul(orv::fx_mul(change, dampers), scale), gravity), 32));
}

}  // namespace

uint32_t route_index(uint32_t car) {
  return orv::Machine::instance().read16(car + CpuCarRecord::kRoutePoint) % kRoutePoints;
}

void set_compressions(uint32_t car, int32_t compression) {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t wheel = 0; wheel < 4; ++wheel)
    m.write32(car + CpuCarRecord::kCompression + 4 * wheel, uint32_t(compression));
}

int32_t wall_slowdown(uint32_t handling, int32_t depth) {
  const int32_t drag = int32_t(orv::Machine::instance().read32(handling + HandlingRecord::kWallDrag));
  return std::max(0, wrap_sub(0xFF3B, orv::fx_mul(depth, drag)));
}

// Follows the route: moves the car's route point on by the segments it has passed, then takes the
// route's height under it, the spline point and direction there, the frame that takes the world
// into the route's (x across, z along) into `matrix`, and the target point beside the spline point
// by the lateral offset.
void f_0600a3f0(uint32_t car, uint32_t matrix) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t route = m.read32(kPlayerCar1 + CarRecord::kRoute);
  const auto [i, q] = advance_route(car, route);
  const Vec3 p0 = route_point(route, i), p1 = route_point(route, i + 1);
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

  // Both frames are made in host variables; the route frame is written once for the speed choice.
  HostMatrix into = HostMatrix::identity();
  turn_into(into, direction);
  into.translate(wrap_neg(px), 0, wrap_neg(pz));
  into.store(matrix);
  HostMatrix beside = HostMatrix::identity();
  beside.translate(px, 0, pz);
  turn_out_of(beside, direction);
  const Vec3 offset = {int32_t(m.read32(car + CpuCarRecord::kLateralOffset)), 0, 0};
  m.write32(car + CpuCarRecord::kTargetX, uint32_t(beside.row(0, offset)));
  m.write32(car + CpuCarRecord::kTargetZ, uint32_t(beside.row(2, offset)));
  write_vec3(car + CpuCarRecord::kRouteDirection, direction);
}

// A CPU car's forward speed and distance run, and the yaw damping of a fast car in a drift: the
// velocity in the frame turned by the yaw gives the forward speed.
void f_0600a374(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  measure_forward_speed(car);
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

// On the ground only: heads the car for its target point from a point ahead of its nose, brings
// its speed toward the chosen one and turns its velocity toward the heading, at once when it
// points a quarter turn or more away.
void f_0600aeb4(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  if (wrap_add(int32_t(m.read32(car + CpuCarRecord::kCompression)),
               int32_t(m.read32(car + CpuCarRecord::kCompression + 4))) <= 0)
    return;
  const Vec3 position = read_vec3(car + CarRecord::kX);
  const Vec3 nose = posed_matrix(&position, read_vec3(car + CarRecord::kPitch)).apply({0, -0x6667, 0x14000});
  const Vec3 h = flat_unit(wrap_sub(int32_t(m.read32(car + CpuCarRecord::kTargetX)), nose.x),
                           wrap_sub(int32_t(m.read32(car + CpuCarRecord::kTargetZ)), nose.z));
  write_vec3(car + CpuCarRecord::kHeading, h);

  approach_and_turn(car, h);
}

// The kinematic step's mover: moves the car on by its velocity onto the ground under it, or along a
// wall it ran into, pushed off the wall and slowed; stands it on the ground with its orientation
// eased toward the ground's (taken at once on the step of a state change).
void f_0600a5f4(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t handling = m.read32(car + CarRecord::kHandling);
  const PortStackFrame frame(2 * Vector3::kSize + WheelContact::kSize);
  const uint32_t point = frame.address(), sample = point + Vector3::kSize, target = sample + WheelContact::kSize;
  const Vec3 next = {
      wrap_add(int32_t(m.read32(car + CarRecord::kX)), half_step(int32_t(m.read32(car + CarRecord::kVx)))),
      int32_t(m.read32(car + CarRecord::kY)),
      wrap_add(int32_t(m.read32(car + CarRecord::kZ)), half_step(int32_t(m.read32(car + CarRecord::kVz))))};
  write_vec3(point, next);
  const GroundUnder under = sample_ground(car, point, sample);
  WallDrag drag = {-1, int32_t(m.read32(handling + HandlingRecord::kGroundDrag))};
  int32_t ground;
  if (under.kind != 0) {
    ground = wrap_add(next.y, under.depth >> 4);
  } else {
    for (uint32_t axis : {0u, 2u}) {
      const int32_t n = axis == 0 ? under.normal.x : under.normal.z;
      const int32_t depth =
          half_stepping() ? apply_half_step_factor(wrap_add(under.depth, under.depth), half_step_decay_factor(0x8000))
                          : under.depth;
      int32_t push = mac_shift(mac_term(int32_t(uint32_t(depth) << 8), n), 32);
      if (!half_stepping()) push >>= 1;
      const uint32_t at = car + CarRecord::kPush + 4 * axis;
      m.write32(at, m.read32(at) + uint32_t(push));
    }
    drag = wall_drag(handling, under.depth);
    stand_wall_normal(car, sample);
    ground = int32_t(m.read32(car + CpuCarRecord::kRouteHeight));
  }
  const Vec3 n = read_vec3(sample + WheelContact::kNormal);
  auto lift = [](int32_t c) { return mac_shift(mac_term(c, 0x4CCCC0), 32); };
  write_vec3(car + CarRecord::kX,
             {wrap_add(next.x, lift(n.x)), wrap_add(ground, lift(n.y)), wrap_add(next.z, lift(n.z))});
  set_compressions(car, 0x19999);

  f_0600adcc(sample + WheelContact::kNormal, car + CarRecord::kVx, target);
  const Vec3 t = read_vec3(target);
  if (m.read16(car + CpuCarRecord::kStateChanged) == 0) {
    const int32_t pitch = int32_t(f_0600bf58(uint32_t(wrap_sub(int32_t(m.read32(car + CarRecord::kPitch)), t.x))));
    const int32_t yaw = int32_t(f_0600bf58(uint32_t(wrap_sub(int32_t(m.read32(car + CarRecord::kYaw)), t.y))));
    write_vec3(car + CarRecord::kPitch,
               {wrap_add(t.x, half_step_scale2(0xF333, -1, 0xF333, pitch)),
                wrap_add(t.y, half_step_scale2(0xE666, -1, 0xE666, yaw)), mac_shift(mac_term(yaw, 0xE666), 32)});
  } else {
    write_vec3(car + CarRecord::kPitch, t);
  }
  wheel_heights(car, ground);
  keep_velocity(car, handling, drag);
}

// The light step: applies the push, heads and turns the car, and moves it on by one spring contact
// under its centre: a surface bears it up against gravity with its orientation eased toward the
// ground's, a wall pushes it off and slows it.
void f_0600a7f4(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  auto word = [&](uint32_t field) { return int32_t(m.read32(car + field)); };
  apply_half_push(car);
  write_vec3(car + CpuCarRecord::kPushedVelocity, read_vec3(car + CarRecord::kVx));
  f_0600aeb4(car);

  const uint32_t handling = m.read32(car + CarRecord::kHandling);
  const PortStackFrame frame(Matrix34::kSize + Vector3::kSize + WheelContact::kSize);
  const uint32_t body = frame.address(), point = body + Matrix34::kSize, sample = point + Vector3::kSize;
  f_06017d24(body);
  f_06017dbc(body, uint32_t(wrap_add(word(CarRecord::kX), half_step(word(CarRecord::kVx)))),
             uint32_t(wrap_add(word(CarRecord::kY), half_step(word(CarRecord::kVy)))),
             uint32_t(wrap_add(word(CarRecord::kZ), half_step(word(CarRecord::kVz)))));
  f_06017fbc(body, uint32_t(word(CarRecord::kYaw)));
  f_06017f70(body, uint32_t(word(CarRecord::kPitch)));
  f_0601800c(body, uint32_t(word(CarRecord::kRoll)));
  f_0600bfdc(0, uint32_t(-0x6667), 0, body, point);
  const Vec3 q = read_vec3(point);
  const GroundUnder under = sample_ground(car, point, sample);
  WallDrag drag = {-1, int32_t(m.read32(handling + HandlingRecord::kGroundDrag))};
  int32_t height;
  if (under.kind != 0) {
    const int32_t gravity = int32_t(m.read32(kGravity));
    if (under.depth < 0) {
      set_compressions(car, 0);
    } else {
      const int32_t f = std::max(0, spring_force(car, handling, under.depth, gravity));
      const int32_t a = div_saturate(int64_t(mac_term(under.normal.y >> 8, f)), word(CarRecord::kMass));
      set_compressions(car, std::min(under.depth, kFullCompression));
      m.write32(car + CarRecord::kVy, uint32_t(wrap_add(word(CarRecord::kVy), half_step(a >> 4))));
    }
    m.write32(car + CarRecord::kVy, uint32_t(wrap_sub(word(CarRecord::kVy), half_step(gravity >> 16))));
    const PortStackFrame targets(Vector3::kSize);
    f_0600adcc(sample + WheelContact::kNormal, car + CarRecord::kVx, targets.address());
    const Vec3 t = read_vec3(targets.address());
    const int32_t goal[3] = {t.x, t.y, t.z};
    for (uint32_t axis = 0; axis < 3; ++axis) {
      const uint32_t at = car + CarRecord::kPitch + 4 * axis;
      const int32_t target = int32_t(f_0600bf58(uint32_t(goal[axis])));
      const int32_t off = int32_t(f_0600bf58(uint32_t(wrap_sub(int32_t(m.read32(at)), target))));
      m.write32(at, uint32_t(wrap_add(target, half_step_scale2(0xE666, -1, 0xE666, off))));
    }
    height = under.depth >> 4;
  } else {
    for (uint32_t axis : {0u, 2u}) {
      const int32_t n = (axis == 0 ? under.normal.x : under.normal.z) >> 8;
      const int32_t depth =
          half_stepping() ? apply_half_step_factor(wrap_add(under.depth, under.depth), half_step_decay_factor(0x8000))
                          : under.depth;
      int32_t push = orv::fx_mul(n, depth);
      if (!half_stepping()) push >>= 1;
      const uint32_t at = car + CarRecord::kPush + 4 * axis;
      m.write32(at, m.read32(at) + uint32_t(push));
    }
    drag = wall_drag(handling, under.depth);
    stand_wall_normal(car, sample);
    set_compressions(car, 0x19999);
    f_0600adcc(sample + WheelContact::kNormal, car + CarRecord::kVx, car + CarRecord::kPitch);
    height = under.depth;
  }
  wheel_heights(car, wrap_add(height, q.y));
  for (uint32_t axis : {CarRecord::kX, CarRecord::kY, CarRecord::kZ})
    m.write32(car + axis, uint32_t(wrap_add(word(axis), half_step(word(axis + 12)))));
  keep_velocity(car, handling, drag);
}


// The kinematic step: follows the route, measures the forward speed, applies half the push, heads
// straight for the target point, approaches the chosen speed (the lap target: no bend limit here)
// and turns toward the heading, then moves the car over the ground.
void cpu_kinematic_step(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  auto word = [&](uint32_t field) { return int32_t(m.read32(car + field)); };
  {
    const PortStackFrame frame(Matrix34::kSize);
    f_0600a3f0(car, frame.address());
    measure_forward_speed(car);
    m.write32(car + CpuCarRecord::kChosenSpeed, m.read32(car + CpuCarRecord::kLapTargetSpeed));
    apply_half_push(car);
    m.write32(car + CpuCarRecord::kPushedVelocity, m.read32(car + CarRecord::kVx));
    m.write32(car + CpuCarRecord::kPushedVelocity + 8, m.read32(car + CarRecord::kVz));
    const Vec3 h = flat_unit(wrap_sub(word(CpuCarRecord::kTargetX), word(CarRecord::kX)),
                             wrap_sub(word(CpuCarRecord::kTargetZ), word(CarRecord::kZ)));
    write_vec3(car + CpuCarRecord::kHeading, h);
    approach_and_turn(car, h);
  }
  f_0600a5f4(car);
}

// The route step: the whole push moves the car, which then runs at the chosen speed straight for
// the point on the route line half a segment ahead of its projection, standing on the line's kind
// 1 ground, its wheels 0.3 below it.
void cpu_route_step(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  auto word = [&](uint32_t field) { return int32_t(m.read32(car + field)); };
  m.write32(car + CpuCarRecord::kChosenSpeed, m.read32(car + CpuCarRecord::kLapTargetSpeed));
  m.write32(car + CarRecord::kX, uint32_t(wrap_add(word(CarRecord::kX), word(CarRecord::kPush))));
  m.write32(car + CarRecord::kZ, uint32_t(wrap_add(word(CarRecord::kZ), word(CarRecord::kPush + 8))));
  write_vec3(car + CarRecord::kPush, {});
  write_vec3(car + CpuCarRecord::kPushedVelocity, read_vec3(car + CarRecord::kVx));

  const uint32_t route = m.read32(car + CpuCarRecord::kRouteBase);
  const auto [i, q] = advance_route(car, route);
  const uint32_t on = q > 0x8000 ? 1 : 0;
  const Vec3 a = route_point(route, i + 1 + on), b = route_point(route, i + 2 + on);
  const int32_t f = q + 0x8000 - int32_t(on) * 0x10000;
  auto between = [f](int32_t p0, int32_t p1) { return mac_shift(mac_term(f, p1) + mac_term(0x10000 - f, p0), 16); };
  const Vec3 p = read_vec3(car + CarRecord::kX);
  const Vec3 h = unit_vector({wrap_sub(between(a.x, b.x), p.x), wrap_sub(between(a.y, b.y), p.y),
                              wrap_sub(between(a.z, b.z), p.z)});
  write_vec3(car + CpuCarRecord::kHeading, h);

  const int32_t speed = orv::fx_mul(word(CpuCarRecord::kChosenSpeed), 606);
  m.write32(car + CpuCarRecord::kSpeed, uint32_t(speed));
  const Vec3 v = {orv::fx_mul(h.x, speed), orv::fx_mul(h.y, speed), orv::fx_mul(h.z, speed)};
  write_vec3(car + CarRecord::kVx, v);
  const Vec3 moved = {wrap_add(p.x, half_step(v.x)), wrap_add(p.y, half_step(v.y)), wrap_add(p.z, half_step(v.z))};
  write_vec3(car + CarRecord::kX, moved);
  m.write16(car + CpuCarRecord::kWheelKinds, 0x1111);
  m.write32(car + CarRecord::kYaw, f_0601b794(uint32_t(h.z), orv::neg32(uint32_t(h.x))));
  for (uint32_t wheel = 0; wheel < 4; ++wheel)
    m.write32(car + CpuCarRecord::kWheelHeight + 4 * wheel, uint32_t(wrap_sub(moved.y, 0x4CCD)));
}

// The speed choice and the lateral offset. The curvature of the road ahead (the velocity against
// this segment, this segment against the one two on) sets the braking flag; while braking the
// speed allowed only falls, to the corner speed the look-ahead distance and the curvature give.
// The lateral offset moves toward the side of a car closing from behind, else toward the side
// away from the car ahead; in the air it follows the car's own place across the route.
void f_0600ab60(uint32_t car, uint32_t matrix) {
  orv::Machine& m = orv::Machine::instance();
  auto word = [&](uint32_t field) { return int32_t(m.read32(car + field)); };
  auto put = [&](uint32_t field, int32_t value) { m.write32(car + field, uint32_t(value)); };
  const HostMatrix frame = HostMatrix::load(matrix);
  const int32_t across = frame.row(0, read_vec3(car + CarRecord::kX));
  const int32_t ahead_across = frame.row(0, read_vec3(m.read32(car + CpuCarRecord::kCarAhead) + CarRecord::kX));

  // The choice's unit vectors are its own: they stay in host variables.
  const uint32_t route = m.read32(car + CpuCarRecord::kRouteBase);
  const uint32_t i = route_index(car);
  auto segment = [&](uint32_t k) {
    const Vec3 p0 = route_point(route, k), p1 = route_point(route, k + 1);
    return flat_unit(wrap_sub(p1.x, p0.x), wrap_sub(p1.z, p0.z));
  };
  const Vec3 u = flat_unit(word(CarRecord::kVx), word(CarRecord::kVz));
  const Vec3 s0 = segment(i), s2 = segment(i + 2);
  const int32_t bend = wrap_add(flat_cross(u, s0), flat_cross(s0, s2)) >> 1;
  const int32_t c = bend < 0 ? wrap_neg(bend) : bend;

  int32_t speed = word(CpuCarRecord::kLapTargetSpeed);
  int32_t lateral = word(CpuCarRecord::kLateralOffset), rate = 0x10000;
  const uint32_t behind = m.read32(car + CpuCarRecord::kCarBehind);
  const int32_t dx = wrap_sub(word(CarRecord::kX), int32_t(m.read32(behind + CarRecord::kX)));
  const int32_t dz = wrap_sub(word(CarRecord::kZ), int32_t(m.read32(behind + CarRecord::kZ)));
  if ((mac_term(dz, dz) >> 32) + (mac_term(dx, dx) >> 32) <= 30) {
    const Vec3 apart = flat_unit(dx, dz);
    const Vec3 closing = flat_unit(wrap_sub(int32_t(m.read32(behind + CarRecord::kVx)), word(CarRecord::kVx)),
                                   wrap_sub(int32_t(m.read32(behind + CarRecord::kVz)), word(CarRecord::kVz)));
    if (fx_sum3(apart.x, closing.x, apart.y, closing.y, apart.z, closing.z) > 0) {
      const int32_t side = flat_cross(apart, closing);
      const int32_t k = side < 0 ? wrap_neg(side) : side;
      if (k > 11403) {
        lateral = k;
        rate = 0xFF7C;
      }
    }
  } else {
    const int32_t range = word(CpuCarRecord::kLateralRange);
    lateral = ahead_across < 0 ? range : wrap_neg(range);
    rate = 0xFF7C;
  }

  const uint32_t look = i >= 280 ? i - 280 : i + 20;
  const int32_t distance = std::min(int32_t(f_0600bc7c(car + CarRecord::kX, route + kRoutePointSize * look)), 0xC80000);
  if (m.read16(car + CpuCarRecord::kBraking) != 0) {
    const int32_t corner = wrap_add(distance >> 2, int32_t(orv::mul32(uint32_t(wrap_sub(0x8000, c)), 300)));
    speed = std::max(corner, int32_t(m.read32(kLowestCornerSpeed)));
    if (word(CpuCarRecord::kCornerSpeed) > speed) put(CpuCarRecord::kCornerSpeed, speed);
    else speed = word(CpuCarRecord::kCornerSpeed);
    if (c < 0x1999) m.write16(car + CpuCarRecord::kBraking, 0);
  } else if ((c > 0x1999 || distance < 0xBE0000) && word(CpuCarRecord::kLapTargetSpeed) > 0) {
    put(CpuCarRecord::kCornerSpeed, word(CpuCarRecord::kLapTargetSpeed));
    m.write16(car + CpuCarRecord::kBraking, 1);
  }

  if (wrap_add(word(CpuCarRecord::kCompression), word(CpuCarRecord::kCompression + 4)) <= 0) {
    const int32_t range = word(CpuCarRecord::kLateralRange);
    int32_t offset = across;
    if (offset > range) offset = range;
    else if (offset < wrap_neg(range)) offset = wrap_neg(range);
    put(CpuCarRecord::kLateralOffset, offset);
    return;
  }
  if (m.read16(kSteerLateral) != 0) {
    const int32_t old = word(CpuCarRecord::kLateralOffset);
    const int32_t rest = wrap_sub(lateral, orv::fx_mul(wrap_sub(lateral, old), rate)) >> 1;
    int32_t offset = rest;
    if (half_stepping()) {
      // The same approach to rest over two half steps: the share 1 / (1 + sqrt(rate / 2)) each.
      const uint64_t share = ~uint64_t(0) / (uint64_t(half_step_scale_factor(rate >> 1)) + (uint64_t(1) << 32));
      offset = wrap_add(old, apply_half_step_factor(wrap_sub(rest, old), int64_t(share)));
    }
    put(CpuCarRecord::kLateralOffset, offset);
  }
  put(CpuCarRecord::kChosenSpeed, speed);
}

}  // namespace kelvarn::game
