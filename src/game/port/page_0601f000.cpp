// page_0601f000.cpp: routines at 0x0601f000-0x0601ffff.
#include "game/port/page_0601f000.h"

#include <algorithm>

#include "game/call_guest.h"
#include "game/camera_records.h"
#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/geometry_records.h"
#include "game/half_step.h"
#include "game/menu_work.h"
#include "game/port/page_06004000.h"
#include "game/port/page_06005000.h"
#include "game/port/page_0600e000.h"
#include "game/port/page_06017000.h"
#include "game/port/page_0601b000.h"
#include "game/port/page_0601d000.h"
#include "game/port/page_06022000.h"
#include "game/port_stack.h"
#include "game/port_stop.h"
#include "game/save_odd_pads.h"
#include "game/scene_loop.h"
#include "game/sh2_onchip.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

orv::Machine& machine() { return orv::Machine::instance(); }
int32_t s16_at(uint32_t address) { return orv::sext16(machine().read16(address)); }

// ----- the replay race -----

constexpr uint32_t kCar1Draw = kPlayerCar1 + CarRecord::kDrawRoutine;
constexpr uint32_t kDrawWithStart = 0x060066F8, kDrawPlain = 0x06006848;
constexpr uint32_t kReplayCamera = 0x0601F4AE, kReplayCameraStep = 0x0601F4C8;
constexpr uint32_t kRecordedPads = 0x060AFE0C;       // u32: the recorded run's pad buffer
constexpr uint32_t kRecordedTime = 0x060AFE55;       // BCD minutes, seconds, hundredths
constexpr uint32_t kNextScreen = 0x060D0024;
constexpr uint32_t kHookCounter = 0x060D009C;
constexpr uint32_t kCamera1Shaking = 0x060AA9EA;     // s16: player 1's CameraState +58
constexpr uint32_t kRaceFrameCount = 0x060AA168, kStepCount = 0x060AA004;
constexpr uint32_t kSoundFlags = 0x060AA80D, kRetry = 0x060AA825;
constexpr uint32_t kCarControllers = 0x06005E84, kStartGrid = 0x06006214, kCamera1Step = 0x06005E20;
constexpr uint32_t kPositionList = 0x060067D0, kCar1Sections = 0x06006668, kPlaces = 0x0600CAD0;
constexpr uint32_t kSoundFlush = 0x06017580, kVolumeFadeStep = 0x06017374, kFieldHook = 0x0601DBE4;
constexpr uint32_t kRaceFrameStep = 0x06005B78, kVolumeFade = 0x0601734C;
constexpr int32_t kTimeCap = 2700, kTimeLead = 90;
constexpr int32_t kThreeTenths = 0x4CCCCCCD;  // 0.3 x 2^32

// One frame of the replay: on the second half of a halved step car 1's drawing skips the start
// sequence, and comes back after the step unless the step changed it.
void replay_frame_step() {
  orv::Machine& m = machine();
  const uint32_t draw = m.read32(kCar1Draw);
  if (second_half() == 0 || (draw & ~1u) != kDrawWithStart) {
    call_guest(kRaceFrameStep);
    return;
  }
  const uint32_t plain = kDrawPlain | (draw & 1);
  m.write32(kCar1Draw, plain);
  call_guest(kRaceFrameStep);
  if (m.read32(kCar1Draw) == plain) m.write32(kCar1Draw, draw);
}

// ----- the replay cameras -----

constexpr uint32_t kCameraTables = 0x002A2000;   // by course: u32 position table, u32 camera table
constexpr uint32_t kCameraCourse = 0x060D0089;   // byte
constexpr uint32_t kTrackPosition = kPlayerCar1 + CarRecord::kLapMarker;
constexpr uint32_t kCameraKinds = 0x0601F4DC;    // u32 routine by kind
constexpr uint32_t kChaseCamera = 0x0600FC5C, kLookingCamera = 0x0601F4E8, kFixedCamera = 0x0601F4F8;
constexpr uint32_t kFocalLength = 0x060D008A;    // u16: 224 to 768
constexpr uint32_t kCameraLoadList = 0x0601F3D4;
constexpr uint32_t kApplyFocal = 0x06018684;
constexpr uint32_t kShaking = 58;                // s16 of the CameraState
constexpr uint16_t kZoomHeld = 0x2010, kZoomIn = 0x0080, kZoomOut = 0x0008;

