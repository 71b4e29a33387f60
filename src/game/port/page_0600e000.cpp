// page_0600e000.cpp: routines at 0x0600e000-0x0600efff.
#include "game/port/page_0600e000.h"

#include <algorithm>

#include "game/attract_driver.h"
#include "game/call_guest.h"
#include "game/camera_records.h"
#include "game/camera_view.h"
#include "game/file_load_progress.h"
#include "game/frame_words.h"
#include "game/half_step.h"
#include "game/menu_work.h"
#include "game/port/page_06004000.h"
#include "game/port/page_06005000.h"
#include "game/port/page_06008000.h"
#include "game/port/page_0600d000.h"
#include "game/port/page_06022000.h"
#include "game/port/page_06037000.h"
#include "game/port_stack.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

orv::Machine& machine() { return orv::Machine::instance(); }

constexpr uint32_t kDemoArchives = 0x0600E0B4;  // u32 by course: the demo archive's name
constexpr uint32_t kTitleCounter = kDirector + CameraDirector::kFrameCount;
constexpr uint32_t kLoadArchive = 0x0600F354, kRecordsReset = 0x0602E5F0, kSongStart = 0x060173AC;
constexpr uint32_t kMessageBlinkStep = 0x06013C64, kQueueEffect = 0x06016FBC, kSoundFlush = 0x06017580;
constexpr uint32_t kSaveCheckScene = 0x0602F64E;
constexpr uint32_t kLoadPending = 0x06004C90;
constexpr uint32_t kCdPause = 0x0600F7BE, kCdSeek = 0x0600F804, kCdStatusByte = 0x0600F866, kCdPlay = 0x0600F756;
constexpr uint16_t kStartButton = 0x0800, kSetUpFrameWord = 0x0202;
constexpr uint8_t kDemoTrack = 13;

bool fade_running() { return (machine().read8(kSceneFlags) & kSceneFade) != 0; }
void set_state(uint32_t state) { machine().write8(kRaceState, state); }
uint32_t counter() { return machine().read32(kTitleCounter); }
void set_counter(uint32_t value) { machine().write32(kTitleCounter, value); }

}  // namespace

void f_0600e088() {
  orv::Machine& m = machine();
  if (half_stepping()) snapshot_course_data();
  call_guest(kLoadArchive, m.read32(kDemoArchives + 4 * uint32_t(int32_t(int16_t(m.read16(kCourseNumber))))));
}

void f_0600e368() {
  set_counter(0);
  machine().write8(kMessageBlink, 6);
  set_state(14);
  call_guest(kRecordsReset);
  call_guest(kSongStart, 3, 76);
  f_0602253c(255, 0, 0xFFFD);
  call_guest(kMessageBlinkStep, 1);
}

void f_0600e3b8() {
  orv::Machine& m = machine();
  if (f_0600e4dc() != 0) {
    m.write16(kPadPressed1, 0);
    if (fade_running()) {
      // Start during the fade-in ends it at once and the title's wait starts again.
      f_0602253c(0, 255, 51);
      m.write8(kSceneFlags, m.read8(kSceneFlags) & ~kSceneFade);
      set_counter(0);
      return;
    }
    call_guest(kQueueEffect, 75);
    call_guest(kSoundFlush);
    call_guest(kLoadPending);
    set_state(30);
    if (int32_t(counter()) > 30) f_0600585c(3);
    return;
  }
  set_counter(counter() + 1);
  if (counter() == 240) {
    set_state(16);
    f_0600585c(3);
  }
}

void f_0600e47c() {
  orv::Machine& m = machine();
  set_counter(counter() + 1);
  if (counter() == 60) f_0600585c(3);
  if (int32_t(counter()) > 60 && !fade_running()) {
    m.write8(kSceneFlags, m.read8(kSceneFlags) | kSceneEnd);
    m.write32(kModePointer, kSaveCheckScene);
    m.write8(kFirstStartDone, 0);
    f_06005474(0);
  }
}

uint8_t f_0600e4dc() {
  orv::Machine& m = machine();
  if (m.read8(kPadCount) == 0) return 0;
  const uint32_t pressed = m.read16(kPadPressed1);
  f_060085ec(pressed);
  return (pressed & kStartButton) != 0 ? 1 : 0;
}

void f_0600e504() {
  if (!fade_running()) set_state(18);
}

void f_0600e520() {
  set_counter(0);
  machine().write8(kMessageBlink, 8);
  set_state(20);
  f_0600585c(0);
  call_guest(kCdPause);
  call_guest(kMessageBlinkStep, 0);
}

void f_0600e560() {
  if (fade_running()) return;
  store_frame_word(kSetUpFrameWord);
  f_0600d3b4();
  set_state(22);
  f_0602253c(0, 0xFF01, 0xFFD0);
}

void f_0600e5a4() {
  if (!fade_running()) set_state(24);
}

void f_0600e5c0() {
  set_counter(0);
  machine().write8(kMessageBlink, 10);
  set_state(26);
  f_0602253c(0xFF01, 0, 48);
  call_guest(kMessageBlinkStep, 1);
}

void f_0600e5fc() {
  if (fade_running()) return;
  store_frame_word(kSetUpFrameWord);
  f_0600d2b2();
  set_state(28);
  f_0600585c(3);
  call_guest(kCdSeek, kDemoTrack);
}

void f_0600e644() {
  if (orv::sext8(call_guest(kCdStatusByte)) == 4 || fade_running()) return;
  machine().write8(kMessageBlink, 0);
  set_state(0);
  call_guest(kCdPlay, kDemoTrack, 0);
  f_060051fc();
  f_0600585c(0);
}

void f_0600ebe4(uint32_t state) {
  orv::Machine& m = orv::Machine::instance();
  probe_ground(m.read32(state + CameraState::kX), m.read32(state + CameraState::kZ));
}

void f_0600ee8e() {
  orv::Machine& m = orv::Machine::instance();
  m.write32(0x0603D9FC, 1);
  m.write32(0x0603DA00, 255);
  m.write32(0x0603DA04, 0x002A4E08);
  set_load_stage(kStageSetUp);
  f_06037094(1, 0x002A4100);
  f_06037e74(0x0600EE88);
  m.write32(0x0603DA0C, 3);
}

uint32_t f_0600ef00(uint32_t name, uint32_t destination, int16_t mode) {
  orv::Machine& m = orv::Machine::instance();
  PortStackFrame frame(4);  // the file size
  uint32_t failure = 0;
  const uint32_t handle = open_file_to_load(name, uint32_t(std::min<int32_t>(mode, 3)), frame.address(), failure);
  if (handle == 0) return failure;
  const uint32_t size = m.read32(frame.address());
  const uint32_t sectors = f_060375d2(handle, size);
  set_load_stage(kStageRead);
  m.write32(LoadProgress::kReadDestination, destination);
  m.write32(LoadProgress::kReadSize, size);
  m.write32(LoadProgress::kSectorBytes, size);
  f_060377b0(handle, sectors, destination, size);
  set_load_stage(kStageClose);
  f_06037488(handle);
  set_load_stage(kStageDone);
  return size;
}

}  // namespace kelvarn::game
