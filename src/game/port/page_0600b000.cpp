// page_0600b000.cpp: routines at 0x0600b000-0x0600bfff.
#include "game/port/page_0600b000.h"

#include <algorithm>

#include "game/car_record.h"
#include "game/fixed_point.h"
#include "game/geometry_records.h"
#include "game/guest_span.h"
#include "game/half_step.h"
#include "game/half_step_scale.h"
#include "game/host_matrix.h"
#include "game/matrix_rotation.h"
#include "game/port/page_06008000.h"
#include "game/port/page_0600a000.h"
#include "game/port/page_0600c000.h"
#include "game/port/page_06017000.h"
#include "game/port/page_06018000.h"
#include "game/port/page_0601b000.h"
#include "game/port_stack.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

int32_t word_at(uint32_t at) { return int32_t(near_record(at, 4).read32(0)); }
uint64_t square(int32_t v) { return mac_term(v, v); }
int32_t magnitude(int32_t v) { return v < 0 ? wrap_neg(v) : v; }

// Guest data of the CPU cars' physics step.
constexpr uint32_t kGravity = 0x060AA100;       // also the springs' scale
constexpr uint32_t kDampingScale = 0x060AA16C;
constexpr uint32_t kWheelOffsets = 0x0600B824;  // 4 x 12 bytes, body frame
constexpr uint32_t kCornerOffsets = 0x0600BC38;
constexpr uint32_t kDriftGrip = 0x0600B854, kFlaggedDriftGrip = 0x0600BA14;
constexpr int32_t kFullCompression = 0x33333;
constexpr int32_t kMostTilt = 0x6488;
constexpr int32_t kMostDrift = 0x1921F;

// The physics step's frame on the port stack.
struct StepFrame {
  static constexpr uint32_t kSize = 352;
  static constexpr uint32_t kRoute = 0;
  static constexpr uint32_t kPosition = 4;      // predicted x, y, z
  static constexpr uint32_t kAngles = 16;       // predicted pitch, yaw, roll
  static constexpr uint32_t kForce = 28;        // x, y, z
  static constexpr uint32_t kTorque = 40;       // about X, Y, Z
  static constexpr uint32_t kPenetration = 52;  // deepest corner in a wall
  static constexpr uint32_t kGaps = 56;         // s32 x 4: wheel above the ground (height term >> 4)
  static constexpr uint32_t kWheelPoints = 72;  // 12 x 4, at the predicted pose
  static constexpr uint32_t kWheelForces = 120; // 12 x 4
  static constexpr uint32_t kMask = 192;
  static constexpr uint32_t kSamples = 272;     // WheelContact x 4
};

// The pointers (and the quarter mass) one wheel's contact works with.
struct WheelBlock {
  static constexpr uint32_t kPoint = 0, kCompression = 4, kHeight = 8, kQuarterMass = 12;
  static constexpr uint32_t kForce = 16, kGap = 20, kKinds = 24;
  static constexpr uint32_t kSize = 28;
};

Vec3 half_step_on(Vec3 p, Vec3 v) {
  return {wrap_add(p.x, half_step(v.x)), wrap_add(p.y, half_step(v.y)), wrap_add(p.z, half_step(v.z))};
}

int32_t doubled_at_60hz(int32_t v) { return half_stepping() ? wrap_add(v, v) : v; }

// The drift torque about Y: the rear wheels sliding across the car's heading (S the sum of their
// sideways shares, U their movement) against the grip of the route point's surface.
int32_t drift_torque(uint32_t car, uint32_t route, int32_t s, int32_t u) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t flags = m.read8(route + 16 * route_index(car) + 12);
  const int32_t grip = int32_t(m.read32((flags & 0x80) != 0 ? kFlaggedDriftGrip : kDriftGrip));
  const int32_t factor = int32_t(m.read32(m.read32(car + CarRecord::kHandling) + HandlingRecord::kRearGrip));
  int32_t x = orv::dmuls_hi(int32_t(m.read32(kGravity)), orv::fx_mul(factor, int32_t(orv::mul32(uint32_t(grip), 1000))));
  const int32_t w = std::min(magnitude(orv::fx_mul(s, 0x3243F)), kMostDrift);
  x = orv::fx_mul(x, int32_t(f_0601b764(uint32_t(w))));
  if (s >= 0) x = wrap_neg(x);
  const int32_t y = orv::fx_mul(u, magnitude(s));
  if (y < 1310) x = orv::fx_mul(x, int32_t(orv::mul32(50, uint32_t(y))));
  return int32_t(orv::mul32(5, uint32_t(x))) >> 2;
}

