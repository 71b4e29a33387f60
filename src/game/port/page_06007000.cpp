// page_06007000.cpp: routines at 0x06007000-0x06007fff.
#include "game/port/page_06007000.h"

#include <algorithm>
#include <optional>
#include <string>

#include "game/car_record.h"
#include "game/course_data.h"
#include "game/course_polygon.h"
#include "game/fixed_point.h"
#include "game/frame_words.h"
#include "game/guest_span.h"
#include "game/half_step.h"
#include "game/host_matrix.h"
#include "game/port/page_06008000.h"
#include "game/port/page_0601b000.h"
#include "game/port_stop.h"
#include "machine/fatal.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

constexpr int32_t kMaxRate = 0x33333;
constexpr int32_t kPushY = 0x199A, kLeastPush = 0xB73;
constexpr int32_t kDeepest = 0x33333;          // 3.2: deeper wheels are held here
constexpr uint32_t kDampingFactor = 0x060AA16C;
constexpr uint32_t kWheelOffsets = 0x06007674, kWheelOffsets16 = 0x06007924;  // 4 x 12 bytes
constexpr uint32_t kWallRetestTrap = 0x060070EC;
constexpr uint32_t kLeverArms = 0x060072BC;  // three words d, e, f
constexpr int32_t kMostSlip = 0x19220;
constexpr int64_t kWallPushScale = 0x117C9000000000;
constexpr int32_t kQuarterTurn = 102944;     // pi / 2
constexpr int32_t kSixth = 0x2AAAAAAB;        // 2^32 / 6
constexpr uint32_t kCameraAngles = 0x060AA9B0;  // player 1's camera record (angles at +22, +28)
constexpr uint32_t kCameraFirstAngle = 22, kCameraSecondAngle = 28;

int32_t word(uint32_t at) { return int32_t(orv::Machine::instance().read32(at)); }
void put(uint32_t at, int32_t v) { orv::Machine::instance().write32(at, uint32_t(v)); }
void add(uint32_t at, int32_t d) { put(at, wrap_add(word(at), d)); }
int32_t shl(int32_t v, uint32_t n) { return int32_t(uint32_t(v) << n); }

uint32_t wheel_contact(uint32_t car, uint32_t i) { return car + CarRecord::kWheelContacts + WheelContact::kSize * i; }

// The ground polygon under a wheel at (x, z) in ground units.
uint32_t wheel_ground(uint32_t routine, uint32_t car, uint32_t i, uint32_t x, uint32_t z, GroundCells& cells) {
  const uint32_t polygon = cells.polygon_under(car, x, z);
  // deviation: the game reads the kind and plane of "polygon 0" at guest address 0; stop instead.
  if (polygon == 0) raise_port_fatal(routine, "wheel " + std::to_string(i) + " over no ground polygon");
  return polygon;
}

int32_t dot_shift(uint32_t a, uint32_t b) {
  return mac_shift(mac_term(word(a), word(b)) + mac_term(word(a + 4), word(b + 4)) + mac_term(word(a + 8), word(b + 8)), 16);
}

}  // namespace

// The torques into the angular rates (1/2292, 1/2292, 1/1200), each held within 3.2.
void f_06007020(uint32_t car) {
  const int32_t factors[] = {0x1C97E7, 0x1C97E7, 0x369D03};
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t rate = car + CarRecord::kPitchRate + 4 * i;
    const int64_t next = int64_t(word(rate)) + half_step(orv::dmuls_hi(word(car + CarRecord::kTorque + 4 * i), factors[i]));
    put(rate, int32_t(std::clamp<int64_t>(next, -kMaxRate, kMaxRate)));
  }
}


