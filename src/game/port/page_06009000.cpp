// page_06009000.cpp: routines at 0x06009000-0x06009fff.
#include "game/port/page_06009000.h"

#include <algorithm>

#include "game/car_record.h"
#include "game/fixed_point.h"
#include "game/frame_words.h"
#include "game/half_step.h"
#include "game/matrix_rotation.h"
#include "game/menu_work.h"
#include "game/port/page_06008000.h"
#include "game/port/page_0600a000.h"
#include "game/port/page_0600b000.h"
#include "game/geometry_records.h"
#include "game/guest_vector.h"
#include "game/port/page_0601b000.h"
#include "game/port_stack.h"
#include "game/port_stop.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

constexpr int32_t kFullLock = 0x10000;
constexpr uint32_t kCurveKinds = 0x060098D4;  // u32 routine by kind byte offset
constexpr uint32_t kConstantCurve = 0x060098DC, kLinearCurve = 0x060098E0;

struct SteeringRates {
  static constexpr uint32_t kSlope = 0x00, kBase = 0x04, kCentring = 0x08, kCounterCentring = 0x0C;
};

int32_t magnitude(int32_t v) { return v < 0 ? wrap_neg(v) : v; }

// Moves the steering toward 0 by this field's share of rate (negative in the tables), stopping at 0.
int32_t centre(int32_t steering, int32_t rate) {
  if (steering == 0) return 0;
  const int32_t share = half_step(rate);
  const int32_t next = steering > 0 ? wrap_add(steering, share) : wrap_sub(steering, share);
  return (next > 0) == (steering > 0) && next != 0 ? next : 0;
}

int32_t steer(uint32_t car, uint32_t h, int32_t steering, bool mirrored) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t rates = car + CarRecord::kSteeringRates;
  const auto rate = [&](uint32_t at) { return int32_t(m.read32(rates + at)); };
  if ((h & 8) != 0) {
    int32_t x = int32_t(h >> 8) - 127;
    // A mirrored course steers by NOT x: the centre 127 gives -1.
    if (mirrored) x = ~x;
    const int64_t wide = (int64_t(x) << 9) * int32_t(m.read32(car + CarRecord::kAnalogueSteering)) >> 16;
    return int32_t(std::clamp<int64_t>(wide, -kFullLock, kFullLock));
  }
  if ((h & 0xC0) == 0) return centre(steering, rate(SteeringRates::kCentring));
  int32_t d = (h & 0x80) != 0 ? 1 : -1;
  if (mirrored) d = -d;
  if (steering != 0 && (steering > 0) != (d > 0)) return centre(steering, rate(SteeringRates::kCounterCentring));
  const int32_t speed = wrap_add(orv::fx_mul(magnitude(steering), rate(SteeringRates::kSlope)), rate(SteeringRates::kBase));
  const int32_t share = half_step(speed);
  const int64_t next = int64_t(steering) + (d > 0 ? int64_t(share) : -int64_t(share));
  return int32_t(std::clamp<int64_t>(next, -kFullLock, kFullLock));
}

// ----- handling and tyres -----
constexpr uint32_t kHandlingBySurface = 0x06009D80;  // eleven record addresses by surface class
constexpr uint32_t kPlayerHandlingSize = 4 * HandlingRecord::kSize;  // 208: a player's four records
constexpr uint32_t kHandlingWords = 52;
constexpr uint32_t kCarHandling = 0x060A14D0, kVariantHandling = 0x06009DBC;
constexpr uint32_t kSteeringFactors = 0x06009A98, kSteeringRateChoices = 0x06009AAC;
constexpr uint32_t kGripChoices = 0x06009AFC, kSpringChoices = 0x06009B4C, kDamperChoices = 0x06009B9C;
constexpr uint32_t kSuspensionPairs = 0x06009BEC;
constexpr uint32_t kRotationCosine = 0x06009754, kRotationSine = 0x06009758;
constexpr uint32_t kRaceChoices = 0x060AA817, kCarChoice = 0x060AA80A, kSavedSetup = 0x060AA811;
constexpr int32_t kNoLateralSlip = 655;
constexpr int32_t kLowSpeedFade = 0x51E;

