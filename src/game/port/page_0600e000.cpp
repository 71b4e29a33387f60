// page_0600e000.cpp: routines at 0x0600e000-0x0600efff.
#include "game/port/page_0600e000.h"

#include <algorithm>

#include "game/attract_driver.h"
#include "game/call_guest.h"
#include "game/camera_records.h"
#include "game/camera_view.h"
#include "game/car_record.h"
#include "game/command_table.h"
#include "game/fixed_point.h"
#include "game/geometry_records.h"
#include "game/file_load_progress.h"
#include "game/frame_words.h"
#include "game/half_step.h"
#include "game/menu_work.h"
#include "game/port/page_06004000.h"
#include "game/port/page_06005000.h"
#include "game/port/page_06008000.h"
#include "game/port/page_0600d000.h"
#include "game/port/page_06017000.h"
#include "game/port/page_06018000.h"
#include "game/port/page_0601f000.h"
#include "game/port/page_06022000.h"
#include "game/port/page_06037000.h"
#include "game/port_stack.h"
#include "game/port_stop.h"
#include "game/race_pause.h"
#include "game/scene_loop.h"
#include "game/sh2_onchip.h"
#include "game/slave_jobs.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

// Runs the states of the title, the lead-in to the attract demo and a fly-through of the course.
// Title and lead-in states pass control on by writing the next number to kRaceState once a count,
// a button or a fade allows it. The fly-through has its own loop: f_0600ee00 picks the current
// entry and camera command by the step count, and f_0600ed08 turns that command's key frames into
// the view. Both parts keep their counters in the record at kDirector, so they must not run at
// once. A file loader and its set-up follow at the end.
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

// ----- the course fly-through -----

constexpr uint32_t kFlyData = 0x00248000;           // the fly-through's data block
constexpr uint32_t kKeyFrameTable = kFlyData + 0x20;  // u32: offset of the key frames
constexpr uint32_t kFlyLoadList = 0x0600E770;
constexpr uint32_t kFlyLoop = 0x0600E8F4, kFlyCamera = 0x0600EBC8, kFlyBackdrop = 0x06006BD4;
constexpr uint32_t kNameEntry = 0x0602FFD0;
constexpr uint32_t kSceneTable = 0x0600E950, kSceneBase = 0x0600E90C;
constexpr uint32_t kKindTable = 0x0600ED26;
constexpr uint32_t kInterpolate = kKindTable + 4, kHold = kKindTable + 130;
constexpr uint32_t kFlyCounter = kDirector + 0x00;   // s32: whole steps of the scene
constexpr uint32_t kEntryIndex = kDirector + 0x04;   // s16: 0 to 4
constexpr uint32_t kSecondCounter = kDirector + 0x06;
constexpr uint32_t kEntry = kDirector + 0x08, kCommand = kDirector + 0x0C;
constexpr uint32_t kKeyL = kDirector + 0x10, kKeyM = kDirector + 0x14;
constexpr uint32_t kBlend = kDirector + 0x18;        // 0 to 0x10000
constexpr uint32_t kCameraPosition = kDirector + 0x1C, kCameraAngles = kDirector + 0x28;
// 65536 / 131 is just over 500, so a move between two keys reaches its end at the 501st whole
// step.
constexpr int32_t kBlendStep = 131, kBlendEnd = 0x10000;
constexpr uint32_t kLastEntry = 4;
constexpr uint16_t kFlyTextFields = 1470;
constexpr uint32_t kTemplate5 = 0x06016F24, kTemplate6 = 0x06016F3C, kStreamReset = 0x06017080;
constexpr uint32_t kSetCamera = 0x06005E44, kSetBackdrop = 0x06005E74, kCamera1Step = 0x06005E20;
constexpr uint32_t kWalkLoadList = 0x0600F550, kMasterGeometry = 0x06018418, kSlaveGeometry = 0x06018408;
constexpr uint32_t kLightDirection = 0x0601A750, kScenerySetUp = 0x0601BC94;
constexpr uint32_t kGeometryCounters = 0x0601D756, kFinishTable = 0x0601B284;
constexpr uint32_t kFlySlaveJob = 0x0600E78C;
constexpr uint32_t kRaceFrameCount = 0x060AA168, kSoundFlags = 0x060AA80D;