// The wall re-test of the wheels that were over a wall, against the pushed pose: still over a
// wall stops the run; otherwise the ground under them is renewed. Then every wheel's current
// position becomes its displacement over the step.
void f_06007080(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t walls = m.read8(car + CarRecord::kWallWheels);
  GroundCells cells(car, kPlayerCarSize);
  for (uint32_t i = 0; i < 4; ++i) {
    if ((walls & (1u << i)) == 0) continue;
    const uint32_t wheel = car + CarRecord::kPredictedWheels + 12 * i;
    const uint32_t x = m.read32(wheel) << 4, z = m.read32(wheel + 8) << 4;
    const uint32_t polygon = wheel_ground(0x06007080, car, i, x, z, cells);
    const uint32_t kind = m.read16(polygon + GroundPolygon::kKind);
    const uint32_t contact = wheel_contact(car, i);
    if (kind == 0) {
      m.write32(car + CarRecord::kSpeedCopy, kWallRetestTrap);
      orv::raise_fatal("0x06007080: wheel over a ground polygon of kind 0 (trapa #9)");
    }
    m.write16(contact + WheelContact::kKind, kind);
    put(contact + WheelContact::kDepth, wrap_sub(int32_t(f_0600802c(x, z, polygon, contact)), shl(word(wheel + 4), 4)));
  }
  for (uint32_t i = 0; i < 12 * 4; i += 4)
    put(car + CarRecord::kWheelPositions + i, wrap_sub(word(car + CarRecord::kPredictedWheels + i), word(car + CarRecord::kWheelPositions + i)));
}

// The wheel forces into the body frame and from there into the torques (pitch, yaw, roll); their
// world-frame sum is the force. Against a wall the body-frame velocity adds pitch and roll.
void f_0600716c(uint32_t car) {
  // The matrix is turned and applied in host variables and left in the car's record.
  HostMatrix unposed = HostMatrix::identity();
  unposed.rotate_radians(wrap_neg(word(car + CarRecord::kRoll)), Axis::z);
  unposed.rotate_radians(wrap_neg(word(car + CarRecord::kPitch)), Axis::x);
  unposed.rotate_radians(wrap_neg(word(car + CarRecord::kYaw)), Axis::y);
  unposed.store(car + CarRecord::kBodyMatrix);
  const uint32_t body = car + CarRecord::kPredictedWheels, world = car + CarRecord::kWheelForces;
  for (uint32_t i = 0; i < 4; ++i) write_vec3(body + 12 * i, unposed.apply(read_vec3(world + 12 * i)));
  const auto f = [&](uint32_t i, uint32_t c) { return int64_t(word(body + 12 * i + 4 * c)); };
  const int64_t d = word(kLeverArms), e = word(kLeverArms + 4), g = word(kLeverArms + 8);
  const int64_t pitch = (f(1, 1) + f(0, 1) - f(3, 1) - f(2, 1)) * 0x159999A + d * (f(0, 2) + f(1, 2) + f(2, 2) + f(3, 2));
  const int64_t roll = (-f(0, 0) - f(1, 0) - f(2, 0) - f(3, 0)) * 0x333333 + g * (f(2, 1) - f(3, 1)) + e * (f(0, 1) - f(1, 1));
  const int64_t yaw = g * (f(3, 2) - f(2, 2)) + (f(2, 0) + f(3, 0) - f(0, 0) - f(1, 0)) * 0x159999A + e * (f(1, 2) - f(0, 2));
  const uint32_t torque = car + CarRecord::kTorque;
  put(torque, mac_shift(uint64_t(pitch), 24));
  put(torque + 4, mac_shift(uint64_t(yaw), 24));
  put(torque + 8, mac_shift(uint64_t(roll), 24));
  for (uint32_t c = 0; c < 12; c += 4)
    put(car + CarRecord::kForce + c, wrap_add(wrap_add(word(world + c), word(world + 12 + c)),
                                              wrap_add(word(world + 24 + c), word(world + 36 + c))));
  const int32_t depth = word(car + CarRecord::kWallDepth);
  if (depth == 0) return;
  write_vec3(body, unposed.apply(read_vec3(car + CarRecord::kVx)));
  const int32_t i = half_stepping() ? wrap_add(depth, depth) : depth;
  const int32_t vz = int32_t(uint32_t(uint64_t(int64_t(int32_t(orv::mul32(uint32_t(word(body + 8)), 5))) << 22 >> 16)));
  const int32_t vx = int32_t(uint32_t(uint64_t(int64_t(word(body)) * 0x3200000 >> 16)));
  add(torque, wrap_neg(orv::fx_mul(vz, i)));
  add(torque + 8, orv::fx_mul(vx, i));
}