int32_t word(uint32_t at) { return int32_t(orv::Machine::instance().read32(at)); }
int32_t shl(int32_t v, uint32_t n) { return int32_t(uint32_t(v) << n); }

void copy_words(uint32_t from, uint32_t to, uint32_t count) {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t i = 0; i < 4 * count; i += 4) m.write32(to + i, m.read32(from + i));
}

// (a x 0x119999) / load: the side-to-side load bias of an axle, 0 without load.
int32_t axle_bias(int32_t inner, int32_t outer, int32_t load) {
  return load == 0 ? 0 : div_saturate(int64_t(wrap_sub(outer, inner)) * 0x119999, load);
}

int32_t sine(int32_t radians) { return int32_t(f_0601b764(uint32_t(radians))); }
int32_t root(int32_t v) { return int32_t(f_0601b8cc(uint32_t(v))); }

struct AxleForce {
  int32_t drive, lateral;
};

// The friction curve of an axle: when the combined force exceeds the limit, both parts scale
// by g(limit / combined), the lateral one by 1.1 g more.
AxleForce friction_limit(AxleForce f, int32_t limit, int32_t drive_slip, bool front) {
  const int32_t combined = orv::fx_mul(root(wrap_add(orv::fx_mul(f.drive, f.drive), orv::fx_mul(f.lateral, f.lateral))),
                                       wrap_add(drive_slip, 0x10000));
  if (combined <= limit) return f;
  const int32_t q = div_saturate(int64_t(limit) * 0x10000, combined);
  const int32_t q2 = orv::fx_mul(q, q);
  const int32_t g = front ? wrap_add(orv::fx_mul(root(q), 0x13333), orv::fx_mul(q2, -0x3333))
                          : wrap_add(orv::fx_mul(q2, 0x999A), orv::fx_mul(root(q), 0x6666));
  return {orv::fx_mul(f.drive, g), orv::fx_mul(orv::fx_mul(g, 0x11999), f.lateral)};
}

// Below a small slip times ground speed the lateral force fades in proportion.
int32_t low_speed_fade(int32_t lateral, int32_t slip, int32_t ground_speed) {
  const int32_t e = orv::fx_mul(magnitude(slip), ground_speed);
  return e < kLowSpeedFade ? orv::fx_mul(int32_t(orv::mul32(uint32_t(e), 50)), lateral) : lateral;
}

// The load shift between the axles from the suspension loads, damped, with its sine bulge.
int32_t load_shift(uint32_t car, uint32_t record, int32_t front, int32_t rear) {
  const int32_t s = div_saturate(int64_t(int32_t(orv::mul32(uint32_t(wrap_sub(front, rear)), 16))) * 0x10000,
                                 wrap_add(front, rear));
  const int32_t v = wrap_sub(s, word(car + CarRecord::kLoadShift) & 0xFE);
  const int32_t k = word(record + (v > 0 ? HandlingRecord::kLoadDampingGrowing : HandlingRecord::kLoadDamping));
  int32_t a = wrap_sub(s, orv::fx_mul(k, v));
  if (a > 0) a = wrap_add(a, orv::fx_mul(0x147AE, sine(orv::dmuls_hi(a, 0x3243F000))));
  return a;
}

uint32_t surface_class(uint32_t bits) {
  for (uint32_t bit = 10; bit >= 1; --bit)
    if ((bits & (1u << bit)) != 0) return bit;
  return 0;
}

// The drive slip's floor: a car sliding sideways at speed keeps a little slip.
int32_t settle_drive_slip(uint32_t car, int32_t slip, bool variant) {
  const bool sliding = magnitude(word(car + CarRecord::kSlipAngle)) > 0x6666 &&
                       word(car + CarRecord::kGroundSpeed + 4) > 0x3333;
  if (variant) return slip < 0x2666 ? (sliding ? 0x2666 : 0) : slip;
  return slip == 0 && sliding ? 0x28F : slip;
}

}  // namespace