// A tilt angle pulled back toward level while it still grows: by 0.8 of its square.
int32_t level_tilt(int32_t angle, int32_t rate) {
  if (!((angle > 0 && rate > 0) || (angle < 0 && rate < 0))) return angle;
  const int32_t loss = orv::fx_mul(0xCCCC, orv::fx_mul(angle, angle));
  return wrap_sub(angle, half_step(angle > 0 ? loss : wrap_neg(loss)));
}

int32_t wrap_tilt(int32_t angle) { return std::clamp(int32_t(f_0600bf58(uint32_t(angle))), -kMostTilt, kMostTilt); }

// The lengths both pair builders divide by: g across (z, x), l of the whole direction.
struct DirectionLengths {
  Vec3 d;
  int32_t g, l;
};
DirectionLengths direction_lengths(Vec3 d) {
  const uint64_t across = square(d.z) + square(d.x);
  return {d, int32_t(wide_sqrt(across)), int32_t(wide_sqrt(across + square(d.y)))};
}

void write_pair(uint32_t output, TurnPairs p) {
  orv::Machine& m = orv::Machine::instance();
  m.write32(output, uint32_t(p.s0));
  m.write32(output + 4, uint32_t(p.c0));
  m.write32(output + 8, uint32_t(p.s1));
  m.write32(output + 12, uint32_t(p.c1));
}

// The matrix at `matrix` turned in host variables by the direction at `direction`, written back.
template <typename Turn>
void turn_guest_matrix(uint32_t matrix, uint32_t direction, Turn turn) {
  HostMatrix turned = HostMatrix::load(matrix);
  turn(turned, read_vec3(direction));
  turned.store(matrix);
}

TurnPairs read_pair(uint32_t pair) {
  const GuestRecord p = near_record(pair, 16);
  return {int32_t(p.read32(0)), int32_t(p.read32(4)), int32_t(p.read32(8)), int32_t(p.read32(12))};
}

}  // namespace