// ----- the text pages -----

constexpr uint32_t kPageLists = 0x002BE000;    // u32 by page: the page's item list
constexpr uint32_t kGlyphs = 0x002BE3D0;       // u32 by glyph: w, h, then w x h cells
constexpr uint32_t kSecondGlyphs = 0x002BE450;
constexpr uint32_t kPageColours = 0x002BE864, kPageColours2 = 0x002BEA64;
constexpr uint32_t kTextLoadList = 0x0601F378, kWalkLoadList = 0x0600F550;
constexpr uint32_t kPageNumber = 0x060D01C0, kFieldsLeft = 0x060D01C4, kFieldsPerPage = 0x060D01C8;
constexpr uint32_t kNameTable = 0x25E3C000, kPageRowsEnd = 0x25E3CE00;  // 28 rows of 64 cells
constexpr uint32_t kRowBytes = 128;
constexpr int32_t kEleventh = 0x1745D174;  // 2^32 / 11
constexpr int32_t kLastPage = 10;

// Writes the block's w x h cells plus a base from a cell address, rows a name-table row apart;
// twice the block's width.
uint32_t draw_block(uint32_t table, int32_t glyph, uint32_t cell, uint32_t base) {
  orv::Machine& m = machine();
  const uint32_t block = m.read32(table + 4 * uint32_t(glyph));
  const int32_t w = orv::sext16(m.read16(block)), h = orv::sext16(m.read16(block + 2));
  uint32_t source = block + 4;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x, source += 2)
      m.write16(cell + kRowBytes * uint32_t(y) + 2 * uint32_t(x), m.read16(source) + base);
  return 2 * uint32_t(w);
}

uint32_t fields_per_page(uint32_t total) { return uint32_t(orv::dmuls_hi(int32_t(total), kEleventh)); }

}  // namespace

// ----- the ending's replay race -----

void f_0601f048() {
  orv::Machine& m = machine();
  purge_cache();
  m.write32(kCar1Draw, kDrawWithStart);
  call_guest(kCarControllers);
  call_guest(kStartGrid);
  call_guest(kCamera1Step);
  call_guest(kPositionList);
  m.write32(kPlayer1Camera, kReplayCamera);
  call_guest(kCarControllers);
  call_guest(kCamera1Step);
  call_guest(kCar1Sections);
  call_guest(kPositionList);
  call_guest(kPlaces);
  f_0600585c(0);
}

void f_0601f0a0() {
  orv::Machine& m = machine();
  const uint32_t pads = m.read32(kRecordedPads);
  bool recorded_at_60 = false;
  for (uint32_t k = 0; k < 8 && !recorded_at_60; k += 2) recorded_at_60 = find_odd_pad(pads + k).has_value();
  m.one_field = recorded_at_60 || m.full_step;
  m.sub = false;
  const bool halved = m.one_field;
  do {
    store_frame_word(0x2404);
    call_guest(kSoundFlush);
    const bool whole = !halved || is_whole_step();
    if (whole) {
      m.write32(kRaceFrameCount, m.read32(kRaceFrameCount) + 1);
      m.write16(kStepCount, m.read16(kStepCount) + 1);
    }
    f_060225dc();
    if (whole) {
      call_guest(kVolumeFadeStep);
      call_guest(kFieldHook);
    }
    purge_cache();
    if (halved) replay_frame_step();
    else call_guest(kRaceFrameStep);
    m.write16(kPadPressed1, 0);
    m.write16(kPadPressed2, 0);
    wait_scene_frame(halved);
  } while (!(m.read8(kSceneFlags) & kSceneEnd));
  leave_scene_loop();
  m.write8(kSoundFlags, m.read8(kSoundFlags) | 1);
  m.write8(kRetry, m.read8(kRetry) & ~1u);
  m.write8(kRaceKind, 0);
  m.write32(kModePointer, m.read32(kNextScreen));
}