// Points a player car at its first handling record and sets up its engine.
void f_060090fc(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  m.write32(car + CarRecord::kHandling, kPlayer1Handling);
  m.write32(car + CarRecord::kLoadShift, 0);
  m.write32(car + CarRecord::kDriveSlip, 0);
  f_0600879c(car);
}

// The tyre forces of a player car: the handling record of the surface, the engine, the axles'
// grip from the load shift, lateral forces from the side slips within each axle's friction
// curve, added to the force accumulator (x, y, z) and the torque accumulator (pitch, yaw, roll).
void f_06009124(uint32_t car, uint32_t force, uint32_t torque) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t n = surface_class(m.read16(car + CarRecord::kSurfaceBits));
  m.write16(car + CarRecord::kSurfaceClass, n);
  const uint32_t record = m.read32(kHandlingBySurface + 4 * n) + (car != kPlayerCar1 ? kPlayerHandlingSize : 0);
  m.write32(car + CarRecord::kHandling, record);
  const int32_t drive = int32_t(f_06008810(car, car + CarRecord::kDriveSlip));

  const auto compression = [&](uint32_t i) { return word(car + CarRecord::kCompression + 4 * i); };
  const int32_t front = wrap_add(compression(0), compression(1)), rear = wrap_add(compression(2), compression(3));
  const int32_t front_bias = axle_bias(compression(0), compression(1), front);
  const int32_t rear_bias = axle_bias(compression(2), compression(3), rear);
  const bool variant = m.read8(car + CarRecord::kSetupKind) == 2;
  AxleForce f{0, 0}, r{0, 0};
  if (front != 0 && rear != 0) {
    f.drive = orv::fx_mul(variant ? 0x3333 : word(record + HandlingRecord::kFrontDriveShare), drive);
    r.drive = wrap_sub(drive, f.drive);
  }
  const int32_t sf = wrap_add(orv::fx_mul(word(car + CarRecord::kSpeed), 0x2666), 0x10000);
  int32_t front_grip = 0, rear_grip = 0;
  if (wrap_add(front, rear) == 0) {
    m.write32(car + CarRecord::kLoadShift, 0);
  } else {
    const int32_t a = load_shift(car, record, front, rear);
    m.write32(car + CarRecord::kLoadShift, uint32_t(a));
    front_grip = orv::fx_mul(word(record + HandlingRecord::kFrontGrip), wrap_add(a, 0x100000));
    rear_grip = orv::fx_mul(wrap_sub(0x100000, a), word(record + HandlingRecord::kRearGrip));
  }
  const int32_t force_scale = word(car + CarRecord::kForceScale);
  const int32_t drive_slip = word(car + CarRecord::kDriveSlip);

  // Front axle: a dead zone of 655 on the side slip.
  int32_t v = word(car + CarRecord::kSideSlip);
  v = magnitude(v) >= kNoLateralSlip ? (v > 0 ? v - kNoLateralSlip : v + kNoLateralSlip) : 0;
  m.write32(car + CarRecord::kSideSlip, uint32_t(v));
  const int32_t front_limit =
      shl(orv::dmuls_hi(orv::fx_mul(orv::fx_mul(int32_t(uint32_t(front_grip) >> 4), force_scale), sf), 0x3E8000), 4);
  const int32_t front_angle = std::min(magnitude(orv::fx_mul(v, 0x2182A)), 0x19220);
  f.lateral = orv::fx_mul(sine(front_angle), front_limit);
  if (v >= 0) f.lateral = wrap_neg(f.lateral);
  f = friction_limit(f, front_limit, drive_slip, true);
  f.lateral = low_speed_fade(f.lateral, v, word(car + CarRecord::kGroundSpeed));

  // Rear axle: no dead zone.
  const int32_t w = word(car + CarRecord::kSideSlip + 4);
  const int32_t rear_limit =
      shl(orv::dmuls_hi(orv::fx_mul(orv::fx_mul(force_scale >> 2, rear_grip), sf), 0x3E8000), 2);
  const int32_t rear_angle = std::min(magnitude(orv::fx_mul(w, 0x3243F)), 0x1921F);
  r.lateral = orv::fx_mul(sine(rear_angle), rear_limit);
  r = friction_limit(r, rear_limit, drive_slip, false);
  if (w >= 0) r.lateral = wrap_neg(r.lateral);
  r.lateral = low_speed_fade(r.lateral, w, word(car + CarRecord::kGroundSpeed + 4));

  const int32_t kept_front_bias = f.drive >= 0 ? front_bias : 0;
  const int32_t kept_rear_bias = r.drive >= 0 ? rear_bias : 0;
  f_06008af8(car, uint32_t(wrap_add(f.drive, r.drive)), uint32_t(drive));
  int32_t slip = word(car + CarRecord::kDriveSlip);
  if (f.drive == 0 || r.drive == 0) slip = 0;
  m.write32(car + CarRecord::kDriveSlip, uint32_t(settle_drive_slip(car, slip, variant)));

  // Braking (front drive below 0) puts the whole longitudinal force at the rear.
  const int32_t front_long = shl(std::max(f.drive, 0), 4);
  const int32_t rear_long = shl(f.drive >= 0 ? r.drive : wrap_add(f.drive, r.drive), 4);
  const PortStackFrame frame = port_stack_frame(3);
  const uint32_t p = frame.address();
  m.write32(p, uint32_t(shl(f.lateral, 4)));
  m.write32(p + 8, uint32_t(front_long));
  f_06009718(p, m.read32(car + CarRecord::kWheelAngle));
  const int32_t front_side = word(p);
  const int32_t rear_side = shl(r.lateral, 4);
  m.write32(p, uint32_t(wrap_add(front_side, rear_side)));
  m.write32(p + 8, uint32_t(wrap_add(word(p + 8), rear_long)));

  const int32_t tf = orv::fx_mul(orv::fx_mul(kept_front_bias, 0xA28F5) >> 4, front_long) >> 4;
  const int32_t tr = orv::fx_mul(orv::fx_mul(rear_long, 0xA8F5C) >> 4, kept_rear_bias) >> 4;
  const int32_t yaw = wrap_add(wrap_sub(wrap_sub(wrap_add(rear_side, rear_side >> 2), front_side), front_side >> 2),
                               wrap_sub(tr, tf));
  const auto add = [&](uint32_t at, int32_t d) { m.write32(at, uint32_t(wrap_add(word(at), d))); };
  add(torque, orv::fx_mul(word(p + 8), 0x33333) >> 4);
  add(torque + 4, yaw);
  add(torque + 8, wrap_neg(orv::fx_mul(word(p), 0x33333) >> 4));
  f_06009718(p, m.read32(car + CarRecord::kYaw));
  for (uint32_t i = 0; i < 12; i += 4) add(force + i, word(p + i));
}