// Contact, surface and suspension of the four wheels: packs the ground kinds, ORs their surface
// bits, runs each wheel's suspension and keeps the compressions for the partner terms.
void f_06007304(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  uint32_t kinds = 0, surface = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t kind = m.read16(car + CarRecord::kWheelContacts + WheelContact::kSize * i + WheelContact::kKind);
    kinds |= (kind & 15) << (4 * i);
    surface |= m.read16(kSurfaceBitsTable + 2 * kind);
  }
  m.write16(car + CarRecord::kWheelKinds, kinds);
  m.write16(car + CarRecord::kSurfaceBits, surface);
  m.write8(car + CarRecord::kPrevContact, m.read8(car + CarRecord::kContact));
  const uint32_t handling = m.read32(car + CarRecord::kHandling);
  uint32_t contact = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    const bool front = i < 2;
    const uint32_t spring = m.read32(handling + (front ? HandlingRecord::kFrontSpring : HandlingRecord::kRearSpring));
    const uint32_t damper = m.read32(handling + (front ? HandlingRecord::kFrontDamper : HandlingRecord::kRearDamper));
    const uint32_t heading = car + (front ? CarRecord::kFrontHeading : CarRecord::kBodyHeading);
    if (f_060073c8(car, spring, damper, car + CarRecord::kWheelSideSlips + 4 * i,
                   car + CarRecord::kCompressionCopy + 4 * (i ^ 1), car + CarRecord::kWheelForces + 12 * i, heading,
                   car + CarRecord::kWheelPositions + 12 * i, car + CarRecord::kPredictedWheels + 12 * i,
                   car + CarRecord::kCompression + 4 * i, car + CarRecord::kWheelContacts + WheelContact::kSize * i) != 0)
      contact |= 1u << i;
  }
  m.write8(car + CarRecord::kContact, contact);
  for (uint32_t i = 0; i < 16; i += 4) m.write32(car + CarRecord::kCompressionCopy + i, m.read32(car + CarRecord::kCompression + i));
}

namespace {

// The sine of the angle between a motion and a heading in the x-z plane, negative when the motion
// slips to the heading's right; none when the motion has no x-z part.
std::optional<int32_t> slip_sine(uint32_t heading, uint32_t motion) {
  const int32_t dx = word(motion), dz = word(motion + 8);
  const int32_t hx = word(heading), hz = word(heading + 8);
  const int32_t n = mac_shift(mac_term(dx, dx) + mac_term(dz, dz), 16);
  if (n == 0) return std::nullopt;
  const int32_t along = fx_sum2(dx, hx, dz, hz);
  const int32_t q = div_saturate(int64_t(along) * along, n);
  if (q >= 0x10000) return 0;
  const int32_t slip = int32_t(f_0601b8cc(uint32_t(0x10000 - q)));
  return int64_t(mac_term(dx, hz) - mac_term(hx, dz)) < 0 ? wrap_neg(slip) : slip;
}

}  // namespace

// One wheel's suspension: spring and damper force along the ground normal for its depth, and its
// side slip (the sine of the angle between its motion and its heading) and ground speed.
// Returns 1 on the ground, 0 off it.
uint32_t f_060073c8(uint32_t car, uint32_t spring, uint32_t damper, uint32_t side_slip, uint32_t partner,
                    uint32_t force, uint32_t heading, uint32_t displacement, uint32_t predicted, uint32_t compression,
                    uint32_t contact) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t ground_speed = side_slip + (CarRecord::kWheelGroundSpeeds - CarRecord::kWheelSideSlips);
  const uint32_t ground_height = compression + (CarRecord::kGroundHeight - CarRecord::kCompression);
  int32_t depth = word(contact + WheelContact::kDepth);
  put(ground_height, wrap_add(word(predicted + 4), depth >> 4));
  const int32_t fs = word(car + CarRecord::kForceScale);
  if (m.read16(contact + WheelContact::kKind) == 0 || depth < 0) {
    put(compression, 0);
    for (uint32_t i = 0; i < 12; i += 4) put(force + i, 0);
    // Beside a loaded partner the wheel in the air is pulled down a little.
    if (word(partner) > 0) {
      const int32_t ny3 = int32_t(orv::mul32(uint32_t(word(contact + 4)), 3));
      put(force + 4, orv::fx_mul(ny3 >> 6, depth));
    }
    put(side_slip, 0);
    put(ground_speed, 0);
    return 0;
  }
  const int32_t stiffness = mac_shift(mac_term(int32_t(orv::mul32(spring, 100)), fs), 24);
  int32_t spring_force = mac_shift(mac_term(depth, stiffness), 24);
  if (depth > kDeepest) {
    put(contact + WheelContact::kDepth, kDeepest);
    spring_force = wrap_add(spring_force, int32_t(orv::mul32(uint32_t(depth - kDeepest), 250)));
    depth = kDeepest;
  }
  const int32_t k = orv::dmuls_hi(orv::fx_mul(word(kDampingFactor), int32_t(damper)), fs);
  int32_t d = wrap_sub(word(compression), depth);
  if (half_stepping()) d = wrap_add(d, d);
  if (d > -128 && d < 128) d = d < 0 ? -d : d;
  put(compression, depth);
  const int32_t e = std::max(wrap_sub(spring_force, orv::fx_mul(k, d)), 0);
  for (uint32_t i = 0; i < 12; i += 4) put(force + i, mac_shift(mac_term(word(contact + i), e), 24));

  const int32_t speed = int32_t(f_06007bac(displacement));
  const std::optional<int32_t> slip = speed == 0 ? std::nullopt : slip_sine(heading, displacement);
  put(side_slip, slip.value_or(0));
  put(ground_speed, slip ? speed : 0);
  return 1;
}

