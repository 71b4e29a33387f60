// page_06010000.cpp: routines at 0x06010000-0x06010fff (the view-matrix builders of the race cameras and the
// car drawing).
#include "game/port/page_06010000.h"

#include <algorithm>

#include "game/call_guest.h"
#include "game/camera_records.h"
#include "game/camera_view.h"
#include "game/car_record.h"
#include "game/fixed_point.h"
#include "game/frame_words.h"
#include "game/geometry_records.h"
#include "game/host_matrix.h"
#include "game/port/page_06005000.h"
#include "game/port/page_06017000.h"
#include "game/port/page_06018000.h"
#include "game/port/page_0601d000.h"
#include "game/port_stop.h"
#include "game/render_hooks.h"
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

// ----- car drawing -----

namespace {

constexpr uint32_t kDrawKinds = 0x060101F8;  // u32 by draw kind: one of the three stubs below
constexpr uint32_t kKindSecondCpu = 0x06010208, kKindAtOnce = 0x0601020E, kKindCountOnly = 0x06010214;
constexpr uint32_t kNearSets = 0x06010874, kFarSets = 0x0601087C;  // the race table and its middle-far half
constexpr uint32_t kMenuSets = 0x06010E64;
constexpr uint32_t kViewSecondColumn = 0x5E;  // u8 of a menu car view: its variant's column
constexpr uint32_t kMenuShadowOffset = 0x06010618, kMenuShadowOffsetFirstModel = 0x0601060C;  // Vector3
constexpr uint32_t kMenuWheelHeights = 0x06010624;  // s32 by model byte (model 10 takes entry 2)
constexpr uint32_t kNeedleOffset = 0x06010704, kNeedleModel = 0x060F0890;
constexpr uint32_t kScaledOffset = 0x060107A8, kScaledFactors = 0x060107B4, kScaledModels = 0x060107D4;
constexpr uint32_t kCarRadius = 0x30000, kWheelRadius = 0x4000;
constexpr int32_t kShadowLift = 1310;  // 0.02 above the mean ground height
constexpr int32_t kNeedleLeast = 0x3200000, kNeedleBend = 0x0FA00000;  // 800 rpm; the bend at 4000 rpm x 0.909

uint32_t u32(uint32_t at) { return machine().read32(at); }
int32_t s32(uint32_t at) { return int32_t(machine().read32(at)); }
uint32_t next_slot(uint32_t matrix) { return matrix + Matrix34::kSize; }
int32_t mul_high(int32_t a, int32_t b) { return int32_t(int64_t(a) * b >> 32); }

// Draws one model through the car's draw routine; the three known ones natively.
void call_draw_routine(uint32_t car, uint32_t matrix, uint32_t model) {
  switch (const uint32_t routine = u32(car + CarRecord::kDrawKindRoutine)) {
    case kDrawCountOnly: return f_06010654(matrix, model);
    case kDrawOnSecondCpu: return f_060186fc(matrix, model);
    case kDrawAtOnce: return f_06018908(matrix, model);
    default: call_guest(routine, matrix, model);
  }
}

uint32_t wheel_model(uint32_t set, uint32_t wheel) { return u32(u32(set + CarModelSet::kWheels) + 4 * wheel); }

// Wheel i's matrix: the car matrix moved to the wheel's position, its y raised by lift; built in
// host variables, which the caller stores into the next slot once it is final.
HostMatrix wheel_matrix(uint32_t matrix, uint32_t set, uint32_t wheel, int32_t lift) {
  HostMatrix w = HostMatrix::load(matrix);
  const Vec3 at = read_vec3(u32(set + CarModelSet::kWheelPositions) + 12 * wheel);
  w.translate(at.x, wrap_add(at.y, lift), at.z);
  return w;
}

// Stores a matrix into the slot after the given one; returns that slot.
uint32_t store_next(const HostMatrix& m, uint32_t matrix) {
  m.store(next_slot(matrix));
  return next_slot(matrix);
}

int32_t wheel_lift(uint32_t car, uint32_t wheel) { return s32(car + CarRecord::kCompression + 4 * wheel) >> 4; }

// The front wheels turned by the steering angle.
void steer(HostMatrix& w, uint32_t car, uint32_t wheel) {
  if (wheel < 2) w.rotate_radians(s32(car + CarRecord::kWheelAngle), Axis::y);
}

// The shadow: the view matrix below the car's slot copied into it, laid on the mean ground
// height and tilted by the differences of the four ground heights.
void draw_shadow(uint32_t matrix, uint32_t set, uint32_t car) {
  int32_t g[4];
  for (uint32_t i = 0; i < 4; ++i) g[i] = s32(car + CarRecord::kGroundHeight + 4 * i);
  const int32_t sum = wrap_add(wrap_add(g[0], g[1]), wrap_add(g[2], g[3]));
  HostMatrix shadow = HostMatrix::load(matrix - Matrix34::kSize);
  shadow.translate(s32(car + CarRecord::kX), wrap_sub(sum >> 2, kShadowLift), s32(car + CarRecord::kZ));
  shadow.rotate_radians(s32(car + CarRecord::kYaw), Axis::y);
  const int32_t pitch = wrap_sub(wrap_add(g[0], g[1]), wrap_add(g[3], g[2]));
  const int32_t roll = wrap_sub(wrap_add(g[0], g[2]), wrap_add(g[3], g[1]));
  shadow.rotate_radians(mul_high(pitch, 0x3CED9168), Axis::x);
  shadow.rotate_radians(mul_high(roll, 0x553F7CEE), Axis::z);
  shadow.store(matrix);
  if (in_view(shadow.translation(), kCarRadius)) call_draw_routine(car, matrix, u32(set + CarModelSet::kShadow));
  else render_hooks().host_draw_car_edge(matrix, car, 4, set);
}

void draw_body(uint32_t matrix, uint32_t set, uint32_t car) {
  render_hooks().note_car_models(set, car);
  call_draw_routine(car, matrix, u32(set + CarModelSet::kBody));
}

// A menu car model view (laid out like a car record) with its model set from table T.
void draw_car_parts(uint32_t matrix, uint32_t kind, uint32_t view, uint32_t table) {
  orv::Machine& m = machine();
  m.write32(view + CarRecord::kDrawKind, kind);
  const int32_t model_byte = orv::sext8(m.read8(view + CarRecord::kCarModel));
  const uint32_t set =
      u32(table + 16 * uint32_t(model_byte) + (m.read8(view + kViewSecondColumn) != 0 ? 4 : 0));
  const uint32_t identity = next_slot(matrix);
  f_06017d24(identity);
  f_06017d4c(identity);
  const uint32_t g = next_slot(identity);
  f_06017dd0(g, view + CarRecord::kX);
  f_06017f76(g, u32(view + CarRecord::kPitch));
  f_06017fc2(g, u32(view + CarRecord::kYaw));
  f_06018012(g, u32(view + CarRecord::kRoll));
  f_060189b8(g, u32(set + CarModelSet::kBody));
  if (const uint32_t extra = u32(set + CarModelSet::kExtra); extra != 0) f_060189b8(g, extra);
  if (kind == 0 && u32(set + CarModelSet::kShadow) != 0) {
    f_06017d4c(g);
    const uint32_t shadow = next_slot(g);
    f_06017dd0(shadow, model_byte != 0 ? kMenuShadowOffset : kMenuShadowOffsetFirstModel);
    f_060189b8(shadow, u32(set + CarModelSet::kShadow));
  }
  const int32_t lift = s32(kMenuWheelHeights + 4 * uint32_t(model_byte == 10 ? 2 : model_byte));
  for (uint32_t i = 0; i < 4; ++i) f_060189b8(store_next(wheel_matrix(g, set, i, lift), g), wheel_model(set, i));
}

// The needle in view space, turned by the engine speed: 45 degrees at 4000 x 0.909, four times as
// steep above.
void draw_rev_needle(uint32_t car, uint32_t matrix) {
  f_060186e4(u32(car + CarRecord::kNeedleColour));
  const uint32_t needle = next_slot(matrix);
  f_06017d24(needle);
  f_06017dd0(needle, kNeedleOffset);
  const int32_t rpm = std::max(s32(car + CarRecord::kRpm), kNeedleLeast);
  const auto d = int32_t(int64_t(rpm) * 0xE8BA >> 16);
  const int32_t angle =
      d < kNeedleBend ? mul_high(d, 0x20C49) : wrap_add(mul_high(wrap_sub(d, kNeedleBend), 0x83127), 0x2000);
  f_06018012(needle, uint32_t(angle));
  const uint32_t scale = u32(car + CarRecord::kNeedleScale);
  f_06017ebc(needle, scale, scale, scale);
  f_060189b8(needle, kNeedleModel);
  f_060186e4(0);
}

void needle(uint32_t car, uint32_t matrix, uint32_t colour, uint32_t scale) {
  machine().write32(car + CarRecord::kNeedleColour, colour);
  machine().write32(car + CarRecord::kNeedleScale, scale);
  draw_rev_needle(car, matrix);
}

}  // namespace