// Turns a vector's x and z by an angle (16.16 radians) with the sine table; the 4c and 4s it
// uses stay in two guest words.
void f_06009718(uint32_t vector, uint32_t angle) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t i = (uint32_t(orv::dmuls_hi(int32_t(angle), 0x28BE60DB)) >> 2) & 0x3FFC;
  const int32_t c4 = 4 * orv::sext16(m.read16(kSineTable + 2 + i)), s4 = 4 * orv::sext16(m.read16(kSineTable + i));
  m.write32(kRotationCosine, uint32_t(c4));
  m.write32(kRotationSine, uint32_t(s4));
  const int32_t x = word(vector), z = word(vector + 8);
  m.write32(vector, uint32_t(mac_shift(mac_term(c4, x) - mac_term(s4, z), 16)));
  m.write32(vector + 8, uint32_t(mac_shift(mac_term(c4, z) + mac_term(s4, x), 16)));
}

void step_clamped_factor(uint32_t out, uint32_t curve) {
  orv::Machine& m = orv::Machine::instance();
  const int32_t value = int32_t(m.read32(out));
  const int64_t next = int64_t(value) + half_step(int32_t(f_060098c8(curve, uint32_t(value))));
  m.write32(out, uint32_t(int32_t(std::clamp<int64_t>(next, 0, kFullLock))));
}