// The side-slip sine alone of a motion against a heading, as a wheel's; a motion of no length
// gives 0 and clears the ground speed word 16 bytes into the record.
uint32_t f_060074ec(uint32_t heading, uint32_t motion, uint32_t record) {
  if (f_06007bac(motion) == 0) {
    put(record + (CarRecord::kWheelGroundSpeeds - CarRecord::kWheelSideSlips), 0);
    return 0;
  }
  return uint32_t(slip_sine(heading, motion).value_or(0));
}

// The body slip angle (between the velocity and the body heading) and its rate, the body heading
// and the front wheels' heading.
void f_0600755c(uint32_t car) {
  const int32_t vx = word(car + CarRecord::kVx), vy = word(car + CarRecord::kVy), vz = word(car + CarRecord::kVz);
  const int32_t s = mac_shift(mac_term(vx, vx) + mac_term(vy, vy) + mac_term(vz, vz), 16);
  // The matrix is turned in host variables and left in the car's record.
  HostMatrix turned = HostMatrix::identity();
  turned.rotate_radians(word(car + CarRecord::kYaw), Axis::y);
  const uint32_t heading = car + CarRecord::kBodyHeading;
  write_vec3(heading, turned.third_column());
  int32_t angle = 0, rate = 0;
  if (s > 0x199A) {
    const int32_t c = mac_shift(mac_term(vx, word(heading + 8)) - mac_term(word(heading), vz), 16);
    const int32_t c2 = orv::fx_mul(c, c);
    angle = int32_t(f_0601b794(uint32_t(wrap_sub(s, c2)), uint32_t(c2)));
    if (c < 0) angle = wrap_neg(angle);
    angle = std::clamp(angle, -kMostSlip, kMostSlip);
    rate = wrap_sub(angle, word(car + CarRecord::kSlipAngle));
    if (half_stepping()) rate = wrap_add(rate, rate);
  }
  put(car + CarRecord::kSlipAngleRate, rate);
  put(car + CarRecord::kSlipAngle, angle);
  turned.rotate_radians(word(car + CarRecord::kWheelAngle), Axis::y);
  turned.store(car + CarRecord::kBodyMatrix);
  write_vec3(car + CarRecord::kFrontHeading, turned.third_column());
}

// The third column of a matrix with its translation: (m2 + m3, m6 + m7, m10 + m11).
void f_060075f0(uint32_t matrix, uint32_t out) { write_vec3(out, HostMatrix::load(matrix).third_column()); }

// The four wheel positions of a pose: the body matrix placed at the position and turned by the
// angles (yaw, pitch, roll order), applied to the wheel offsets.
// The matrix is built and applied in host variables and left in the car's record.
void f_0600760c(uint32_t car, uint32_t out, uint32_t angles, uint32_t position) {
  const Vec3 p = read_vec3(position);
  const HostMatrix body = posed_matrix(&p, read_vec3(angles));
  body.store(car + CarRecord::kBodyMatrix);
  for (uint32_t k = 0; k < 4; ++k) write_vec3(out + 12 * k, body.apply(read_vec3(kWheelOffsets + 12 * k)));
}

