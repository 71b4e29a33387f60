// page_06006000.cpp: routines at 0x06006000-0x06006fff.
#include "game/port/page_06006000.h"

#include <algorithm>
#include <utility>

#include "game/car_record.h"
#include "game/fixed_point.h"
#include "game/frame_words.h"
#include "game/half_step.h"
#include "game/half_step_scale.h"
#include "game/port/page_06007000.h"
#include "game/port/page_06008000.h"
#include "game/port/page_06009000.h"
#include "game/port/page_06015000.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

constexpr int32_t kSpeedCap = 0x25097;   // 151703
constexpr int32_t kHalfTurn = 0x3243F;   // 205887, pi
constexpr int32_t kTurn = 0x6487F;       // 411775
constexpr int32_t kPerThousand = 0x418937;  // 2^32 / 1000
constexpr uint32_t kGravityFactor = 0x06006F5C;
constexpr uint32_t kAllWheels = 15;
constexpr int32_t kAirDrag = 124;
constexpr uint32_t kFinished = 8;

int32_t word(uint32_t at) { return int32_t(orv::Machine::instance().read32(at)); }
void put(uint32_t at, int32_t v) { orv::Machine::instance().write32(at, uint32_t(v)); }
void add(uint32_t at, int32_t d) { put(at, wrap_add(word(at), d)); }

// The component of a damping term: sign(a) x a x (a x k) >> 32.
int32_t damping(int32_t a, int32_t k) {
  const int32_t term = orv::fx_mul(a, orv::fx_mul(a, k));
  return a < 0 ? wrap_neg(term) : term;
}

void scale_velocity(uint32_t car, bool with_y, int32_t (*scale)(int32_t, int32_t), int32_t c) {
  for (uint32_t at : {CarRecord::kVx, CarRecord::kVy, CarRecord::kVz})
    if (with_y || at != CarRecord::kVy) put(car + at, scale(c, word(car + at)));
}

}  // namespace


// The game's empty routine: returns at once. Fifteen other guest addresses hold the same code.
void f_0600602c() {}

void f_06006bbc(uint32_t, uint32_t record) { f_06015f6c(record); }

void f_06006bc4(uint32_t, uint32_t record) {
  f_06015f6c(record);
  f_06015fc8();
}

void f_06006bd4(uint32_t, uint32_t record) { f_06015fd4(record); }

void f_06006bdc(uint32_t, uint32_t record) { f_06015f6e(kCamera2, record); }


// One field of a driven car: input, push, predicted pose, wheels over ground and walls,
// suspension and tyre forces, integration, drag and limits.
void f_06006c4c(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  f_0600975c(car);
  put(car + CarRecord::kWheelAngle,
      m.read8(car + CarRecord::kRaceState) == kFinished ? 0 : int32_t(f_06008774(car)));
  f_06007954(car);
  const uint32_t position = car + CarRecord::kPredictedPosition, angles = car + CarRecord::kPredictedAngles;
  for (uint32_t c = 0; c < 12; c += 4) {
    put(position + c, wrap_add(word(car + CarRecord::kX + c), word(car + CarRecord::kVx + c)));
    put(angles + c, wrap_add(word(car + CarRecord::kPitch + c), word(car + CarRecord::kPitchRate + c) >> 4));
  }
  f_06007718(car, m.read32(position), m.read32(position + 4), m.read32(position + 8));
  f_0600760c(car, car + CarRecord::kPredictedWheels, angles, position);
  f_0600760c(car, car + CarRecord::kWheelPositions, car + CarRecord::kPitch, car + CarRecord::kX);
  f_06007080(car);
  f_0600755c(car);
  f_06007304(car);
  // Axle side slips and ground speeds: the two wheels' sum, halved when both touch.
  const uint32_t contact = m.read8(car + CarRecord::kContact);
  for (uint32_t axle = 0; axle < 2; ++axle) {
    const bool both = (contact >> (2 * axle) & 3) == 3;
    for (const auto& [from, to] : {std::pair{CarRecord::kWheelSideSlips, CarRecord::kSideSlip},
                                  std::pair{CarRecord::kWheelGroundSpeeds, CarRecord::kGroundSpeed}}) {
      const int32_t sum = wrap_add(word(car + from + 8 * axle), word(car + from + 8 * axle + 4));
      put(car + to + 4 * axle, both ? sum >> 1 : sum);
    }
  }
  f_0600716c(car);
  const int32_t speed = int32_t(f_06007bac(car + CarRecord::kVx));
  put(car + CarRecord::kSpeed, speed);
  put(car + CarRecord::kSpeedCopy, speed);
  f_06009124(car, car + CarRecord::kForce, car + CarRecord::kTorque);
  f_06007020(car);
  f_06006fa4(car);
  f_06006f60(car);
  int32_t old[3];
  for (uint32_t c = 0; c < 3; ++c) old[c] = word(car + CarRecord::kVx + 4 * c);
  f_06006ee4(car);
  if (m.read8(car + CarRecord::kContact) == 0) add(car + CarRecord::kVy, wrap_neg(half_step(kAirDrag)));
  const bool moving = m.read16(car + CarRecord::kMoving) != 0;
  if (!moving) put(car + CarRecord::kVx, 0), put(car + CarRecord::kVz, 0);
  for (uint32_t c = 0; c < 3; ++c) {
    const int32_t v = word(car + CarRecord::kVx + 4 * c);
    int32_t move = half_step(v);
    // At 60 Hz each half-field adds a quarter of the velocity change.
    if (half_stepping() && moving) move = wrap_add(move, wrap_sub(v, old[c]) >> 2);
    add(car + CarRecord::kX + 4 * c, move);
  }
  f_06006e24(car);
  f_06006dac(car);
  f_06006df4(car);
}