// The full physics step of a CPU car: the push, the heading and speed choice's turn, then a rigid
// body on four sprung wheels at the pose the velocities predict, with its corners pushed out of
// walls, the rear's drift, the inertia of the turn, the wheel forces' torques, gravity and drag.
void f_0600b028(uint32_t car, uint32_t route) {
  orv::Machine& m = orv::Machine::instance();
  const GuestRecord record = near_record(car, kCpuCarSize);
  auto word = [&](uint32_t field) { return int32_t(record.read32(field)); };
  auto put = [&](uint32_t field, int32_t v) { record.write32(field, uint32_t(v)); };
  const PortStackFrame step(StepFrame::kSize);
  const uint32_t f = step.address();
  const GuestRecord frame = near_record(f, StepFrame::kSize);
  frame.write32(StepFrame::kRoute, route);

  const int32_t px = word(CarRecord::kPush), pz = word(CarRecord::kPush + 8);
  put(CarRecord::kVx, wrap_add(word(CarRecord::kVx), px));
  put(CarRecord::kVz, wrap_add(word(CarRecord::kVz), pz));
  put(CarRecord::kX, wrap_add(word(CarRecord::kX), half_step(px >> 1)));
  put(CarRecord::kZ, wrap_add(word(CarRecord::kZ), half_step(pz >> 1)));
  write_vec3(record, CarRecord::kPush, {});
  write_vec3(record, CpuCarRecord::kPushedVelocity, read_vec3(record, CarRecord::kVx));
  f_0600aeb4(car);

  const uint32_t handling = record.read32(CarRecord::kHandling);
  const GuestRecord handling_record = near_record(handling, HandlingRecord::kSize);
  auto h = [&](uint32_t field) { return int32_t(handling_record.read32(field)); };
  const int32_t gravity = int32_t(m.read32(kGravity));
  const int32_t mass = word(CarRecord::kMass);
  const Vec3 position = read_vec3(record, CarRecord::kX), angles = read_vec3(record, CarRecord::kPitch);
  write_vec3(frame, StepFrame::kPosition, half_step_on(position, read_vec3(record, CarRecord::kVx)));
  write_vec3(frame, StepFrame::kAngles, half_step_on(angles, read_vec3(record, CarRecord::kPitchRate)));
  frame.write32(StepFrame::kPenetration,
                f_0600b9b8(car, f + StepFrame::kPosition, f + StepFrame::kAngles, f + StepFrame::kSamples));

  // The step's matrices and the rear wheels' moves are the step's own: they stay in host variables.
  const Vec3 predicted = read_vec3(frame, StepFrame::kPosition);
  const HostMatrix then_pose = posed_matrix(&predicted, read_vec3(frame, StepFrame::kAngles));
  Vec3 points[4];
  for (uint32_t k = 0; k < 4; ++k) {
    points[k] = then_pose.apply(read_vec3(kWheelOffsets + 12 * k));
    write_vec3(frame, StepFrame::kWheelPoints + 12 * k, points[k]);
  }
  const HostMatrix now_pose = posed_matrix(&position, angles);
  Vec3 rear_moves[2];
  for (uint32_t k = 2; k < 4; ++k) {
    const Vec3 now = now_pose.apply(read_vec3(kWheelOffsets + 12 * k)), then = points[k];
    rear_moves[k - 2] = {doubled_at_60hz(wrap_sub(then.x, now.x)), doubled_at_60hz(wrap_sub(then.y, now.y)),
                         doubled_at_60hz(wrap_sub(then.z, now.z))};
  }

  record.write16(CpuCarRecord::kWheelKinds, 0);
  uint32_t mask = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    const WheelTargets targets = {f + StepFrame::kWheelPoints + 12 * i, car + CpuCarRecord::kCompression + 4 * i,
                                  car + CpuCarRecord::kWheelHeight + 4 * i, uint32_t(mass >> 2),
                                  f + StepFrame::kWheelForces + 12 * i, f + StepFrame::kGaps + 4 * i,
                                  car + CpuCarRecord::kWheelKinds};
    mask = 2 * mask + wheel_contact(car, targets, i, f + StepFrame::kSamples + WheelContact::kSize * i);
  }
  frame.write32(StepFrame::kMask, mask);
  m.write8(car + CpuCarRecord::kContactMask, mask);

  HostMatrix yawed = HostMatrix::identity();
  yawed.rotate_radians(angles.y, Axis::y);
  const Vec3 forward = yawed.apply({0, 0, 0x10000});
  int32_t moved = 0, across = 0;
  for (const Vec3& move : rear_moves) {
    const int32_t length = int32_t(vector_length(move));
    moved = wrap_add(moved, length);
    if (length > 0) {
      const Vec3 u = unit_vector(move);
      across = wrap_add(across, wrap_sub(orv::fx_mul(u.x, forward.z), orv::fx_mul(u.z, forward.x)));
    }
  }

  if (int64_t(dot3_wide(car + CarRecord::kVx, car + CarRecord::kVx)) >> 16 < 7) {
    put(CpuCarRecord::kDrift, 0);
    put(CpuCarRecord::kDriftChange, 0);
  } else {
    const Vec3 v = normalise_on_stack(car + CarRecord::kVx);
    const int32_t sine = mac_shift(mac_term(forward.z, v.x) - mac_term(forward.x, v.z), 16);
    const int32_t angle = std::clamp(int32_t(f_0600bf78(uint32_t(sine))), -kMostDrift, kMostDrift);
    put(CpuCarRecord::kDriftChange, doubled_at_60hz(wrap_sub(angle, word(CpuCarRecord::kDrift))));
    put(CpuCarRecord::kDrift, angle);
  }
  Vec3 torque = {0, drift_torque(car, route, across, moved), 0};

  {
    const Vec3 pushed = read_vec3(record, CpuCarRecord::kPushedVelocity);
    const Vec3 dv = {doubled_at_60hz(wrap_sub(word(CarRecord::kVx), pushed.x)), 0,
                     doubled_at_60hz(wrap_sub(word(CarRecord::kVz), pushed.z))};
    const int32_t reaction = orv::fx_mul(mass, int32_t(vector_length(dv)) >> 1);
    const Vec3 u = unit_vector(dv);
    const HostMatrix unyaw = unyaw_matrix(angles.y);
    const int32_t change_across = unyaw.row(0, dv), change_along = unyaw.row(2, dv);
    const Vec3 pull = {orv::fx_mul(u.x, reaction), orv::fx_mul(u.y, reaction), orv::fx_mul(u.z, reaction)};
    const int32_t lateral = unyaw.row(0, pull);
    torque.y = wrap_sub(torque.y, int32_t(orv::mul32(5, uint32_t(lateral))) >> 2);
    const int32_t k = orv::fx_mul(mass, 0x3333);
    torque.x = wrap_add(torque.x, orv::fx_mul(k, change_along));
    torque.z = wrap_sub(torque.z, orv::fx_mul(k, change_across));
  }
  const int32_t lean = orv::fx_mul(h(HandlingRecord::kFrontSpring), orv::dmuls_hi(gravity, 0x7D0000));
  const int32_t c0 = word(CpuCarRecord::kCompression), c1 = word(CpuCarRecord::kCompression + 4);
  if (c0 == 0 && c1 > 0) torque.z = wrap_add(torque.z, orv::fx_mul(int32_t(frame.read32(StepFrame::kGaps)), lean));
  if (c1 == 0 && c0 > 0) torque.z = wrap_sub(torque.z, orv::fx_mul(int32_t(frame.read32(StepFrame::kGaps + 4)), lean));

  HostMatrix unposed = HostMatrix::identity();
  unposed.rotate_radians(wrap_neg(angles.z), Axis::z);
  unposed.rotate_radians(wrap_neg(angles.x), Axis::x);
  unposed.rotate_radians(wrap_neg(angles.y), Axis::y);
  Vec3 b[4], force{};
  for (uint32_t k = 0; k < 4; ++k) {
    const Vec3 w = read_vec3(frame, StepFrame::kWheelForces + 12 * k);
    b[k] = unposed.apply(w);
    force = {wrap_add(force.x, w.x), wrap_add(force.y, w.y), wrap_add(force.z, w.z)};
  }
  auto sum = [](int32_t a, int32_t c, int32_t d, int32_t e) { return wrap_add(wrap_add(a, c), wrap_add(d, e)); };
  const int32_t ys = wrap_sub(wrap_add(b[0].y, b[1].y), wrap_add(b[2].y, b[3].y));
  torque.x = wrap_add(torque.x, mac_shift(mac_term(ys, 0x14000) + mac_term(sum(b[0].z, b[1].z, b[2].z, b[3].z), 0x3333), 16));
  torque.z = wrap_add(torque.z, mac_shift(mac_term(wrap_sub(b[2].y, b[3].y), 0xA8F5) +
                                              mac_term(wrap_sub(b[0].y, b[1].y), 0xA28F) -
                                              mac_term(sum(b[0].x, b[1].x, b[2].x, b[3].x), 0x3333),
                                          16));
  const int32_t xs = wrap_sub(wrap_add(b[2].x, b[3].x), wrap_add(b[1].x, b[0].x));
  torque.y = wrap_add(torque.y, mac_shift(mac_term(xs, 0x14000) + mac_term(wrap_sub(b[3].z, b[2].z), 0xA8F5) +
                                              mac_term(wrap_sub(b[1].z, b[0].z), 0xA28F),
                                          16));
  write_vec3(frame, StepFrame::kForce, force);
  write_vec3(frame, StepFrame::kTorque, torque);

  put(CarRecord::kPitchRate, wrap_add(word(CarRecord::kPitchRate), half_step(fx_div(torque.x, word(CarRecord::kPitchInertia)))));
  put(CarRecord::kYawRate, wrap_add(word(CarRecord::kYawRate), half_step(fx_div(torque.y, word(CarRecord::kYawInertia)))));
  put(CarRecord::kRollRate, wrap_add(word(CarRecord::kRollRate), half_step(fx_div(torque.z, word(CarRecord::kRollInertia)))));
  if (mask != 15) {
    put(CarRecord::kRoll, level_tilt(word(CarRecord::kRoll), word(CarRecord::kRollRate)));
    put(CarRecord::kPitch, level_tilt(word(CarRecord::kPitch), word(CarRecord::kPitchRate)));
  }
  const int32_t damping = mac_shift(mac_term(word(CarRecord::kYawRate), h(HandlingRecord::kYawDampingByRate)) +
                                        mac_term(int32_t(uint32_t(h(HandlingRecord::kYawDampingBySlip)) >> 4),
                                                 word(CpuCarRecord::kDriftChange)),
                                    16) >> 8;
  put(CarRecord::kYawRate, wrap_sub(word(CarRecord::kYawRate), half_step(damping)));
  write_vec3(record, CarRecord::kPitch, half_step_on(read_vec3(record, CarRecord::kPitch), read_vec3(record, CarRecord::kPitchRate)));

  put(CarRecord::kVx, wrap_add(word(CarRecord::kVx), half_step(fx_div(force.x, mass))));
  put(CarRecord::kVy, wrap_add(word(CarRecord::kVy), half_step(wrap_sub(fx_div(force.y, mass), gravity >> 16))));
  put(CarRecord::kVz, wrap_add(word(CarRecord::kVz), half_step(fx_div(force.z, mass))));
  write_vec3(record, CarRecord::kX, half_step_on(read_vec3(record, CarRecord::kX), read_vec3(record, CarRecord::kVx)));
  const int32_t keep = wall_slowdown(handling, int32_t(frame.read32(StepFrame::kPenetration)));
  for (uint32_t axis : {CarRecord::kVx, CarRecord::kVy, CarRecord::kVz}) put(axis, half_step_scale(keep, word(axis)));

  put(CarRecord::kYaw, int32_t(f_0600bf58(uint32_t(word(CarRecord::kYaw)))));
  put(CarRecord::kPitch, wrap_tilt(word(CarRecord::kPitch)));
  put(CarRecord::kRoll, wrap_tilt(word(CarRecord::kRoll)));
}