// The wheels of the predicted pose over the ground and the walls: each wall wheel gets a push,
// and the pushes move the velocity, the predicted position, the yaw rate and the predicted yaw.
void f_06007718(uint32_t car, uint32_t px, uint32_t py, uint32_t pz) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t angles = car + CarRecord::kPredictedAngles;
  // The body matrix is turned in host variables and left in the car's record; the wheels' arms
  // stay in host variables.
  const HostMatrix body = posed_matrix(nullptr, read_vec3(angles));
  body.store(car + CarRecord::kBodyMatrix);
  const int32_t predicted[] = {int32_t(px), int32_t(py), int32_t(pz)};
  for (uint32_t i = 0; i < 4; ++i) {
    const Vec3 arm = body.apply(read_vec3(kWheelOffsets16 + 12 * i));
    const int32_t v[] = {arm.x, arm.y, arm.z};
    for (uint32_t c = 0; c < 3; ++c) {
      put(car + CarRecord::kFrontHeading + 12 * i + 4 * c, v[c] >> 4);
      put(car + CarRecord::kPredictedWheels + 12 * i + 4 * c, wrap_add(shl(predicted[c], 4), v[c]));
    }
  }
  int32_t depth = 0;
  uint32_t walls = 0;
  // Between the wheels only the car's record is written.
  GroundCells cells(car, kPlayerCarSize);
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t wheel = car + CarRecord::kPredictedWheels + 12 * i;
    const uint32_t x = m.read32(wheel), y = m.read32(wheel + 4), z = m.read32(wheel + 8);
    const uint32_t polygon = wheel_ground(0x06007718, car, i, x, z, cells);
    const uint32_t kind = m.read16(polygon + GroundPolygon::kKind);
    const uint32_t contact = wheel_contact(car, i);
    const uint32_t push = car + CarRecord::kWheelForces + 12 * i;
    m.write16(contact + WheelContact::kKind, kind);
    if (kind != 0) {
      put(contact + WheelContact::kDepth, int32_t(f_0600802c(x, z, polygon, contact) - y));
      for (uint32_t c = 0; c < 12; c += 4) put(push + c, 0);
      continue;
    }
    // The stored depth is the largest of the wall wheels so far, as the game keeps it.
    depth = std::max(depth, int32_t(f_06008060(x, z, polygon, contact)));
    put(contact + WheelContact::kDepth, depth);
    f_060078a4(car, contact, push, car + CarRecord::kFrontHeading + 12 * i);
    walls |= 1u << i;
  }
  m.write8(car + CarRecord::kWallWheels, walls);
  put(car + CarRecord::kWallDepth, depth);
  if (depth == 0) return;
  int32_t sum_x = 0, sum_z = 0, turn = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t push = car + CarRecord::kWheelForces + 12 * i, offset = car + CarRecord::kFrontHeading + 12 * i;
    sum_x = wrap_add(sum_x, word(push));
    sum_z = wrap_add(sum_z, word(push + 8));
    turn = wrap_add(turn, mac_shift(mac_term(word(push + 8), word(offset)) - mac_term(word(push), word(offset + 8)), 16));
  }
  add(car + CarRecord::kVx, orv::dmuls_hi(sum_x, 0x418937));
  add(car + CarRecord::kVz, orv::dmuls_hi(sum_z, 0x418937));
  put(car + CarRecord::kPredictedPosition, wrap_add(word(car + CarRecord::kX), word(car + CarRecord::kVx)));
  put(car + CarRecord::kPredictedPosition + 8, wrap_add(word(car + CarRecord::kZ), word(car + CarRecord::kVz)));
  add(car + CarRecord::kYawRate, orv::dmuls_hi(turn, 0x1C97E70));
  put(angles + 4, wrap_add(word(car + CarRecord::kYaw), word(car + CarRecord::kYawRate) >> 4));
}

