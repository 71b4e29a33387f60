// page_06010000.cpp: routines at 0x06010000-0x06010fff (the view-matrix builders of the race cameras and the
// car drawing's distance limits).
#include "game/port/page_06010000.h"

#include "game/camera_records.h"
#include "game/camera_view.h"
#include "game/fixed_point.h"
#include "game/geometry_records.h"
#include "game/port/page_06017000.h"
#include "game/port/page_06018000.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

constexpr int32_t kPi = 205887;     // pi in 16.16, rounded down
constexpr int32_t kTwoPi = 411774;  // twice that

orv::Machine& machine() { return orv::Machine::instance(); }
int32_t s16_at(uint32_t address) { return int16_t(machine().read16(address)); }

// Minus the sum of a view angle and its offset, as a turn-unit argument.
uint32_t minus_angle(uint32_t state, uint32_t angle, uint32_t offset) {
  return uint32_t(-s16_at(state + offset) - s16_at(state + angle));
}

// The shared tail of the two view builders: rotations about X and Y, then the position.
void rotate_and_place(uint32_t matrix, uint32_t state) {
  f_06017f76(matrix, machine().read16(state + CameraState::kPitch));
  f_06017fc2(matrix, machine().read16(state + CameraState::kYaw));
  f_06017dd0(matrix, state + CameraState::kPosition);
}

}  // namespace

// Wraps into [-pi, pi) once: a single step either way, as the game does.
uint32_t f_06010004(uint32_t value) {
  const auto v = int32_t(value);
  if (v < -kPi) return uint32_t(wrap_add(v, kTwoPi));
  if (v > kPi) return uint32_t(wrap_sub(v, kTwoPi));
  return value;
}

// The camera sits at the car plus the pivot, turned by minus the view angles, then out along the arm.
void f_06010070(uint32_t matrix, uint32_t state, uint32_t car) {
  orv::Machine& m = machine();
  f_06017d4c(matrix);
  const uint32_t copy = matrix + Matrix34::kSize;
  for (uint32_t i = 0; i < 3; ++i)
    m.write32(copy + Matrix34::translation(i),
              m.read32(car + CarView::kX + 4 * i) + m.read32(state + CameraState::kPivot + 4 * i));
  f_06017fc2(copy, minus_angle(state, CameraState::kYaw, CameraState::kYawOffset));
  f_06017f76(copy, minus_angle(state, CameraState::kPitch, CameraState::kPitchOffset));
  f_06018012(copy, minus_angle(state, CameraState::kRoll, CameraState::kRollOffset));
  f_06017dbc(copy, m.read32(state + CameraState::kArm), m.read32(state + CameraState::kArm + 4),
             m.read32(state + CameraState::kArm + 8));
  for (uint32_t i = 0; i < 3; ++i)
    m.write32(state + CameraState::kPosition + 4 * i, m.read32(copy + Matrix34::translation(i)));
}

void f_060100d8(uint32_t matrix, uint32_t state, uint32_t car) {
  build_driving_view(matrix, state, car, kRaceViewScale);
}

void f_06010148(uint32_t matrix, uint32_t state) {
  scale_view(matrix, kRaceViewScale);
  rotate_and_place(matrix, state);
}

void f_0601016c(uint32_t matrix, uint32_t state) {
  scale_view(matrix, kRaceViewScale);
  f_06018012(matrix, machine().read16(state + CameraState::kRoll));
  rotate_and_place(matrix, state);
}

// Copies the car drawing's three distance limits from the game's code into work RAM.
void f_060101b8() {
  orv::Machine& m = machine();
  for (uint32_t i = 0; i < 12; i += 4) m.write32(kCarDistanceLimits + i, m.read32(kCarDistanceDefaults + i));
}

}  // namespace kelvarn::game