// One wheel of the physics step: the ground under its point (its corner's sample when that found a
// surface), its gap, height and kind, and on a surface it presses into the spring and damper force
// along the ground normal. Returns 1 when it presses on a surface.
uint32_t f_0600b874(uint32_t car, uint32_t block, uint32_t i, uint32_t sample) {
  const GuestRecord slots = near_record(block, WheelBlock::kSize);
  const WheelTargets targets = {slots.read32(WheelBlock::kPoint), slots.read32(WheelBlock::kCompression),
                                slots.read32(WheelBlock::kHeight), slots.read32(WheelBlock::kQuarterMass),
                                slots.read32(WheelBlock::kForce),  slots.read32(WheelBlock::kGap),
                                slots.read32(WheelBlock::kKinds)};
  return wheel_contact(car, targets, i, sample);
}

uint32_t wheel_contact(uint32_t car, const WheelTargets& t, uint32_t i, uint32_t sample) {
  const GuestRecord compression_at = near_record(t.compression, 4), kinds_at = near_record(t.kinds, 2);
  const GuestRecord contact = near_record(sample, WheelContact::kSize);
  if (contact.read16(WheelContact::kKind) == 0) f_060083b4(car, t.point, sample);
  const int32_t depth = int32_t(contact.read32(WheelContact::kDepth));
  const uint32_t kind = contact.read16(WheelContact::kKind);
  near_record(t.gap, 4).write32(0, uint32_t(depth >> 4));
  near_record(t.height, 4).write32(0, uint32_t(wrap_add(depth >> 4, int32_t(near_record(t.point + 4, 4).read32(0)))));
  kinds_at.write16(0, kinds_at.read16(0) | (kind & 0xF) << (4 * i));
  if (kind == 0 || depth < 0) {
    compression_at.write32(0, 0);
    write_vec3(t.force, {});
    return 0;
  }
  const GuestRecord handling = near_record(near_record(car + CarRecord::kHandling, 4).read32(0), HandlingRecord::kSize);
  const bool front = i < 2;
  const int32_t spring = int32_t(handling.read32(front ? HandlingRecord::kFrontSpring : HandlingRecord::kRearSpring));
  const int32_t damper = int32_t(handling.read32(front ? HandlingRecord::kFrontDamper : HandlingRecord::kRearDamper));
  const int32_t gravity = word_at(kGravity);
  const int32_t compression = int32_t(compression_at.read32(0));
  const int32_t e = half_stepping() ? std::max(0, wrap_sub(wrap_add(depth, depth), compression)) : depth;
  int32_t f = int32_t(orv::mul32(uint32_t(orv::dmuls_hi(gravity, orv::fx_mul(spring, e))), 100));
  if (e > kFullCompression)
    f = wrap_add(f, orv::fx_mul(int32_t(t.quarter_mass), wrap_sub(e, kFullCompression)));
  const int32_t held = std::min(depth, kFullCompression);
  const int32_t change = doubled_at_60hz(wrap_sub(compression, held));
  compression_at.write32(0, uint32_t(held));
  f = wrap_sub(f, orv::fx_mul(word_at(kDampingScale), orv::dmuls_hi(gravity, orv::fx_mul(damper, change))));
  const int32_t k = std::max(f, 0) >> 4;
  const Vec3 n = read_vec3(sample + WheelContact::kNormal);
  write_vec3(t.force, {orv::fx_mul(n.x >> 8, k), orv::fx_mul(n.y >> 8, k), orv::fx_mul(n.z >> 8, k)});
  return 1;
}