void f_0601f230() {
  orv::Machine& m = machine();
  m.write32(kHookCounter, 0);
  f_0601f3f0(f_0601f2e8());
  m.write32(kFrameHook, 0x0601F25E);
}

void f_0601f25e() {
  if (s16_at(kCamera1Shaking) != 0) return;
  if (f_0601f404() != 0) machine().write32(kFrameHook, 0x0601F27A);
}

void f_0601f27a() {
  orv::Machine& m = machine();
  f_0602253c(0, 255, 12);
  call_guest(kVolumeFade, 10);
  m.write32(kFrameHook, 0x0601F29C);
  m.write32(kHookCounter, 1);
}

void f_0601f29c() {
  orv::Machine& m = machine();
  const auto count = int32_t(m.read32(kHookCounter) + 1);
  m.write32(kHookCounter, uint32_t(count));
  if (count > 59) m.write8(kSceneFlags, m.read8(kSceneFlags) | kSceneEnd);
}

uint32_t f_0601f2e8() {
  orv::Machine& m = machine();
  const int32_t minutes = int32_t(f_0601d740(uint8_t(m.read8(kRecordedTime))));
  const int32_t seconds = int32_t(f_0601d740(uint8_t(m.read8(kRecordedTime + 1))));
  const int32_t hundredths = int32_t(f_0601d740(uint8_t(m.read8(kRecordedTime + 2))));
  const int32_t fields = minutes * 1800 + seconds * 30 + orv::dmuls_hi(hundredths, kThreeTenths);
  return uint32_t(std::min(fields, kTimeCap) + kTimeLead);
}

void f_0601f32a() {
  call_guest(kWalkLoadList, kTextLoadList);
  f_0601d694(kPageColours, 0x060B8200, 128);
  f_0601d694(kPageColours2, 0x060B8400, 32);
}

void f_0601f3f0(uint32_t total) {
  orv::Machine& m = machine();
  const uint32_t per_page = fields_per_page(total);
  m.write32(kFieldsPerPage, per_page);
  m.write32(kFieldsLeft, per_page);
  m.write32(kPageNumber, 0);
  f_0601f42a();
}

uint8_t f_0601f404() {
  orv::Machine& m = machine();
  const int32_t left = int32_t(m.read32(kFieldsLeft) - 1);
  if (left <= 0) {
    m.write32(kFieldsLeft, m.read32(kFieldsPerPage));
    m.write32(kPageNumber, m.read32(kPageNumber) + 1);
    f_0601f42a();
  } else {
    m.write32(kFieldsLeft, uint32_t(left));
  }
  return int32_t(m.read32(kPageNumber)) > kLastPage ? 1 : 0;
}

void f_0601f42a() {
  orv::Machine& m = machine();
  for (uint32_t a = kNameTable; a < kPageRowsEnd; a += 4) m.write32(a, 0);
  uint32_t item = m.read32(kPageLists + 4 * m.read32(kPageNumber));
  for (;;) {
    const int32_t offset = orv::sext16(m.read16(item));
    if (offset == -1) break;
    const uint32_t end = f_0601f460(item, kNameTable + uint32_t(offset));
    item = (end + 1) & ~1u;
  }
}

uint32_t f_0601f460(uint32_t item, uint32_t cell) {
  orv::Machine& m = machine();
  const uint32_t base = m.read16(item + 2);
  uint32_t at = item + 4;
  for (int32_t glyph = orv::sext8(m.read8(at)); glyph != 0; glyph = orv::sext8(m.read8(++at)))
    cell += draw_block(kGlyphs, glyph, cell, base);
  return at + 1;
}

uint32_t f_0601f484(uint32_t glyph, uint32_t cell, uint32_t base) {
  return draw_block(kSecondGlyphs, int32_t(glyph), cell, base);
}

// ----- the replay cameras and the zoom -----

void f_0601f3ac() { call_guest(kWalkLoadList, kCameraLoadList); }