// One wheel's push out of a wall: along the wall normal, by the depth over the wheel's
// effective inertia about the contact.
void f_060078a4(uint32_t car, uint32_t contact, uint32_t push, uint32_t offset) {
  const uint32_t t1 = car + CarRecord::kBodyMatrix, t2 = car + CarRecord::kBodyMatrix + 12;
  f_06007b0c(contact, offset, t1);
  f_06007b0c(t1, contact, t2);
  const int32_t length = int32_t(f_06007bac(t2));
  const uint64_t along = mac_term(word(t2), word(offset)) + mac_term(word(t2 + 4), word(offset + 4)) +
                         mac_term(word(t2 + 8), word(offset + 8));
  const int32_t o = length == 0 ? word(offset + 8) : div_saturate(int64_t(along), length);
  const int32_t e = wrap_add(word(car + CarRecord::kPitchInertia), orv::fx_mul(word(car + CarRecord::kMass), o));
  const int32_t k = div_saturate(kWallPushScale, e);
  const int32_t b = orv::fx_mul(word(contact + WheelContact::kDepth), k);
  for (uint32_t c = 0; c < 12; c += 4) put(push + c, mac_shift(mac_term(word(contact + c), b), 24));
}

// The collision push: a push above a small size moves the car by 0.4 of it and adds 0.6 of it
// to the velocity (its y to the height alone, held within 0.1), then is cleared.
void f_06007954(uint32_t car) {
  const uint32_t push = car + CarRecord::kPush;
  const int32_t px = word(push), pz = word(push + 8);
  const int32_t py = std::clamp(word(push + 4), -kPushY, kPushY);
  put(push + 4, py);
  if (mac_shift(mac_term(px, px) + mac_term(pz, pz) + mac_term(py, py), 16) <= kLeastPush) return;
  add(car + CarRecord::kVx, orv::fx_mul(px, 0x999A));
  add(car + CarRecord::kVz, orv::fx_mul(pz, 0x999A));
  add(car + CarRecord::kX, orv::fx_mul(px, 0x6666));
  add(car + CarRecord::kZ, orv::fx_mul(pz, 0x6666));
  add(car + CarRecord::kY, py);
  for (uint32_t i = 0; i < 12; i += 4) put(push + i, 0);
}

// Two-player catch-up: the trailing car gets a shorter gearing and more force, by how far
// behind it is (in laps and markers, at most 38).
void f_060079e8() {
  orv::Machine& m = orv::Machine::instance();
  if (!(m.read8(0x060AA826) & 1)) return;
  const bool first_leads = m.read8(kPlayerCar1 + CarRecord::kPlace) == 1;
  const uint32_t leader = first_leads ? kPlayerCar1 : kSecondCar, trailer = first_leads ? kSecondCar : kPlayerCar1;
  const auto progress = [&](uint32_t car) {
    return orv::sext16(m.read16(car + CarRecord::kLapMarks)) * 256 + orv::sext16(m.read16(car + CarRecord::kLapMarker));
  };
  const int32_t gap = std::min(progress(leader) - progress(trailer), 38);
  const uint32_t base = m.read32(0x060AA100);
  m.write32(leader + CarRecord::kRatioScale, 0x30000);
  m.write32(leader + CarRecord::kForceScale, base);
  m.write32(trailer + CarRecord::kRatioScale, uint32_t(731 - gap) << 8);
  m.write32(trailer + CarRecord::kForceScale, base + (uint32_t(gap + 37) << 18));
}

// The finish pose of the course from a table of 36-byte entries: position, angles and velocity;
// push, angular rates and steering cleared, the suspension settled.
void f_06007ab0(uint32_t car) { f_06007ab2(car, kFinishPoses); }

void f_06007ab2(uint32_t car, uint32_t table) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t entry = table + kFinishPoseSize * uint32_t(orv::sext16(m.read16(kCourseNumber)));
  const uint32_t fields[] = {CarRecord::kX,   CarRecord::kY,  CarRecord::kZ,  CarRecord::kPitch, CarRecord::kYaw,
                             CarRecord::kRoll, CarRecord::kVx, CarRecord::kVy, CarRecord::kVz};
  for (uint32_t i = 0; i < 9; ++i) m.write32(car + fields[i], m.read32(entry + 4 * i));
  for (uint32_t i = 0; i < 6; ++i) m.write32(car + CarRecord::kPush + 4 * i, 0);  // push and rates
  m.write32(car + CarRecord::kWheelAngle, 0);
  for (uint32_t i = 0; i < 4; ++i) m.write32(car + CarRecord::kCompression + 4 * i, 0x23D70);
}