// The body's four corners against walls at the predicted pose: each corner's ground sample goes to
// `samples`; a corner in a wall gets an impulse along the wall's normal by its depth and the
// effective mass at its lever arm. The impulses go to the push and the yaw rate, and the predicted
// x and z are taken again. Returns the deepest corner's depth, 0 when none is in a wall.
uint32_t f_0600b9b8(uint32_t car, uint32_t position, uint32_t angles, uint32_t samples) {
  orv::Machine& m = orv::Machine::instance();
  const GuestRecord record = near_record(car, kCpuCarSize);
  auto word = [&](uint32_t field) { return int32_t(record.read32(field)); };
  // The matrix, the corners' arms and their impulses stay in host variables; a corner in a wall
  // takes a frame for the cross products' vectors.
  const HostMatrix pose = posed_matrix(nullptr, read_vec3(angles));
  const Vec3 p = read_vec3(position);
  const int32_t mass = word(CarRecord::kMass), inertia = word(CarRecord::kYawInertia);
  int32_t deepest = 0;
  Vec3 arms[4], impulses[4];
  GroundCells cells(samples, 4 * WheelContact::kSize);
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t sample = samples + WheelContact::kSize * k;
    const Vec3 r = arms[k] = pose.apply(read_vec3(kCornerOffsets + 12 * k));
    ground_sample(car, {wrap_add(p.x, r.x), wrap_add(p.y, r.y), wrap_add(p.z, r.z)}, sample, cells);
    int32_t depth = word_at(sample + WheelContact::kDepth);
    if (m.read16(sample + WheelContact::kKind) != 0 || depth < 1) continue;
    const PortStackFrame frame(4 * Vector3::kSize);
    const uint32_t arm = frame.address(), normal = arm + Vector3::kSize;
    const uint32_t lever = normal + Vector3::kSize, out = lever + Vector3::kSize;
    const Vec3 wall = read_vec3(sample + WheelContact::kNormal);
    const Vec3 n = {wall.x >> 8, wall.y >> 8, wall.z >> 8};
    write_vec3(arm, r);
    write_vec3(normal, n);
    f_0601b924(normal, arm, lever);
    f_0601b924(lever, normal, out);
    write_vec3(out, normalise_on_stack(out));
    const int32_t a = int32_t(f_0601b910(out, arm));
    deepest = std::max(deepest, depth);
    const int32_t l = div_saturate(int64_t(mac_term(mass >> 1, inertia)),
                                   wrap_add(orv::fx_mul(mass, orv::fx_mul(a, a)), inertia));
    if (half_stepping()) {
      const int32_t q = fx_div(l, mass);
      if (q > 0) depth = fx_div(apply_half_step_factor(wrap_add(depth, depth), half_step_decay_factor(q)), q);
    }
    const int32_t j = orv::fx_mul(l, depth);
    impulses[k] = {orv::fx_mul(j, n.x), orv::fx_mul(j, n.y), orv::fx_mul(j, n.z)};
  }
  if (deepest == 0) return 0;
  int32_t turn = 0, sx = 0, sz = 0;
  for (uint32_t k = 0; k < 4; ++k) {
    const Vec3 r = arms[k], j = impulses[k];
    turn = wrap_sub(turn, mac_shift(mac_term(r.z, j.x) - mac_term(r.x, j.z), 16));
    sx = wrap_add(sx, j.x);
    sz = wrap_add(sz, j.z);
  }
  m.write32(car + CarRecord::kPush, uint32_t(wrap_add(word(CarRecord::kPush), fx_div(sx, mass))));
  m.write32(car + CarRecord::kPush + 8, uint32_t(wrap_add(word(CarRecord::kPush + 8), fx_div(sz, mass))));
  m.write32(car + CarRecord::kYawRate, uint32_t(wrap_add(word(CarRecord::kYawRate), fx_div(turn, inertia))));
  m.write32(position, uint32_t(wrap_add(word(CarRecord::kX), half_step(word(CarRecord::kVx)))));
  m.write32(position + 8, uint32_t(wrap_add(word(CarRecord::kZ), half_step(word(CarRecord::kVz)))));
  return uint32_t(deepest);
}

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
uint32_t f_0600bc68(uint32_t a, uint32_t b) { return uint32_t(flat_cross(read_vec3(a), read_vec3(b))); }