// Steering, the accelerator and brake ramps and the manual shifts from the control word.
void f_0600975c(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t h = m.read16(car + CarRecord::kPad);
  const bool mirrored = m.read8(kMirrorFlag) != 0;
  const int32_t steering = int32_t(m.read32(car + CarRecord::kSteering));
  m.write32(car + CarRecord::kSteering, uint32_t(steer(car, h, steering, mirrored)));
  step_clamped_factor(car + CarRecord::kThrottle, (h & 1) != 0 ? kThrottleHeldCurve : kThrottleReleasedCurve);
  step_clamped_factor(car + CarRecord::kBrake, (h & 6) != 0 ? kBrakeHeldCurve : kBrakeReleasedCurve);
  if ((m.read8(car + CarRecord::kTransmission) & 1) == 0) return;
  const int32_t gear = orv::sext16(m.read16(car + CarRecord::kGear));
  const int32_t shifted = (h & 0x20) != 0 ? gear + 1 : (h & 0x10) != 0 ? gear - 1 : gear;
  m.write16(car + CarRecord::kGear, uint32_t(std::clamp(shifted, 0, 4)));
}

// A pedal curve's value at x: constant a, or linear b + a |x|.
uint32_t f_060098c8(uint32_t curve, uint32_t x) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t kind = m.read32(kCurveKinds + m.read16(curve));
  const int32_t a = int32_t(m.read32(curve + 4));
  if (kind == kConstantCurve) return uint32_t(a);
  if (kind == kLinearCurve) return uint32_t(wrap_add(int32_t(m.read32(curve + 8)), orv::fx_mul(a, magnitude(int32_t(x)))));
  raise_unported(kind);
}

// The handling records and steering words of player 1, and of player 2 in a two-player game,
// from their car choice and saved setup; returns the size of a player's records.
uint32_t f_06009938() {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t players = orv::sext16(m.read16(kGameMode)) > 2 ? 2 : 1;
  for (uint32_t p = 0; p < players; ++p) {
    const uint32_t car = p == 0 ? kPlayerCar1 : kSecondCar;
    const uint32_t choices = kRaceChoices + 5 * p;
    const uint32_t steering = m.read8(choices);
    m.write32(car + CarRecord::kAnalogueSteering, m.read32(kSteeringFactors + 4 * steering));
    copy_words(kSteeringRateChoices + 16 * steering, car + CarRecord::kSteeringRates, 4);
    const uint32_t records = kPlayer1Handling + kPlayerHandlingSize * p;
    if (m.read8(kCarChoice + 9 * p) == 2) {
      f_06009a7e(records);
      continue;
    }
    copy_words(kCarHandling, records, kHandlingWords);
    if (m.read8(kSavedSetup + 5 * p) != 1) continue;
    const uint32_t grip = m.read8(choices + 1), front = m.read8(choices + 2);
    const uint32_t rear = uint32_t(orv::sext8(m.read8(choices + 3)));
    const uint32_t pair = kSuspensionPairs + 16 * (rear + 5 * front);
    for (uint32_t k = 0; k < 4; ++k) {
      const uint32_t r = records + HandlingRecord::kSize * k;
      m.write32(r + HandlingRecord::kFrontGrip, m.read32(kGripChoices + 16 * grip + 4 * k));
      m.write32(r + HandlingRecord::kRearGrip, m.read32(kGripChoices + 16 * grip + 4 * k));
      m.write32(r + HandlingRecord::kFrontSpring, m.read32(kSpringChoices + 16 * front + 4 * k));
      m.write32(r + HandlingRecord::kRearSpring, m.read32(kSpringChoices + 16 * rear + 4 * k));
      m.write32(r + HandlingRecord::kFrontDamper, m.read32(kDamperChoices + 16 * front + 4 * k));
      m.write32(r + HandlingRecord::kRearDamper, m.read32(kDamperChoices + 16 * rear + 4 * k));
      m.write32(r + HandlingRecord::kYawDampingBySlip, m.read32(pair));
      m.write32(r + HandlingRecord::kYawDampingByRate, m.read32(pair + (k < 3 ? 4 : 8)));
      if (m.read32(pair + 12) != 0) m.write32(r + HandlingRecord::kFrontDriveShare, m.read32(pair + 12));
    }
  }
  return kPlayerHandlingSize;
}