void f_0601f4ae(uint32_t matrix, uint32_t state) {
  orv::Machine& m = machine();
  m.write16(kFocalLength, 512);
  {
    const PortStackFrame out(4);
    f_0601f51c(out.address());
    f_0601f542(m.read32(out.address()), state);
  }
  m.write32(state, kReplayCameraStep);  // the CameraState's routine word
  m.write16(state + kShaking, 0);
  f_0601f4c8(matrix, state);
}

void f_0601f4c8(uint32_t, uint32_t state) {
  orv::Machine& m = machine();
  f_0601f66c();
  const PortStackFrame out(4);
  const uint32_t kind = f_0601f51c(out.address());
  const uint32_t params = m.read32(out.address());
  const uint32_t routine = m.read32(kCameraKinds + 4 * kind);
  if (routine == kChaseCamera) call_guest(kChaseCamera, state);
  else if (routine == kLookingCamera) f_0601f4e8(params, state);
  else if (routine == kFixedCamera) f_0601f4f8(params, state);
  else raise_unported(routine);
}

void f_0601f4e8(uint32_t params, uint32_t state) {
  f_0601f542(params, state);
  f_0600ebe4(state);
  f_0601f56e(state);
}

void f_0601f4f8(uint32_t params, uint32_t state) {
  orv::Machine& m = machine();
  for (uint32_t k = 0; k < 12; k += 4) m.write32(state + CameraState::kX + k, m.read32(params + k));
  for (uint32_t k = 0; k < 6; k += 2) m.write16(state + CameraState::kPitch + k, m.read16(params + 12 + k));
  f_0600ebe4(state);
  f_0601f56e(state);
}

uint32_t f_0601f51c(uint32_t out) {
  orv::Machine& m = machine();
  const uint32_t course = kCameraTables + 8 * m.read8(kCameraCourse);
  const uint32_t positions = m.read32(course), cameras = m.read32(course + 4);
  const uint32_t entry = cameras + 4 * m.read8(positions + m.read16(kTrackPosition));
  m.write32(out, cameras + m.read16(entry + 2));
  return uint32_t(s16_at(entry));
}

void f_0601f542(uint32_t params, uint32_t state) {
  orv::Machine& m = machine();
  for (uint32_t k = 0; k < 12; k += 4) m.write32(state + CameraState::kX + k, m.read32(params + k));
  const PortStackFrame second(4);
  const uint32_t first = f_0601ba6c(params, kPlayerCar1 + CarRecord::kX, second.address());
  m.write16(state + CameraState::kPitch, 0u - first);
  m.write16(state + CameraState::kYaw, 0u - m.read32(second.address()));
  m.write16(state + CameraState::kRoll, 0);
}

void f_0601f56e(uint32_t state) {
  orv::Machine& m = machine();
  const uint32_t matrix = f_06017d18();
  if (m.read8(kMirrorFlag) != 0) f_06017f34(matrix);
  f_06017f76(matrix, uint32_t(s16_at(state + CameraState::kPitch)));
  f_06017fc2(matrix, uint32_t(s16_at(state + CameraState::kYaw)));
  f_06017dbc(matrix, 0u - m.read32(state + CameraState::kX), 0u - m.read32(state + CameraState::kY),
             0u - m.read32(state + CameraState::kZ));
  f_06017d88(matrix, kSlaveMatrixStack);
}

void f_0601f66c() {
  f_0601f680(kFocalLength);
  call_guest(kApplyFocal, machine().read16(kFocalLength));
}

void f_0601f680(uint32_t word) {
  orv::Machine& m = machine();
  const uint32_t held = m.read16(kPadHeld1);
  if ((held & kZoomHeld) != kZoomHeld || !is_whole_step()) return;
  const auto w = int32_t(int16_t(m.read16(word)));
  if (held & kZoomIn) m.write16(word, uint32_t(w < 753 ? w + 16 : 768));
  else if (held & kZoomOut) m.write16(word, uint32_t(w >= 240 ? w - 16 : 224));
}

void f_0601f6d0() { call_guest(kApplyFocal, 224); }

}  // namespace kelvarn::game
