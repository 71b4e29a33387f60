// page_06009000.cpp: routines at 0x06009000-0x06009fff.
#include "game/port/page_06009000.h"

#include <algorithm>

#include "game/car_record.h"
#include "game/fixed_point.h"
#include "game/half_step.h"
#include "game/menu_work.h"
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

}  // namespace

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

}  // namespace kelvarn::game