// The hidden variant's handling block over a player's four records.
void f_06009a7e(uint32_t area) { copy_words(kVariantHandling, area, kHandlingWords); }


namespace {

// The CPU car controller's guest tables: the action on entering a state and the step of a state,
// each a 16-bit offset by state from its own base; the lateral ranges by route point flags.
constexpr uint32_t kStateActions = 0x06009EF0;
constexpr uint32_t kSteps = 0x06009FBC, kStepBase = 0x06009FBA;
constexpr uint32_t kLateralRanges = 0x0600A354;
constexpr uint32_t kClearDrift = 0x06009EF8, kDropToGround = 0x06009F14;
constexpr uint32_t kToStateOne = 0x06009F74, kSetCompressions = 0x06009F78;
constexpr uint32_t kFullStep = 0x06009FC4, kLightStep = 0x06009FEA;
constexpr uint32_t kKinematicStep = 0x0600A00E, kRouteStep = 0x0600A194;
constexpr int32_t kSlowFactorsBelow = 30340;  // speed under which the CPU data's first factors apply
constexpr uint32_t kCpuDataFactorPair = 8;
constexpr uint32_t kFlagsByte = 12;           // of a route point
constexpr int32_t kDropLift = 0x666660;       // 0.4 along an 8.24 normal, >> 32

uint32_t table_target(uint32_t table, uint32_t base, uint32_t state) {
  return base + uint32_t(orv::sext16(orv::Machine::instance().read16(table + 2 * state)));
}

// A car leaving the route step is stood on the ground under it: oriented on its normal, lifted
// onto it and 0.4 along the normal.
void drop_to_ground(uint32_t car) {
  const PortStackFrame frame(WheelContact::kSize);
  const uint32_t sample = frame.address();
  f_060083b4(car, car + CarRecord::kX, sample);
  f_0600adcc(sample + WheelContact::kNormal, car + CarRecord::kVx, car + CarRecord::kPitch);
  auto lift = [sample](uint32_t axis) { return orv::dmuls_hi(word(sample + WheelContact::kNormal + axis), kDropLift); };
  // deviation: the game adds the new pitch >> 4 here as a height, an angle; the ground's height
  // term puts the car on the ground as the kinematic mover does.
  const int32_t rise = word(sample + WheelContact::kDepth) >> 4;
  const Vec3 p = read_vec3(car + CarRecord::kX);
  write_vec3(car + CarRecord::kX,
             {wrap_add(p.x, lift(0)), wrap_add(p.y, wrap_add(rise, lift(4))), wrap_add(p.z, lift(8))});
}

// The state a car changes to on a whole step while its front wheels touch: the requested one, one
// state at a time downward; the action of entering it.
void change_state(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const int32_t current = orv::sext16(m.read16(car + CpuCarRecord::kCurrentState));
  const int32_t requested = orv::sext16(m.read16(car + CpuCarRecord::kRequestedState));
  if (requested == current) return;
  if (wrap_add(word(car + CpuCarRecord::kCompression), word(car + CpuCarRecord::kCompression + 4)) <= 0) return;
  int32_t next = requested < current ? current - 1 : requested;
  m.write16(car + CpuCarRecord::kStateChanged, 1);
  const uint32_t action = table_target(kStateActions, kStateActions, uint32_t(next));
  switch (action) {
    case kClearDrift:
      m.write16(car + CpuCarRecord::kBraking, 0);
      write_vec3(car + CarRecord::kPitchRate, {});
      m.write32(car + CpuCarRecord::kDrift, 0);
      m.write32(car + CpuCarRecord::kDriftChange, 0);
      break;
    case kDropToGround:
      if (current == 3) drop_to_ground(car);
      break;
    case kToStateOne:
      next = 1;
      break;
    case kSetCompressions:
      set_compressions(car, 0x19999);
      break;
    default:
      raise_unported(action);
  }
  m.write16(car + CpuCarRecord::kCurrentState, uint16_t(next));
}

// Route following, the forward speed and the speed choice, with the route frame between them.
void follow_and_choose(uint32_t car) {
  const PortStackFrame matrix(Matrix34::kSize);
  f_0600a3f0(car, matrix.address());
  f_0600a374(car);
  f_0600ab60(car, matrix.address());
}

}  // namespace