void f_060101e8(uint32_t matrix, uint32_t kind, uint32_t car) {
  orv::Machine& m = machine();
  m.write32(car + CarRecord::kDrawKind, kind);
  uint32_t routine = 0;
  switch (u32(kDrawKinds + 4 * kind)) {
    case kKindSecondCpu: routine = kDrawOnSecondCpu; break;
    case kKindAtOnce: routine = kDrawAtOnce; break;
    case kKindCountOnly: routine = kDrawCountOnly; break;
    default: raise_port_fatal(0x060101e8, "draw kind outside its table");
  }
  m.write32(car + CarRecord::kDrawKindRoutine, routine);
  HostMatrix placed = HostMatrix::load(matrix);
  const Vec3 position = read_vec3(car + CarRecord::kX);
  placed.translate(position.x, position.y, position.z);
  const uint32_t q = next_slot(matrix);
  if (!in_view(placed.translation(), kCarRadius)) {
    placed.store(q);
    render_hooks().host_draw_car_edge(q, car, -1, 0);
    return;
  }
  placed.rotate_radians(s32(car + CarRecord::kYaw), Axis::y);
  placed.rotate_radians(s32(car + CarRecord::kPitch), Axis::x);
  placed.rotate_radians(s32(car + CarRecord::kRoll), Axis::z);
  placed.store(q);
  render_hooks().check_car_part(q, car);
  render_hooks().host_draw_car_part(q, car);
  const int32_t z = s32(q + Matrix34::translation(2));
  if (z > s32(kCarDistanceLimits + 8)) return;
  if (z > s32(kCarDistanceLimits + 4)) {
    f_0601042c(q, f_06010630(car, kFarSets), car);
    render_hooks().clear_car_part_flag();
    return;
  }
  if (z < s32(kCarDistanceLimits)) f_0601029e(q, f_06010630(car, kNearSets), car);
  else f_060103be(q, f_06010630(car, kFarSets), car);
  render_hooks().clear_car_part_flag();
  f_0601d0e6(matrix, car);
}