// The cross product a x b, each component >> 24.
void f_06007b0c(uint32_t a, uint32_t b, uint32_t out) {
  const int32_t ax = word(a), ay = word(a + 4), az = word(a + 8);
  const int32_t bx = word(b), by = word(b + 4), bz = word(b + 8);
  put(out, mac_shift(mac_term(ay, bz) - mac_term(az, by), 24));
  put(out + 4, mac_shift(mac_term(az, bx) - mac_term(ax, bz), 24));
  put(out + 8, mac_shift(mac_term(ax, by) - mac_term(ay, bx), 24));
}

// (a . b) / |a|, or b's z when a has no length.
uint32_t f_06007b6c(uint32_t a, uint32_t b) {
  const int32_t length = int32_t(f_06007bac(a));
  if (length == 0) return uint32_t(word(b + 8));
  const uint64_t dot = mac_term(word(a), word(b)) + mac_term(word(a + 4), word(b + 4)) + mac_term(word(a + 8), word(b + 8));
  return uint32_t(div_saturate(int64_t(dot), length));
}

// A vector's length: sqrt((x^2 + y^2 + z^2) >> 16).
uint32_t f_06007bac(uint32_t vector) {
  const int32_t x = word(vector), y = word(vector + 4), z = word(vector + 8);
  return f_0601b8cc(uint32_t(mac_shift(mac_term(x, x) + mac_term(y, y) + mac_term(z, z), 16)));
}

// A vector through a matrix's rotation: out k = (row k . vector) >> 16, rows 16 bytes apart.
void f_06007c3c(uint32_t matrix, uint32_t vector, uint32_t out) {
  for (uint32_t k = 0; k < 3; ++k) {
    const uint32_t row = matrix + 16 * k;
    put(out + 4 * k, fx_sum3(word(row), word(vector), word(row + 4), word(vector + 4), word(row + 8), word(vector + 8)));
  }
}

// The angle from vector a to vector b about y, in 16.16 radians.
uint32_t f_06007c7c(uint32_t a, uint32_t b) {
  const int32_t p = dot_shift(a, a), q = dot_shift(b, b), n = dot_shift(a, b);
  const int32_t h = orv::fx_mul(n, n);
  int32_t l = int32_t(f_0601b794(uint32_t(wrap_sub(orv::fx_mul(p, q), h)), uint32_t(h)));
  if (n < 0) l = wrap_neg(l);
  const bool clockwise = int64_t(mac_term(word(a), word(b + 8)) - mac_term(word(b), word(a + 8))) < 0;
  return uint32_t(clockwise ? wrap_sub(l, kQuarterTurn) : wrap_sub(kQuarterTurn, l));
}

// The course heading: the angle from the course direction to the body heading, and its quadrant.
void f_06007cf8(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t direction = car + CarRecord::kPredictedWheels;
  put(direction, word(car + CarRecord::kCourseDirX));
  put(direction + 4, 0);
  put(direction + 8, word(car + CarRecord::kCourseDirZ));
  const int32_t angle = int32_t(f_06007c7c(direction, car + CarRecord::kBodyHeading));
  put(car + CarRecord::kCourseAngle, angle);
  m.write8(car + CarRecord::kCourseQuadrant, uint32_t((orv::dmuls_hi(angle, 0x28BE60DB) - 0x6000) >> 14) & 3);
}

// The facing sector of the course direction seen from player 1's camera.
void f_06007d2c(uint32_t car) { f_06007d2e(car, kCameraAngles); }

// The facing sector (0-15) of the course direction seen from a camera record's two angles.
void f_06007d2e(uint32_t car, uint32_t camera) {
  orv::Machine& m = orv::Machine::instance();
  const int32_t course = int32_t(f_0601b7c0(m.read32(car + CarRecord::kCourseDirX), m.read32(car + CarRecord::kCourseDirZ)));
  const int32_t view = orv::sext16(m.read16(camera + kCameraFirstAngle)) + orv::sext16(m.read16(camera + kCameraSecondAngle));
  m.write8(car + CarRecord::kFacingSector, uint32_t(4 - (wrap_add(wrap_add(course, view), 4095) >> 12)) & 15);
}