int32_t s16_at(uint32_t address) { return int16_t(machine().read16(address)); }
int32_t s32_at(uint32_t address) { return int32_t(machine().read32(address)); }
// a + (b - a) x t, the middle 32 bits of the 64-bit product.
uint32_t blend(int32_t a, int32_t b, int32_t t) {
  // A t of 0 gives a and 0x10000 gives b; with a 2.0, b 6.0 and t 0x8000 the result is 4.0.
  return uint32_t(wrap_add(a, mac_shift(mac_term(wrap_sub(b, a), t), 16)));
}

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

// Start during the fade stays in the title and restarts its count; after the fade it leads to
// state 30. In that second case the counter is left as it is, because f_0600e47c counts on from
// it.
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
    // Start at count 100 makes this call now; at count 20 it is left to f_0600e47c, which makes it
    // when the count reaches 60.
    if (int32_t(counter()) > 30) f_0600585c(3);
    return;
  }
  set_counter(counter() + 1);
  // f_0600d710 runs this state on whole steps alone, so the wait is 240 steps whether or not
  // frames are halved.
  if (counter() == 240) {
    set_state(16);
    f_0600585c(3);
  }
}

// Continues the title's count, so a Start at count 20 still waits until 61, and then for the fade
// to finish, before the loop is told to end.
void f_0600e47c() {
  orv::Machine& m = machine();
  set_counter(counter() + 1);
  if (counter() == 60) f_0600585c(3);
  if (int32_t(counter()) > 60 && !fade_running()) {
    m.write8(kSceneFlags, m.read8(kSceneFlags) | kSceneEnd);
    m.write32(kModePointer, kSaveCheckScene);
    // With this byte at 0 the next f_0600d214 begins with the title instead of the demo's picture.
    m.write8(kFirstStartDone, 0);
    f_06005474(0);
  }
}

// With no pad the button word is neither read nor passed on, and the answer is 0.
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
  // As signed 16-bit numbers 0xFF01 and 0xFFD0 are -255 and -48; f_0600e5c0 passes the reverse,
  // -255, 0 and 48.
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

// The demo's set-up is held back until the fade is over. The seek goes out last, and f_0600e644
// holds the next state while the status byte is 4.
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

// Order matters: f_0600d3b4 sets kCourseOffset4, f_0600ecf0 uses it to find the first camera
// command, and f_0600e8a0 then runs the camera, which reads that command.
void f_0600e6a4() {
  orv::Machine& m = machine();
  f_06005560();
  call_guest(kTemplate5, 0);
  call_guest(kSoundFlush);
  f_06005310();
  f_0600460c();
  call_guest(kWalkLoadList, kFlyLoadList);
  f_0601f32a();
  f_0601f3f0(kFlyTextFields);
  f_0600d3b4();
  clear_scene_race_words();
  call_guest(kSetCamera, kFlyCamera, kPlayer1Camera);
  call_guest(kSetBackdrop, kFlyBackdrop, kPlayer1Backdrop);
  m.write8(0x060AAEF0, 0);
  m.write8(kPlayerCar1 + CarRecord::kRaceState, 0);
  f_060056a0(0, 0x1000, 0x25E38000);
  f_06005480(0);
  race_display_tail(0x0600e6a4);
  f_0600ecf0();
  f_060059b0();
  set_state(0);
  m.write8(kSceneFlags, m.read8(kSceneFlags) & ~0x40u);
  m.write16(kKex1PlotTrigger, 2);
  m.write32(kModePointer, kFlyLoop);
  m.write8(kFrameByte, m.read8(kFrameByte) & ~1u);
  m.write8(kMainLoopBlankOut, 2);
  m.write8(kMainLoopFields, 2);
  f_0600e8a0();
  m.write16(kKex2PlaneEnable, 24);
  m.write16(kPlaneEnableShadow, 24);
  call_guest(kScenerySetUp);
  call_guest(kSongStart, 4, 80);
  f_0600553c();
}

// Runs as the second CPU for as long as the SlaveScope lives, and sets the same light direction
// there as f_0600e8a0 sets on the first CPU.
void f_0600e78c() {
  const SlaveScope slave;
  purge_cache();
  call_guest(kSlaveGeometry);
  call_guest(kLightDirection, 0xFC00, 0xFC00, 0);
}

void f_0600e7a8() {
  call_guest(kCamera1Step);
  f_0600585c(0);
}