// Near level: body, extra part, the four wheels turning and spinning (each tested alone), the shadow.
void f_0601029e(uint32_t matrix, uint32_t set, uint32_t car) {
  draw_body(matrix, set, car);
  f_0601039c(matrix, set, car);
  for (uint32_t i = 0; i < 4; ++i) {
    HostMatrix w = wheel_matrix(matrix, set, i, wheel_lift(car, i));
    if (!in_view(w.translation(), kWheelRadius)) {
      render_hooks().host_draw_car_edge(store_next(w, matrix), car, int32_t(i), set);
      continue;
    }
    steer(w, car, i);
    w.rotate_radians(wrap_neg(s32(car + CarRecord::kWheelSpin)), Axis::x);
    call_draw_routine(car, store_next(w, matrix), wheel_model(set, i));
  }
  draw_shadow(matrix, set, car);
}

void f_0601039c(uint32_t matrix, uint32_t set, uint32_t car) {
  const bool second = machine().read8(car + CarRecord::kBrakeLight) != 0;
  const uint32_t extra = u32(set + (second ? CarModelSet::kSecondExtra : CarModelSet::kExtra));
  if (extra != 0) call_draw_routine(car, matrix, extra);
}

// Middle level: body and the four wheels, the front ones steered.
void f_060103be(uint32_t matrix, uint32_t set, uint32_t car) {
  draw_body(matrix, set, car);
  for (uint32_t i = 0; i < 4; ++i) {
    HostMatrix w = wheel_matrix(matrix, set, i, wheel_lift(car, i));
    steer(w, car, i);
    call_draw_routine(car, store_next(w, matrix), wheel_model(set, i));
  }
}

// Far level: body and the four wheels at one height, not turned.
void f_0601042c(uint32_t matrix, uint32_t set, uint32_t car) {
  draw_body(matrix, set, car);
  int32_t sum = 0;
  for (uint32_t i = 0; i < 4; ++i) sum = wrap_add(sum, s32(car + CarRecord::kCompression + 4 * i));
  for (uint32_t i = 0; i < 4; ++i)
    call_draw_routine(car, store_next(wheel_matrix(matrix, set, i, sum >> 6), matrix), wheel_model(set, i));
}

void f_060104f4(uint32_t matrix, uint32_t kind, uint32_t view) { draw_car_parts(matrix, kind, view, kMenuSets); }

void f_060104fc(uint32_t matrix, uint32_t kind, uint32_t view) { draw_car_parts(matrix, kind, view, kNearSets); }

// The second column when the car is counted only, or when a wheel's ground nibble is 0 or above 8.
uint32_t f_06010630(uint32_t car, uint32_t base) {
  orv::Machine& m = machine();
  const bool second =
      m.read32(car + CarRecord::kDrawKind) == 2 || ((m.read16(car + CarRecord::kWheelKinds) - 0x1111u) & 0x8888u) != 0;
  return u32(base + 16 * uint32_t(m.read8(car + CarRecord::kCarModel)) + (second ? 4 : 0));
}

void f_06010654(uint32_t, uint32_t model) {
  orv::Machine& m = machine();
  for (uint32_t half = 0; half < 4; half += 2) {
    const uint32_t counter = kMasterGeometryArea + GeometryArea::kVerticesBegun + half;
    m.write16(counter, uint16_t(m.read16(counter) + m.read16(model + half)));
  }
}

void f_06010674(uint32_t car, uint32_t matrix) { needle(car, matrix, 0xFF840010, 0x2000); }

void f_06010680(uint32_t car, uint32_t matrix) { needle(car, matrix, 0xFF840048, 0x1000); }

// Scaled model n: in view space at a fixed place, scaled by size x factor + base.
void f_06010710(uint32_t matrix, uint32_t kind, uint32_t size) {
  if (size == 0) return;
  const uint32_t slot = next_slot(matrix);
  f_06017d24(slot);
  f_06017dd0(slot, kScaledOffset);
  const uint32_t factor = kScaledFactors + 8 * kind;
  const auto scale = uint32_t((uint64_t(size) * u32(factor) >> 16) + u32(factor + 4));
  f_06017ebc(slot, scale, scale, scale);
  f_06018908(slot, u32(kScaledModels + 4 * kind));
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