int32_t flat_cross(Vec3 u, Vec3 v) { return mac_shift(mac_term(u.z, v.x) - mac_term(u.x, v.z), 16); }

// The distance between two points.
uint32_t f_0600bc7c(uint32_t a, uint32_t b) {
  const Vec3 p = read_vec3(a), q = read_vec3(b);
  return wide_sqrt(square(wrap_sub(q.x, p.x)) + square(wrap_sub(q.y, p.y)) + square(wrap_sub(q.z, p.z)));
}

uint32_t vector_length(Vec3 u) { return wide_sqrt(square(u.x) + square(u.y) + square(u.z)); }

// The length of a vector.
uint32_t f_0600bcbc(uint32_t v) { return vector_length(read_vec3(v)); }

// Turns a matrix so that it takes the frame whose z axis is the direction back to the world.
void f_0600bcf0(uint32_t matrix, uint32_t direction) { turn_guest_matrix(matrix, direction, turn_out_of); }

void turn_out_of(HostMatrix& matrix, Vec3 direction) {
  const TurnPairs p = toward_pairs(direction);
  turn_columns_02(matrix, p);
  turn_columns_12(matrix, p);
}

// Turns a matrix so that it takes world vectors into the frame whose z axis is the direction.
void f_0600bd0c(uint32_t matrix, uint32_t direction) { turn_guest_matrix(matrix, direction, turn_into); }

