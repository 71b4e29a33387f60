// page_06010000.cpp: routines at 0x06010000-0x06010fff (the view-matrix builders of the race cameras and the
// car drawing's distance limits).
#include "game/port/page_06010000.h"

#include "game/call_guest.h"
#include "game/camera_records.h"
#include "game/camera_view.h"
#include "game/fixed_point.h"
#include "game/frame_words.h"
#include "game/geometry_records.h"
#include "game/port/page_06005000.h"
#include "game/port/page_06017000.h"
#include "game/port/page_06018000.h"
#include "game/sh2_onchip.h"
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

namespace {

// The race start's routines of other pages, reached through the registry.
constexpr uint32_t kDisplayOff = 0x06005560, kPadSetUp = 0x06005310, kRaceVariables = 0x06004844,
                   kGhostSlot = 0x060049B8, kRaceScreen = 0x060043C0, kClearPadWords = 0x060059B0;
constexpr uint32_t kRaceMusic = 0x06017418, kRaceSounds = 0x06016A20, kRaceHud = 0x0601151C,
                   kDisplayOn = 0x0600553C;
constexpr uint32_t kStartGrid = 0x06006214, kCar1Sections = 0x06006668, kPlaces = 0x0600CAD0;
constexpr uint32_t kFadePreset = 0x0600585C, kResetGeometry = 0x060183D4, kTwoViewSetUp = 0x060185C0;
constexpr uint32_t kMirrorSelect = 0x06018DB4, kMirrored = 0x060AA82E;
constexpr uint32_t kPadMask1 = 0x060AA00A, kPadMask2 = 0x060AA00C, kRaceStateByte = 0x060AA807;
constexpr uint8_t kSceneCarsStarted = 0x40;
constexpr uint32_t kStartKinds = 0x06010FF4, kStartKindBase = 0x06010FF2;
constexpr uint32_t kStartCpuCars = 0x06011000, kStartSecondCar = 0x06011034, kStartTwoPlayers = 0x06011050;
constexpr uint32_t kOneViewCacheJob = 0x06010FB0, kTwoViewCacheJob = 0x06010FD4;
constexpr uint32_t kOnePlayerLoop = 0x06011170, kTwoPlayerLoop = 0x06011108;

}  // namespace

void f_06010f0c() {
  orv::Machine& m = machine();
  for (uint32_t routine : {kDisplayOff, kPadSetUp, kRaceVariables, kGhostSlot, kRaceScreen, kClearPadWords})
    call_guest(routine);
  m.write16(kPadMask1, 0);
  m.write16(kPadMask2, 0);
  m.write8(kRaceStateByte, 0);
  m.write8(kSceneFlags, uint8_t(m.read8(kSceneFlags) & ~kSceneCarsStarted));
  m.write16(kKex1PlotTrigger, 2);
  m.write32(kModePointer, int16_t(m.read16(kGameMode)) == 10 ? kTwoPlayerLoop : kOnePlayerLoop);
  m.write8(kFrameByte, uint8_t(m.read8(kFrameByte) & ~1u));
  m.write8(kMainLoopBlankOut, 2);
  m.write8(kMainLoopFields, 2);
  call_guest(kRaceMusic);
  call_guest(kRaceSounds);
  f_06010fe0();
  call_guest(kRaceHud);
  call_guest(kDisplayOn);
}

void f_06010fe0() {
  orv::Machine& m = machine();
  purge_cache();
  const uint32_t kind = known_jump_target(kStartKinds, uint32_t(int16_t(m.read16(kGameMode))), kStartKindBase,
                                          {kStartCpuCars, kStartSecondCar, kStartTwoPlayers});
  uint32_t job = kOneViewCacheJob;
  if (kind == kStartCpuCars) {
    f_06005e84();
    call_guest(kStartGrid);
    f_06005e20();
    f_06005e84();
    f_06005e20();
    call_guest(kCar1Sections);
    call_guest(kPlaces);
    call_guest(kFadePreset, 0);
    call_guest(kResetGeometry);
  } else if (kind == kStartSecondCar) {
    f_06005ee4();
    f_06005ee4();
    f_06005e20();
    call_guest(kFadePreset, 0);
    call_guest(kResetGeometry);
  } else {
    f_06005ee4();
    f_06005ee4();
    f_06005e28();
    f_06005e34();
    call_guest(kFadePreset, 0);
    call_guest(kTwoViewSetUp);
    job = kTwoViewCacheJob;
  }
  call_guest(kMirrorSelect, m.read8(kMirrored));
  f_06017b90(job);
}

}  // namespace kelvarn::game