// A point of the uniform cubic B-spline over four control points at t (0..1), for three rows.
void f_06007ddc(uint32_t t, uint32_t points, uint32_t out) {
  const int32_t u = int32_t(t), t2 = orv::fx_mul(u, u), t3 = orv::fx_mul(u, t2), r = 0x10000 - u;
  const int32_t w[] = {orv::dmuls_hi(orv::fx_mul(orv::fx_mul(r, r), r), kSixth), (t3 >> 1) - t2 + 43691,
                       (u >> 1) + (t2 >> 1) - (t3 >> 1) + 10923, orv::dmuls_hi(t3, kSixth)};
  for (uint32_t k = 0; k < 3; ++k) {
    uint64_t sum = 0;
    for (uint32_t j = 0; j < 4; ++j) sum += mac_term(w[j], word(points + 16 * k + 4 * j));
    put(out + 4 * k, mac_shift(sum, 16));
  }
}

// The section and track polygon under a driven car: its section, the section spans for this kind
// of race, the course direction, the checkpoint byte, the split point and the lap marker.
void f_06007eac(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t x = m.read32(car + CarRecord::kX), z = m.read32(car + CarRecord::kZ);
  const uint32_t section = f_06007f3c(x, z, section_cell_word(x, z), kSectionPolygons, SectionPolygon::kSize, car);
  const uint32_t spans = orv::sext16(m.read16(kGameMode)) == 10 ? SectionPolygon::kTwoPlayerSpans
                                                                  : SectionPolygon::kSpans;
  m.write8(car + CarRecord::kSectionSpans, m.read8(section + spans) | m.read8(section + SectionPolygon::kSecondSpans) << 4);
  m.write8(car + CarRecord::kPrevSection, m.read8(car + CarRecord::kSection));
  m.write8(car + CarRecord::kSection, m.read8(section + SectionPolygon::kSection));
  const uint32_t track = enter_track_polygon(car, x, z);
  m.write8(car + CarRecord::kCheckpoint, m.read8(track + TrackPolygon::kCheckpoint));
  m.write8(car + CarRecord::kSplitPoint, m.read8(track + TrackPolygon::kSplitPoint));
}

uint32_t enter_track_polygon(uint32_t car, uint32_t x, uint32_t z) {
  orv::Machine& m = orv::Machine::instance();
  const int32_t section = orv::sext8(m.read8(car + CarRecord::kSection));
  const uint32_t list_word = kTrackLists + 4 * uint32_t(section);
  const uint32_t track = f_06007f3c(x, z, list_word, kTrackPolygons, TrackPolygon::kSize, car);
  m.write16(car + CarRecord::kPrevLapMarker, m.read16(car + CarRecord::kLapMarker));
  m.write32(car + CarRecord::kCourseDirX, m.read32(track + TrackPolygon::kDirectionX));
  m.write32(car + CarRecord::kCourseDirZ, m.read32(track + TrackPolygon::kDirectionZ));
  m.write16(car + CarRecord::kLapMarker, m.read8(track + TrackPolygon::kNumber));
  return track;
}

// Walks a list of section or track polygons (u8 count, u8 numbers; polygon k at base + size k)
// for the one that holds (x, z), in car units. A list word of 0, or no list word for a point off
// the grid, is an empty list.
uint32_t f_06007f3c(uint32_t x, uint32_t z, uint32_t list_word, uint32_t base, uint32_t size, uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t list = list_word == 0 ? 0 : near_record(list_word, 4).read32(0);
  const uint32_t count = list == 0 ? 0 : near_record(list, 1).read8(0);
  const GuestRecord numbers = near_record(list + 1, count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t polygon = base + size * numbers.read8(i);
    switch (point_side(polygon + SectionPolygon::kVertices, x, z, false)) {
      case PolygonSide::inside: return polygon;
      case PolygonSide::reversed:
        m.write32(car + CarRecord::kSpeedCopy, kReversedListedTrap);
        orv::raise_fatal("0x06007f3c: point inside a reversed ground polygon (trapa #9)");
      case PolygonSide::outside: break;
    }
  }
  m.write32(car + CarRecord::kSpeedCopy, kOutsideListedTrap);
  orv::raise_fatal("0x06007f3c: point outside every listed ground polygon (trapa #9)");
}

}  // namespace kelvarn::game