void turn_into(HostMatrix& matrix, Vec3 direction) {
  const TurnPairs p = inverse_pairs(direction);
  turn_columns_12(matrix, p);
  turn_columns_02(matrix, p);
}

// The sine-cosine pairs that turn the z axis toward a direction: about y by (x/g, z/g), then
// about x by (y/l, g/l).
void f_0600bd24(uint32_t direction, uint32_t output) { write_pair(output, toward_pairs(read_vec3(direction))); }

TurnPairs toward_pairs(Vec3 direction) {
  const DirectionLengths t = direction_lengths(direction);
  // deviation: the first pair is (x/g, z/g), the inverse of f_0600bde4's (-x/g, z/g); with the
  // z/g, x/g order a direction off the diagonal came back with x and z swapped.
  return {fx_div(t.d.x, t.g), fx_div(t.d.z, t.g), fx_div(t.d.y, t.l), fx_div(t.g, t.l)};
}

// The inverse pairs: about y by (-x/g, z/g), then about x by (-y/l, g/l). A negated quotient
// that saturated high becomes 0x80000001.
void f_0600bde4(uint32_t direction, uint32_t output) { write_pair(output, inverse_pairs(read_vec3(direction))); }

TurnPairs inverse_pairs(Vec3 direction) {
  const DirectionLengths t = direction_lengths(direction);
  return {wrap_neg(fx_div(t.d.x, t.g)), fx_div(t.d.z, t.g), wrap_neg(fx_div(t.d.y, t.l)), fx_div(t.g, t.l)};
}

// Rotates columns 0 and 2 of a matrix by the pair's first sine and cosine:
// c0' = (c c0 - s c2) >> 16, c2' = (c c2 + s c0) >> 16.
void f_0600bea8(uint32_t matrix, uint32_t pair) {
  const TurnPairs p = read_pair(pair);
  // The shared rotation about y takes these columns the other way round, so it gets the negated
  // sine. deviation: a sine of 0x80000000 has no negation and turns the other way.
  rotate_matrix_columns(matrix, wrap_neg(p.s0), p.c0, Axis::y);
}

void turn_columns_02(HostMatrix& matrix, TurnPairs p) { matrix.rotate(wrap_neg(p.s0), p.c0, Axis::y); }

// Rotates columns 1 and 2 of a matrix by the pair's second sine and cosine.
void f_0600bf00(uint32_t matrix, uint32_t pair) {
  const TurnPairs p = read_pair(pair);
  rotate_matrix_columns(matrix, p.s1, p.c1, Axis::x);
}

void turn_columns_12(HostMatrix& matrix, TurnPairs p) { matrix.rotate(p.s1, p.c1, Axis::x); }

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