void f_0600e8a0() {
  call_guest(kCamera1Step);
  f_0600585c(0);
  call_guest(kMasterGeometry);
  call_guest(kLightDirection, 0xFC00, 0xFC00, 0);
  f_06017b90(kFlySlaveJob);
}

// The frame length is settled once on entry, unlike in f_0600d710, which decides it again at whole
// steps.
void f_0600e8f4() {
  orv::Machine& m = machine();
  m.one_field = m.tick == 60 || m.full_step;
  m.sub = false;
  const bool halved = m.one_field;
  do {
    store_frame_word(0x2404);
    const uint32_t state = uint32_t(orv::sext8(m.read8(kRaceState)));
    call_guest(known_jump_target(kSceneTable, state, kSceneBase,
                                 {0x0600E974, 0x0600E9C8, 0x0600E9E0, 0x0600EA08, 0x0600EA20, 0x0600EA40}));
    call_guest(kSoundFlush);
    f_060225dc();
    if (is_whole_step()) f_0601f404();
    wait_scene_frame(halved);
  } while (!(m.read8(kSceneFlags) & kSceneEnd));
  leave_scene_loop();
  call_guest(kStreamReset);
  m.write8(kSoundFlags, m.read8(kSoundFlags) | 1);
  m.write32(kModePointer, kNameEntry);
}

// The entry clock advances on whole steps, but the frame is drawn on each call. The camera also
// moves between steps, because f_0600ed08 advances its blend through half_step.
void f_0600e974() {
  orv::Machine& m = machine();
  purge_cache();
  if (is_whole_step()) {
    m.write32(kRaceFrameCount, m.read32(kRaceFrameCount) + 1);
    m.write16(0x060AA004, m.read16(0x060AA004) + 1);
    f_0600ee00();
  }
  f_0600eaf8();
  if (!fade_running()) {
    const uint32_t pressed = m.read16(kPadPressed1);
    f_060085ec(pressed);
    if (pressed & kStartButton) set_state(8);
  }
  m.write16(kPadPressed1, 0);
}

void f_0600ea20() {
  call_guest(kTemplate6, 0, 0, 64);
  machine().write16(kPadPressed1, 0);
  set_state(10);
  f_0600585c(1);
}

void f_0600eaf8() {
  f_0600d908();
  call_guest(kGeometryCounters);
  call_guest(kFinishTable);
}

// The view comes first because the probe reads the position it stores; the finished matrix is then
// copied for the second CPU.
void f_0600ebc8(uint32_t, uint32_t state) {
  f_06017d24(kMasterMatrixStack);
  f_0600ed08(kMasterMatrixStack, state);
  f_0600ebe4(state);
  f_06017d88(kMasterMatrixStack, kSlaveMatrixStack);
}

void f_0600ebe4(uint32_t state) {
  orv::Machine& m = orv::Machine::instance();
  probe_ground(m.read32(state + CameraState::kX), m.read32(state + CameraState::kZ));
}

// Ends by looking up entry 0, so kEntry and kCommand are valid before the first camera call.
void f_0600ecf0() {
  orv::Machine& m = machine();
  m.write32(kFlyCounter, 0);
  m.write16(kEntryIndex, 0);
  m.write16(kSecondCounter, 0);
  m.write32(kDirectorPointer, kDirector);
  f_0600ee30();
}