// The speed cap: a velocity longer than 151703 is scaled back to that length.
void f_06006dac(uint32_t car) {
  const int32_t length = int32_t(f_06007bac(car + CarRecord::kVx));
  if (length <= kSpeedCap) return;
  for (uint32_t at : {CarRecord::kVx, CarRecord::kVy, CarRecord::kVz})
    put(car + at, div_saturate(int64_t(word(car + at)) * kSpeedCap, length));
}

// The angle wrap: pitch, yaw and roll kept within a half turn either way.
void f_06006df4(uint32_t car) {
  for (uint32_t at : {CarRecord::kPitch, CarRecord::kYaw, CarRecord::kRoll}) {
    const int32_t a = word(car + at);
    if (a > kHalfTurn) put(car + at, a - kTurn);
    else if (a < -kHalfTurn) put(car + at, a + kTurn);
  }
}

// Drag: against a wall all of the velocity by the depth (the wall part whole on each half step),
// on the ground the record's ground drag on vx and vz, and a stopped car's brake.
void f_06006e24(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const int32_t depth = word(car + CarRecord::kWallDepth);
  const uint32_t handling = m.read32(car + CarRecord::kHandling);
  if (depth > 0) {
    const bool course3 = m.read16(kCourseNumber) == 3;
    const int32_t e = course3 ? 0xFD71 : 0xFEF9;
    const int32_t f = orv::fx_mul(depth, course3 ? 0xF000 : word(handling + HandlingRecord::kWallDrag));
    for (uint32_t at : {CarRecord::kVx, CarRecord::kVy, CarRecord::kVz}) {
      const int32_t v = word(car + at);
      if (half_stepping()) {
        put(car + at, apply_half_step_factor(v, std::max<int64_t>(half_step_scale_factor(e) - int64_t(f) * 0x10000, 0)));
      } else {
        put(car + at, orv::fx_mul(v, std::max(wrap_sub(e, f), 0)));
      }
    }
  } else if (m.read8(car + CarRecord::kContact) != 0) {
    scale_velocity(car, false, half_step_scale, word(handling + HandlingRecord::kGroundDrag));
  }
  if (m.read16(car + CarRecord::kMoving) == 2) scale_velocity(car, false, half_step_scale, 0xF700);
}

// Integration: forces (per 1000) and gravity into the velocity, the rates into the angles.
void f_06006ee4(uint32_t car) {
  const uint32_t force = car + CarRecord::kForce;
  const int64_t gravity = int64_t(word(kGravityFactor)) * word(car + CarRecord::kForceScale);
  add(car + CarRecord::kVx, half_step(orv::dmuls_hi(word(force), kPerThousand) >> 4));
  add(car + CarRecord::kVy, half_step(mac_shift(uint64_t(gravity) + mac_term(word(force + 4), kPerThousand), 32) >> 4));
  add(car + CarRecord::kVz, half_step(orv::dmuls_hi(word(force + 8), kPerThousand) >> 4));
  add(car + CarRecord::kPitch, half_step(word(car + CarRecord::kPitchRate) >> 4));
  add(car + CarRecord::kYaw, half_step(word(car + CarRecord::kYawRate) >> 4));
  add(car + CarRecord::kRoll, half_step(word(car + CarRecord::kRollRate) >> 4));
}

// A slow car against a wall turns toward the course direction.
void f_06006f60(uint32_t car) {
  if (word(car + CarRecord::kWallDepth) == 0 || word(car + CarRecord::kSpeed) > 0x17B4) return;
  const uint32_t heading = car + CarRecord::kBodyHeading;
  const int32_t cross = mac_shift(mac_term(word(car + CarRecord::kCourseDirX), word(heading + 8)) -
                                      mac_term(word(car + CarRecord::kCourseDirZ), word(heading)), 12);
  add(car + CarRecord::kYawRate, wrap_neg(half_step(orv::dmuls_hi(cross, 0x30413EB6))));
}

// Pitch and roll settle while a wheel is off the ground; the yaw rate is damped by itself and
// the body slip-angle rate.
void f_06006fa4(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  if (m.read8(car + CarRecord::kContact) != kAllWheels) {
    add(car + CarRecord::kPitch, wrap_neg(half_step(damping(word(car + CarRecord::kPitch), 0x6B85))));
    const int32_t roll = word(car + CarRecord::kRoll);
    if ((roll ^ word(car + CarRecord::kRollRate)) >= 0) {
      const int32_t surface = orv::sext16(m.read16(car + CarRecord::kSurfaceClass));
      add(car + CarRecord::kRoll, wrap_neg(half_step(damping(roll, surface == 6 || surface == 7 ? 0x8000 : 0x13330))));
    }
  }
  const uint32_t handling = m.read32(car + CarRecord::kHandling);
  const int32_t yaw_damping = mac_shift(
      mac_term(word(handling + HandlingRecord::kYawDampingByRate), word(car + CarRecord::kYawRate)) +
          mac_term(word(handling + HandlingRecord::kYawDampingBySlip), word(car + CarRecord::kSlipAngleRate)),
      24);
  add(car + CarRecord::kYawRate, wrap_neg(half_step(yaw_damping)));
}

}  // namespace kelvarn::game