// One field of a CPU car: its speed-approach factors and lateral range, on a whole step the state
// change toward the requested level of detail, the lap's target speed (0 until player car 1 moves),
// the step of its state, then its section and lap.
void f_06009e8c(uint32_t, uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t data = m.read32(car + CpuCarRecord::kCpuData);
  const uint32_t pair = word(car + CpuCarRecord::kSpeed) < kSlowFactorsBelow ? data : data + kCpuDataFactorPair;
  m.write32(car + CpuCarRecord::kApproachBelow, m.read32(pair));
  m.write32(car + CpuCarRecord::kApproachAbove, m.read32(pair + 4));
  const uint32_t point = m.read32(car + CpuCarRecord::kRouteBase) + 16 * route_index(car);
  m.write32(car + CpuCarRecord::kLateralRange, m.read32(kLateralRanges + 4 * (m.read8(point + kFlagsByte) & 7)));

  if (is_whole_step()) {
    m.write16(car + CpuCarRecord::kStateChanged, 0);
    change_state(car);
  }

  uint32_t target = 0;
  if (m.read16(kPlayerCar1 + CarRecord::kMoving) != 0) {
    const int32_t lap = std::clamp(int32_t(orv::sext16(m.read16(car + CpuCarRecord::kLap))), 0, 7);
    target = m.read32(car + CpuCarRecord::kLapTargetSpeeds + 4 * uint32_t(lap));
  }
  m.write32(car + CpuCarRecord::kLapTargetSpeed, target);

  const uint32_t step = table_target(kSteps, kStepBase, m.read16(car + CpuCarRecord::kCurrentState));
  switch (step) {
    case kFullStep:
      follow_and_choose(car);
      f_0600b028(car, m.read32(car + CpuCarRecord::kRouteBase));
      break;
    case kLightStep:
      follow_and_choose(car);
      f_0600a7f4(car);
      break;
    case kKinematicStep:
      cpu_kinematic_step(car);
      break;
    case kRouteStep:
      cpu_route_step(car);
      break;
    default:
      raise_unported(step);
  }

  const int32_t before = orv::sext8(m.read8(car + CpuCarRecord::kSection));
  f_06008360(car, car + CarRecord::kX);
  if (orv::sext8(m.read8(car + CpuCarRecord::kSection)) < before && before > 125)
    m.write16(car + CpuCarRecord::kLap, uint16_t(m.read16(car + CpuCarRecord::kLap) + 1));
  m.write32(car + CpuCarRecord::kSpeedCopy, m.read32(car + CpuCarRecord::kSpeed));
}

}  // namespace kelvarn::game