// A command's first byte is its kind and the next two are key-frame numbers. A key frame takes 16
// bytes: three 32-bit coordinates, then two signed 16-bit angles.
void f_0600ed08(uint32_t matrix, uint32_t state) {
  orv::Machine& m = machine();
  const uint32_t keys = kFlyData + m.read32(kKeyFrameTable);
  const uint32_t command = m.read32(kCommand);
  const uint32_t kind = uint32_t(orv::sext8(m.read8(command)));
  const uint32_t l = keys + 16 * uint32_t(orv::sext8(m.read8(command + 1)));
  m.write32(kKeyL, l);
  uint32_t x = 0, y = 0, z = 0, ax = 0, ay = 0;
  if (known_jump_target(kKindTable, kind, kKindTable, {kInterpolate, kHold}) == kInterpolate) {
    const uint32_t k = keys + 16 * uint32_t(orv::sext8(m.read8(command + 2)));
    m.write32(kKeyM, k);
    // Each call moves the stored blend on, so an extra call in a frame would speed up the camera.
    // The clamp holds it on the second key when the entry outlasts the move.
    const int32_t t = std::min(wrap_add(s32_at(kBlend), half_step(kBlendStep)), kBlendEnd);
    m.write32(kBlend, uint32_t(t));
    x = blend(s32_at(l), s32_at(k), t);
    y = blend(s32_at(l + 4), s32_at(k + 4), t);
    z = blend(s32_at(l + 8), s32_at(k + 8), t);
    // Angles blend as plain signed numbers, not by the shorter way round: 0x7000 to 0x9000 runs
    // from 28672 down to -28672 through 0.
    ax = blend(s16_at(l + 12), s16_at(k + 12), t);
    ay = blend(s16_at(l + 14), s16_at(k + 14), t);
  } else {
    // A held command has no second key; all ones are stored in its place, and the blend is left
    // alone.
    m.write32(kKeyM, 0xFFFFFFFF);
    x = m.read32(l), y = m.read32(l + 4), z = m.read32(l + 8);
    ax = uint32_t(s16_at(l + 12)), ay = uint32_t(s16_at(l + 14));
  }
  m.write32(kCameraPosition, x);
  m.write32(kCameraPosition + 4, y);
  m.write32(kCameraPosition + 8, z);
  m.write32(kCameraAngles, ax);
  m.write32(kCameraAngles + 4, ay);
  // Angles and position go in negated because the matrix brings the world to the camera, the turns
  // first and the translation last.
  f_06017f76(matrix, 0u - ax);
  m.write16(state + CameraState::kYaw, 0u - ay);
  f_06017fc2(matrix, 0u - ay);
  m.write32(state + CameraState::kX, x);
  m.write32(state + CameraState::kZ, z);
  f_06017dbc(matrix, 0u - x, 0u - y, 0u - z);
}

// The counter is not reset between entries, so an entry's first halfword is its end counted from
// the start of the scene: ends of 120 and 300 leave the second entry 180 steps.
void f_0600ee00() {
  orv::Machine& m = machine();
  const int32_t count = wrap_add(s32_at(kFlyCounter), 1);
  m.write32(kFlyCounter, uint32_t(count));
  m.write16(kSecondCounter, m.read16(kSecondCounter) + 1);
  if (count >= s16_at(m.read32(kEntry))) {
    call_guest(kBackdropRotation);
    const int32_t index = s16_at(kEntryIndex);
    // When entry 4 ends, its command stays in place for the frame f_0600e974 still draws in this
    // pass.
    if (index >= int32_t(kLastEntry)) {
      set_state(8);
      return;
    }
    m.write16(kEntryIndex, uint32_t(index + 1));
    m.write32(kBlend, 0);
  }
  f_0600ee30();
}

// kCourseOffset4 is doubled to reach pairs of 32-bit offsets: course 1 gives kFlyData + 8. The
// first offset leads to the commands, the second to the entries, with 4 bytes per item in both; an
// entry's second halfword is its command's number.
void f_0600ee30() {
  orv::Machine& m = machine();
  const uint32_t course = kFlyData + 2 * uint32_t(s16_at(kCourseOffset4));
  const uint32_t entry = kFlyData + m.read32(course + 4) + 4 * uint32_t(s16_at(kEntryIndex));
  m.write32(kEntry, entry);
  m.write32(kCommand, kFlyData + m.read32(course) + 4 * uint32_t(s16_at(entry + 2)));
}

// The stage is set before the two calls, as in f_0600ef00, so it tells which work is under way.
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

// Opens, reads and closes a whole file. Returns its size, or the failure value from the open when
// there is no handle. The caller must provide room for the whole file at destination.
uint32_t f_0600ef00(uint32_t name, uint32_t destination, int16_t mode) {
  orv::Machine& m = orv::Machine::instance();
  PortStackFrame frame(4);  // the file size
  uint32_t failure = 0;
  const uint32_t handle = open_file_to_load(name, uint32_t(std::min<int32_t>(mode, 3)), frame.address(), failure);
  if (handle == 0) return failure;
  const uint32_t size = m.read32(frame.address());
  const uint32_t sectors = f_060375d2(handle, size);
  set_load_stage(kStageRead);
  // Filled in before the read starts, so the progress words already describe it while it runs.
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
