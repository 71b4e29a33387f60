// page_0600d000.cpp: routines at 0x0600d000-0x0600dfff.
#include "game/port/page_0600d000.h"

#include <algorithm>

#include "game/attract_driver.h"
#include "game/call_guest.h"
#include "game/camera_records.h"
#include "game/car_record.h"
#include "game/camera_view.h"
#include "game/fixed_point.h"
#include "game/frame_words.h"
#include "game/geometry_records.h"
#include "game/half_step.h"
#include "game/menu_work.h"
#include "game/port/page_06004000.h"
#include "game/port/page_06005000.h"
#include "game/port/page_06008000.h"
#include "game/port/page_0600e000.h"
#include "game/port/page_0600f000.h"
#include "game/port/page_06017000.h"
#include "game/port/page_06013000.h"
#include "game/port/page_0601b000.h"
#include "game/port/page_06022000.h"
#include "game/port_stack.h"
#include "game/port_stop.h"
#include "game/race_pause.h"
#include "game/scene_loop.h"
#include "game/sh2_onchip.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

// Runs the title and attract demo: set-up, a loop that dispatches to numbered state routines, and
// a camera director that walks a list of shots. f_0600d214 picks the first state and f_0600d2b2
// readies cars and director; then f_0600d710 calls the state's routine, and the demo frame steps
// the director with f_0600df6c before f_0600d908 steps and draws cars and scenery. The director
// passes its choice on through the current shot, from which f_0600dc28 builds the view, and
// through the two replay pointers the cars read. State numbers live in kRaceState, and routines
// move on by writing it.
orv::Machine& machine() { return orv::Machine::instance(); }
int32_t s16_at(uint32_t address) { return int16_t(machine().read16(address)); }
int32_t s32_at(uint32_t address) { return int32_t(machine().read32(address)); }

constexpr uint32_t kCarMountedScale = 0x0600DAD0;  // three 16.16 view-scale words
constexpr uint32_t kPathPoints = 0x0600E058;       // the path camera's four control points by axis
constexpr int32_t kPathLookX = -0x004E9C22;        // the point the path camera looks at
constexpr int32_t kPathLookY = 1013678;
constexpr int32_t kPathLookZ = -0x02134A8C;
constexpr uint32_t kPathProbeX = 0xFFA60000;       // where a path shot probes the ground
constexpr uint32_t kPathProbeZ = 0xFDEEDF70;
constexpr uint32_t kEyeHeight = 0x10000;           // 1.0: the camera sits above its place
constexpr uint32_t kSoundPause = 0x06017474, kSoundResume = 0x060174EC;

uint32_t current_shot() { return machine().read32(kDirector + CameraDirector::kCurrent); }

// Translates by minus a position, lifted by an extra height.
void translate_to(uint32_t matrix, int32_t x, int32_t y, int32_t z, uint32_t lift) {
  // The lift comes off the negated y, so it raises the camera: y 3.0 with a lift of 1.0 gives
  // -4.0, the same as standing at 4.0.
  f_06017dbc(matrix, uint32_t(wrap_neg(x)), uint32_t(wrap_neg(y)) - lift, uint32_t(wrap_neg(z)));
}

// Writes target - place (both three s32) to a vector.
void write_difference(uint32_t out, uint32_t target, uint32_t place) {
  orv::Machine& m = machine();
  for (uint32_t i = 0; i < 12; i += 4) m.write32(out + i, m.read32(target + i) - m.read32(place + i));
}

// aim_director_camera: from the shot's place toward a target, the camera a unit above the place.
void aim_director_camera(uint32_t matrix, uint32_t state, uint32_t shot, uint32_t target) {
  orv::Machine& m = machine();
  const uint32_t place = shot + CourseCamera::kPlace;
  const PortStackFrame direction(Vector3::kSize);
  // The direction runs from the shot's own place, not from the raised eye, so the extra unit of
  // height does not tilt the view.
  write_difference(direction.address(), target, place);
  m.write32(state + CameraState::kX, m.read32(place));
  m.write32(state + CameraState::kZ, m.read32(place + 8));
  call_guest(kTurnToward, matrix, direction.address());
  translate_to(matrix, s32_at(place), s32_at(place + 4), s32_at(place + 8), kEyeHeight);
}

// The follow shots: the camera at an offset from the car, looking along the shot's direction.
void follow_car(uint32_t matrix, uint32_t state, uint32_t shot, uint32_t car) {
  orv::Machine& m = machine();
  const uint32_t offset = shot + CourseCamera::kPlace;
  call_guest(kTurnToward, matrix, offset);
  const uint32_t cx = m.read32(car + CarView::kX), cy = m.read32(car + CarView::kY), cz = m.read32(car + CarView::kZ);
  // The stored offset points from camera to car, so the camera stands at car minus offset: car x
  // 100 with offset 5 gives 95, and the matrix below gets -95.
  m.write32(state + CameraState::kX, cx - m.read32(offset));
  m.write32(state + CameraState::kZ, cz - m.read32(offset + 8));
  f_06017dbc(matrix, m.read32(offset) - cx, m.read32(offset + 4) - cy - kEyeHeight, m.read32(offset + 8) - cz);
}

// The path camera: a point along a fixed curve by the show's clock, held after its end.
void path_camera(uint32_t matrix, uint32_t state) {
  orv::Machine& m = machine();
  const uint32_t point = kDirector + CameraDirector::kPathPoint;
  const uint32_t look = kDirector + CameraDirector::kPathLook;
  // The curve parameter gains 318 per whole step. Count 206 gives 65508, still below 0x10000;
  // count 207 gives 65826, and from then on the stored point and look direction are used
  // unchanged.
  const uint32_t o = m.read32(kDirector + CameraDirector::kFrameCount) * 318 + 159 * second_half();
  if (int32_t(o) < 0x10000) {
    call_guest(kSplineBlend, o, kPathPoints, point);
    write_vector(look, uint32_t(wrap_sub(wrap_neg(s32_at(point)), -kPathLookX)),
                 uint32_t(wrap_sub(kPathLookY, s32_at(point + 4))),
                 uint32_t(wrap_sub(wrap_neg(s32_at(point + 8)), -kPathLookZ)));
  }
  call_guest(kTurnToward, matrix, look);
  m.write32(state + CameraState::kX, m.read32(point));
  m.write32(state + CameraState::kZ, m.read32(point + 8));
  translate_to(matrix, s32_at(point), s32_at(point + 4), s32_at(point + 8), 0);
}

// The zoom shots' distance: the 64-bit sum of the squared components, the square root taken of
// its high word (shifted back by 8) when that is at least 0x8000, else of its middle word. The
// sum wraps at 64 bits, as the SH-2's accumulator does.
int32_t zoom_distance(uint32_t d) {
  // The square of a 16.16 value has 32 fraction bits, so the sum's high word is the whole part and
  // its middle word is a 16.16 number.
  uint64_t s = 0;
  for (uint32_t i = 0; i < 12; i += 4) s += mac_term(s32_at(d + i), s32_at(d + i));
  const auto high = int32_t(uint32_t(s >> 32));
  // The whole part is rooted as if it were 16.16, which makes the root 256 times too small; the
  // shift undoes that. A distance of 256.0 has the whole part 65536, whose 16.16 root of 1.0
  // becomes 256.0.
  if (high >= 0x8000) return int32_t(f_0601b8cc(uint32_t(high)) << 8);
  return int32_t(f_0601b8cc(uint32_t(s >> 16)));
}

// The zoom amount: what the car is beyond the zoom record's start distance, by its factor.
int32_t zoom_amount(uint32_t shot, int32_t distance) {
  orv::Machine& m = machine();
  const int32_t index = s16_at(shot + CourseCamera::kPoint);
  // A negative index means the shot has no zoom record, so the camera keeps its place.
  if (index < 0) return 0;
  const uint32_t record = kCameraPoints + 16 * uint32_t(index);
  const int32_t start = s32_at(record), factor = s32_at(record + 4);
  // The amount is negative for a car that is far away: start 10.0, factor 1.0 and distance 30.0
  // give -20.0. zoom_on_car halves it, and f_0600dea8 subtracts the step, so the camera ends up
  // 10.0 nearer to the car.
  const int32_t w = start > distance ? 0 : wrap_sub(start, mac_shift(mac_term(factor, distance), 16));
  return m.read8(kDirector + CameraDirector::kZoomOn) != 0 ? w : 0;
}

// The zoom shots: a fixed place watching a car, moved toward it when it is far.
void zoom_on_car(uint32_t matrix, uint32_t state, uint32_t shot, uint32_t car) {
  const uint32_t position = state + CameraState::kPosition;
  // Works on a copy in the camera state, so the shot's record stays as it was and the movement
  // starts from the fixed place on each call.
  copy_vector(shot + CourseCamera::kPlace, position);
  const PortStackFrame direction(Vector3::kSize);
  write_difference(direction.address(), car + CarView::kX, position);
  const int32_t u = zoom_amount(shot, zoom_distance(direction.address()));
  f_0600dea8(matrix, direction.address(), uint32_t(u >> 1), position);
}

// ----- the title and attract demo sequence -----

constexpr uint32_t kStateTable = 0x0600D76C, kStateBase = 0x0600D734;  // s16 displacements by state
constexpr uint32_t kSequenceLoop = 0x0600D710;
constexpr uint32_t kDemoController = 0x0600D5FC, kCar1Draw = 0x0600D5D4, kCar2Draw = 0x0600D5E9;
constexpr uint32_t kDemoCamera = 0x0600D9D8, kDemoBackdrop = 0x06006BD4;
// The title states in page_0600e000.cpp count in this same word; f_0600df0c sets it back to 0
// before the show uses it as its clock.
constexpr uint32_t kTitleCounter = kDirector + CameraDirector::kFrameCount;
constexpr uint32_t kSoundFlags = 0x060AA80D;
constexpr uint32_t kRaceFrameCount = 0x060AA168;  // u32: frames of the race (or demo)
constexpr uint32_t kStepCount = 0x060AA004;       // u16: whole steps of the race
constexpr uint32_t kSceneCarsStarted = 0x40;      // bit of scene_flags
constexpr uint16_t kStartButton = 0x0800;
constexpr uint16_t kSceneFrameWord = 0x2404;
constexpr uint8_t kSceneWait = 38;
constexpr int8_t kTitleStart = 12, kDemoPicture = 24;
// Routines of other subsystems, reached through the registry.
constexpr uint32_t kSongStart = 0x060173AC, kSoundFlush = 0x06017580, kSoundLevels = 0x06016FA4;
constexpr uint32_t kStreamReset = 0x06017080, kMessageBlinkStep = 0x06013C64;
constexpr uint32_t kRaceKex2SetUp = 0x06015B80, kGraphicsSets = 0x0601AB6C, kDemoLists = 0x060047C4;
constexpr uint32_t kClearCarAreas = 0x06005EC4, kSetCamera = 0x06005E44, kSetBackdrop = 0x06005E74;
constexpr uint32_t kHandlingRecords = 0x06009938, kBothControllers = 0x06005EE4, kCamera1Step = 0x06005E20;
constexpr uint32_t kGeometryResetBoth = 0x060183D4, kRecordsReset = 0x0602E5F0;
constexpr uint32_t kCarsStep = 0x06005EF8, kCarsDraw = 0x06005F50, kBackdropStep = 0x06005E54;
constexpr uint32_t kSlaveCars = 0x06005F18, kSlaveGeometryReset = 0x0601864A, kSlaveDraw = 0x06005F70;
constexpr uint32_t kMasterGeometryReset = 0x06018634, kGhostCheck = 0x060067A4;
constexpr uint32_t kSceneryListsRun = 0x0601BCB8, kSlaveDust = 0x0601D410, kCourseModels = 0x060187C0;
constexpr uint32_t kGeometryCounters = 0x0601D756, kFinishTable = 0x0601B284;
constexpr uint32_t kCarFacingSector = 0x06007D2C, kCarVisibleSections = 0x060081B8;
constexpr uint32_t kScenerySetUp = 0x0601BC94, kDustStart = 0x0601D074, kDrawCar = 0x060101E8;
constexpr uint32_t kSectionModels = 0x060AA104, kSectionList = 0x060AA140;
constexpr uint32_t kSectionListCount = 0x060AA002;
constexpr uint32_t kCdPause = 0x0600F7BE;

int8_t scene_state() { return int8_t(machine().read8(kRaceState)); }
void set_scene_state(uint32_t state) { machine().write8(kRaceState, state); }
void set_flag_bits(uint32_t address, uint32_t bits) { machine().write8(address, machine().read8(address) | bits); }
void clear_flag_bits(uint32_t address, uint32_t bits) { machine().write8(address, machine().read8(address) & ~bits); }
bool fade_running() { return (machine().read8(kSceneFlags) & kSceneFade) != 0; }

// The demo car draws while bit 0 (car 1) or bit 1 (car 2) of the current shot's flags is set.
void draw_demo_car(uint32_t view, uint32_t car, uint32_t shown_bit) {
  if (machine().read8(current_shot() + CourseCamera::kFlags) & shown_bit) call_guest(kDrawCar, view, 0, car);
}

// Runs the current state's routine, found through the game's state table.
void run_scene_state() { call_guest(jump_target(kStateTable, uint32_t(int32_t(scene_state())), kStateBase)); }

}  // namespace

// ----- the title and attract demo sequence -----

void f_0600d214() {
  orv::Machine& m = machine();
  // While the byte is 0 the title comes first; later runs go straight to the demo's picture until
  // f_0600e47c clears the byte.
  set_scene_state(m.read8(kFirstStartDone) != 0 ? kDemoPicture : kTitleStart);
  m.write8(kFirstStartDone, 1);
  f_06005560();
  m.write8(kFirstStartDone, 1);
  call_guest(kSongStart, 3, 0);
  m.write32(kDirectorPointer, kDirector);
  m.write8(kSoundFlags, 2);
  call_guest(kSoundLevels, 192);
  call_guest(kSoundFlush);
  f_06005310();
  f_0600460c();
  f_0600d490();
  f_06004bf0();
  m.write16(kKex1PlotTrigger, 2);
  m.write32(kModePointer, kSequenceLoop);
  clear_flag_bits(kFrameByte, 1);
  m.write8(kMainLoopBlankOut, 2);
  m.write8(kMainLoopFields, 2);
  m.write16(kKex2PlaneEnable, 0x11);
  m.write16(kPlaneEnableShadow, 0x11);
  // State 24 lies past f_0600e560, which sets the course words on the way from the title, so a run
  // that starts there sets them here.
  if (scene_state() == kDemoPicture) f_0600d3b4();
  f_0600553c();
}

// Order matters: f_0600d3f0 clears the car areas and installs the controllers, and f_0600df0c
// chooses the first shot, before f_0600d398 runs the controllers and the camera that depend on
// them.
void f_0600d2b2() {
  orv::Machine& m = machine();
  call_guest(kRaceKex2SetUp);
  m.write16(kCommandTable, kEndCommand);
  m.write16(kKex1Vram, kEndCommand);
  f_0600d3f0();
  f_0600e088();
  f_0600df0c();
  f_060059b0();
  // Cleared before the controllers run, since f_0600d5fc sets this bit again when it sets up a
  // car.
  clear_flag_bits(kSceneFlags, kSceneCarsStarted);
  f_0600d398();
  call_guest(kGeometryResetBoth);
  call_guest(kRecordsReset);
  f_06017b90(0x0600D38C);
  f_06005310();
}
// Purges the SH-2 cache (0x11 to the cache control register). Also at 0x06010fb0, 0x06010fd4.
void f_0600d38c() { purge_cache(); }

// f_0600d5fc uses one call to set up a car in state 0 and steps it in state 2 on the next, so two
// passes leave such a car already moving. The camera comes last and sees the cars where they ended
// up.
void f_0600d398() {
  call_guest(kBothControllers);
  call_guest(kBothControllers);
  call_guest(kCamera1Step);
}

void f_0600d3b4() {
  orv::Machine& m = machine();
  m.write8(0x060AA808, 1);
  m.write8(0x060AA80C, 1);
  m.write16(0x060AA8E0, 0);
  m.write32(0x060AAA5C, kCar2Recording);
  m.write32(0x060AAA60, 0x002DF000);
  // The course number scaled for tables of 2-, 4- and 8-byte entries: course 2 gives 4, 8 and 16.
  // f_0600df0c and f_0600ee30 index with kCourseOffset4, so this must run before either.
  const uint32_t course = m.read16(kCourseNumber);
  m.write16(0x060AA880, 2 * course);
  m.write16(kCourseOffset4, 4 * course);
  m.write16(0x060AA884, 8 * course);
  call_guest(kDemoLists);
  call_guest(kGraphicsSets);
}

void clear_scene_race_words() {
  orv::Machine& m = machine();
  for (uint32_t a : {kRaceFrameCount, 0x060AA178u, 0x060AA180u}) m.write32(a, 0);
  m.write16(kStepCount, 0);
  m.write8(0x060AA301, 0);
  m.write8(0x060AA302, 0);
  call_guest(kClearCarAreas);
}

// Clearing comes first so that the fields written afterwards survive. Both cars share one
// controller and differ in draw routine, model and recording.
void f_0600d3f0() {
  orv::Machine& m = machine();
  clear_scene_race_words();
  m.write16(kPlayer1Mode, 0);
  m.write32(kPlayerCar1 + CarRecord::kController, kDemoController);
  m.write32(kPlayerCar1 + CarRecord::kDrawRoutine, kCar1Draw);
  m.write8(kPlayerCar1 + CarRecord::kCarModel, 0);
  m.write32(kCar1Replay, kCar1Recording);
  m.write8(kSecondCar + CarRecord::kCarModel, 1);
  m.write32(kSecondCar + CarRecord::kController, kDemoController);
  m.write32(kSecondCar + CarRecord::kDrawRoutine, kCar2Draw);
  m.write32(kCar2Replay, kCar2Recording);
  call_guest(kSetCamera, kDemoCamera, kPlayer1Camera);
  call_guest(kSetBackdrop, kDemoBackdrop, kPlayer1Backdrop);
  m.write16(kPlayerCar1 + CarRecord::kState, uint32_t(orv::sext8(m.read8(kRaceKind))));
  for (uint32_t b : {0x500u, 0xF4u, 0xF5u, 0x5Fu}) m.write8(kPlayerCar1 + b, 0);
  call_guest(kHandlingRecords);
}

// Callers pass their own address as routine, and it goes on to the wait for the colour copy.
void race_display_tail(uint32_t routine) {
  orv::Machine& m = machine();
  f_06004b74();
  f_06004bc0();
  f_060046c0();
  call_guest(kRaceKex2SetUp);
  program_jov_level(kJovLevel1, kColourBuffer, kColourRam, 0);
  start_colour_copy();
  wait_jov_idle(routine, kJovLevel1Busy);
  m.write16(kCommandTable, kEndCommand);
  m.write16(kKex1Vram, kEndCommand);
  f_060054b0();
}

void f_0600d490() {
  f_06005474(0);
  f_06005480(0);
  race_display_tail(0x0600d490);
}

// With bits 1 and 2 a shot can show either car, both or neither; flags of 3 draw both.
void f_0600d5d4(uint32_t view, uint32_t car) { draw_demo_car(view, car, 1); }

void f_0600d5e8(uint32_t view, uint32_t car) { draw_demo_car(view, car, 2); }

// A two-state machine on the car's state word: 0 sets up and moves to 2, 2 steps the car, and
// another value does nothing.
void f_0600d5fc(uint32_t, uint32_t car) {
  orv::Machine& m = machine();
  const auto state = int16_t(m.read16(car + CarRecord::kState));
  if (state == 0) {
    m.write16(car + CarRecord::kState, 2);
    f_0600d684(car);
    if (attract_active()) attract_start(car);
    set_flag_bits(kSceneFlags, kSceneCarsStarted);
    // The button word is big-endian, so its first byte holds the high bits and Start is 0x08
    // there. An old press is dropped here, before f_0600d7bc can take it as a wish to leave the
    // demo.
    clear_flag_bits(kPadPressed1, kStartButton >> 8);
    call_guest(kCarFacingSector, car);
    call_guest(kCarVisibleSections, car);
    call_guest(kScenerySetUp);
    call_guest(kDustStart, 0x01010101);
  } else if (state == 2) {
    if (attract_active()) attract_step(car);
    else f_0600d684(car);
  }
}

// Finds the replay pointer at the same distance from the car as car 1's pointer is from car 1, so
// the argument must be a record laid out that way. The pointer then moves on one frame; during the
// show f_0600df6c sets the pointers anew.
void f_0600d684(uint32_t car) {
  orv::Machine& m = machine();
  const uint32_t pointer = car + (kCar1Replay - kPlayerCar1);
  const uint32_t frame = m.read32(pointer);
  copy_recorded_frame(car, frame);
  m.write32(pointer, frame + kRecordedFrameBytes);
}

// Copies upward, so a destination that overlaps just above the source reads words already
// overwritten: at source + 4 the first word fills the range.
uint32_t f_0600d700(uint32_t source, uint32_t destination, uint32_t count) {
  require_loop_count(0x0600d700, count, "word count");
  orv::Machine& m = machine();
  for (uint32_t i = 0; i < count; ++i) m.write32(destination + 4 * i, m.read32(source + 4 * i));
  return source + 4 * count;
}

// Between whole steps just state 0 runs, so the title states count whole steps however often the
// loop passes.
void f_0600d710() {
  orv::Machine& m = machine();
  const uint8_t tick = m.tick;
  bool halved = false;
  do {
    if (is_whole_step()) {
      // At a tick of 60 the states from 12 up take one-field frames whatever full_step says; the
      // demo states below 12 do so when full_step is off.
      m.one_field = tick == 60 && !(scene_state() < kTitleStart && m.full_step);
      m.sub = false;
      halved = m.one_field;
    }
    store_frame_word(kSceneFrameWord);
    f_060225dc();
    if (is_whole_step()) {
      call_guest(kMessageBlinkStep, 0);
      run_scene_state();
    } else if (scene_state() == 0) {
      run_scene_state();
    }
    // f_0600e560 and f_0600e5fc store another frame word for their set-up; such a frame is not
    // plain and takes the f_0600521c wait even when halved.
    const bool plain_frame = m.read16(kFrameWord) == kSceneFrameWord;
    if (halved) {
      if (half_stepping()) m.sub = !m.sub;
      finish_blank_in_wait();
    }
    if (!halved || !plain_frame) f_0600521c(kSceneWait);
  } while (!(m.read8(kSceneFlags) & kSceneEnd));
  leave_scene_loop();
  call_guest(kStreamReset);
  set_flag_bits(kSoundFlags, 1);
  set_scene_state(uint32_t(kTitleStart));
  set_flag_bits(kSoundFlags, 2);
  const uint32_t course = m.read16(kCourseNumber) + 1;
  // The course goes round as 0, 1, 2, 0.
  m.write16(kCourseNumber, course > 2 ? 0 : course);
}

// The clock and the director advance on whole steps, while cars, camera and scenery run on each
// call, so the picture can move between steps.
void f_0600d7bc() {
  orv::Machine& m = machine();
  purge_cache();
  if (is_whole_step()) {
    m.write32(kRaceFrameCount, m.read32(kRaceFrameCount) + 1);
    m.write16(kStepCount, m.read16(kStepCount) + 1);
    f_0600df6c();
  }
  f_0600d908();
  call_guest(kGeometryCounters);
  call_guest(kFinishTable);
  // Start is ignored during a fade and until a car has been set up. The press is cleared below in
  // either case, so it is not kept for later.
  if (!fade_running() && (m.read8(kSceneFlags) & kSceneCarsStarted)) {
    const uint32_t pressed = m.read16(kPadPressed1);
    f_060085ec(pressed);
    if (pressed & kStartButton) {
      set_scene_state(8);
      f_0600585c(1);
      call_guest(kCdPause);
    }
  }
  m.write16(kPadPressed1, 0);
}

void f_0600d828() {
  call_guest(kSoundPause);
  f_06013ba4();
  machine().write8(kRaceState, kRacePaused);
}

// The held test comes second, so leaving wins when both apply. All three bits of 0x0700 must be
// down: 0x0500 changes nothing.
void f_0600d840() {
  orv::Machine& m = machine();
  if (m.read16(kPadPressed1) & 0x0020) set_scene_state(6);
  m.write16(kPadPressed1, 0);
  if ((m.read16(kPadHeld1) & 0x0700) == 0x0700) set_scene_state(8);
}

void f_0600d868() {
  call_guest(kSoundResume);
  f_06013bc0();
  machine().write8(kRaceState, kRaceRacing);
}

void f_0600d880() {
  machine().write16(kPadPressed1, 0);
  set_scene_state(10);
}

// The state repeats while a fade runs; kSceneEnd then stops the scene loop at the end of its
// current pass.
void f_0600d890() {
  machine().write16(kPadPressed1, 0);
  if (!fade_running()) set_flag_bits(kSceneFlags, kSceneEnd);
}

// Stages are split between the CPUs: f_06017b90 hands a job to the second one and the first does
// its own share. The purges matter because an SH-2 does not see the other CPU's writes in lines it
// has already cached.
void f_0600d908() {
  orv::Machine& m = machine();
  f_06017b90(kSlaveCars);
  call_guest(kCarsStep);
  call_guest(kCamera1Step);
  f_06017b90(kSlaveGeometryReset);
  call_guest(kMasterGeometryReset);
  purge_cache();
  f_06017b90(kSlaveDraw);
  call_guest(kCarsDraw);
  purge_cache();
  call_guest(kGhostCheck);
  call_guest(kSceneryListsRun, kSectionList, m.read16(kSectionListCount));
  call_guest(kSlaveDust);
  // Read after the camera step, where f_0600d9d8 takes the shot's hidden models off the count.
  // Zero skips the model call.
  const uint32_t count = m.read16(kDrawnSectionModels);
  if (count != 0) call_guest(kCourseModels, kMasterMatrixStack, kSectionModels, count);
  call_guest(kBackdropStep);
  m.write32(0x060D0040, 0);
}

// The matrix argument is ignored: the view is built on the first CPU's stack and copied to the
// second's at the end. f_0600dc28 must come before the ground probe, which reads the camera
// position it stores.
void f_0600d9d8(uint32_t, uint32_t state) {
  orv::Machine& m = machine();
  f_06017d24(kMasterMatrixStack);
  f_0600dc28(kMasterMatrixStack, state);
  f_0600db94(state);
  // The byte is signed: a count of 20 becomes 17 with 3, but 22 with -2.
  const int32_t hidden = orv::sext8(m.read8(current_shot() + CourseCamera::kHiddenModels));
  m.write16(kDrawnSectionModels, uint32_t(s16_at(kDrawnSectionModels) - hidden));
  f_06017d88(kMasterMatrixStack, kSlaveMatrixStack);
}

// The car-mounted view: the car's angles, the pivot 0.75 above the car, no arm.
void f_0600da3c(uint32_t matrix, uint32_t state, uint32_t car) {
  car_angles_to_view(state, car);
  write_vector(state + CameraState::kPivot, 0, 0xC000, 0);
  write_vector(state + CameraState::kArm, 0, 0, 0);
  f_0600da6c(matrix, state, car);
}

// Expects the angles, pivot and arm to be in the camera state already, as f_0600da3c leaves them.
void f_0600da6c(uint32_t matrix, uint32_t state, uint32_t car) {
  build_driving_view(matrix, state, car, kCarMountedScale);
}

// The path camera is the exception: while it moves along its curve, the probe stays at one fixed
// place.
void f_0600db94(uint32_t state) {
  orv::Machine& m = machine();
  if (m.read8(current_shot() + CourseCamera::kMode) == 12) probe_ground(kPathProbeX, kPathProbeZ);
  else probe_ground(m.read32(state + CameraState::kX), m.read32(state + CameraState::kZ));
}

// Unlike f_0600d700 this returns the last value, not an address; a count of at least 1 makes sure
// there is one.
uint32_t f_0600dbf4(uint32_t source, uint32_t destination, uint32_t count) {
  require_loop_count(0x0600dbf4, count, "word count");
  orv::Machine& m = machine();
  uint32_t word = 0;
  for (uint32_t i = 0; i < count; ++i) {
    word = m.read32(source + 4 * i);
    m.write32(destination + 4 * i, word);
  }
  return word;
}

// The rotation is 0, 1, 0 without disc files and 0, 1, 2, 0 with them.
void f_0600dc02() {
  orv::Machine& m = machine();
  const uint32_t last = (m.read8(kSceneFlags) & kSceneDiscFiles) ? 2 : 1;
  const uint32_t next = m.read16(kCourseNumber) + 1;
  m.write16(kCourseNumber, next > last ? 0 : next);
}

// Mode 0 takes its angles from the car and returns early; the modes that leave the switch by break
// get their yaw from the heading to target. An unlisted mode returns without touching the matrix.
void f_0600dc28(uint32_t matrix, uint32_t state) {
  orv::Machine& m = machine();
  const uint32_t shot = current_shot();
  // Bit 0x80 exchanges the models for this shot. The director's own bytes stay unchanged, so a
  // later shot without the bit gets the normal pairing back.
  const bool swap = (m.read8(shot + CourseCamera::kFlags) & 0x80) != 0;
  const uint32_t model1 = m.read8(kDirector + CameraDirector::kCar1Model);
  const uint32_t model2 = m.read8(kDirector + CameraDirector::kCar2Model);
  m.write8(kPlayerCar1 + CarView::kModel, swap ? model2 : model1);
  m.write8(kPlayerCar2 + CarView::kModel, swap ? model1 : model2);
  uint32_t target = 0;
  const uint32_t mode = m.read8(shot + CourseCamera::kMode);
  switch (mode) {
    case 0:
      f_0600da3c(matrix, state, kPlayerCar1);
      return;
    case 2:
    case 4:
      target = (mode == 2 ? kPlayerCar1 : kPlayerCar2) + CarView::kX;
      aim_director_camera(matrix, state, shot, target);
      break;
    case 6:
      target = kCameraPoints + 16 * uint32_t(s16_at(shot + CourseCamera::kPoint));
      aim_director_camera(matrix, state, shot, target);
      break;
    case 8:
    case 18:
    case 14:
    case 16: {
      // Modes 8 and 18 follow, 14 and 16 zoom; 8 and 14 watch car 1, 16 and 18 car 2.
      const uint32_t car = mode == 8 || mode == 14 ? kPlayerCar1 : kPlayerCar2;
      if (mode == 8 || mode == 18) follow_car(matrix, state, shot, car);
      else zoom_on_car(matrix, state, shot, car);
      target = car + CarView::kX;
      break;
    }
    case 12:
      path_camera(matrix, state);
      target = kDirector + CameraDirector::kPathPoint;
      break;
    default:
      return;
  }
  m.write16(state + CameraState::kYawOffset, 0);
  const PortStackFrame heading(4);
  call_guest(kHeadingTo, state + CameraState::kPosition, target, heading.address());
  // The yaw is the negated heading cut to 16 bits: 0x4000 becomes 0xC000.
  m.write16(state + CameraState::kYaw, 0u - m.read32(heading.address()));
}

// Moves the caller's position in place, so the yaw and the ground probe that follow use the moved
// camera.
void f_0600dea8(uint32_t matrix, uint32_t direction, uint32_t zoom, uint32_t position) {
  orv::Machine& m = machine();
  call_guest(kTurnToward, matrix, direction);
  const PortStackFrame unit(Vector3::kSize);
  call_guest(kUnitVector, direction, unit.address());
  for (uint32_t i = 0; i < 12; i += 4) {
    // Both factors are 16.16, hence the shift: zoom -10.0 and a unit x of 0.6 give a step of -6.0,
    // and subtracting it adds 6.0 to x.
    const int32_t step = mac_shift(mac_term(int32_t(zoom), s32_at(unit.address() + i)), 16);
    m.write32(position + i, uint32_t(wrap_sub(s32_at(position + i), step)));
  }
  translate_to(matrix, s32_at(position), s32_at(position + 4), s32_at(position + 8), kEyeHeight);
}

// Needs kCourseOffset4 from f_0600d3b4 to find the course's list. The summed shot lengths become
// the total from which f_0600df6c times the closing fade.
void f_0600df0c() {
  orv::Machine& m = machine();
  m.write32(kDirector + CameraDirector::kFrameCount, 0);
  m.write32(kDirector + CameraDirector::kElapsed, 0);
  m.write8(kDirector + CameraDirector::kZoomOn, 1);
  m.write8(kDirector + CameraDirector::kFollowShots, 1);
  uint32_t list = m.read32(kCameraLists + uint32_t(s16_at(kCourseOffset4)));
  if (m.read8(kSceneFlags) & kSceneDiscFiles) list -= kDiscListShift;
  m.write32(kDirector + CameraDirector::kReplayFrame, uint32_t(s16_at(list + CourseCamera::kStartFrame)));
  m.write32(kDirector + CameraDirector::kCurrent, list);
  m.write8(kDirector + CameraDirector::kCar1Model, 0);
  m.write8(kDirector + CameraDirector::kCar2Model, 1);
  uint32_t total = 0;
  uint32_t shot = list;
  do {
    // The end marker is tested after a shot is added, so the list must hold at least one. Lengths
    // 120, 90 and 200 give 410.
    total += uint32_t(s16_at(shot + CourseCamera::kLength));
    shot += CourseCamera::kSize;
    // deviation: the guest loop runs on through memory when the end marker is missing; stop at
    // the end of the RAM region that holds the list instead.
    if (m.host_pointer(list, shot - list + 1) == nullptr)
      raise_port_fatal(0x0600df0c, "camera list without an end marker");
  } while ((m.read8(shot) & kEndOfList) == 0);
  m.write32(kDirector + CameraDirector::kTotal, total);
  m.write32(kDirectorPointer, kDirector);
}

uint32_t f_0600df6c() {
  orv::Machine& m = machine();
  const uint32_t d = kDirector;
  uint32_t shot = current_shot();
  m.write32(d + CameraDirector::kHead, m.read32(shot));
  // The flag was set by the step that cut, so this call comes one step after the change of shot.
  if (m.read8(d + CameraDirector::kCut) != 0) {
    call_guest(kBackdropRotation);
    m.write8(d + CameraDirector::kCut, 0);
  }
  int32_t elapsed = wrap_add(s32_at(d + CameraDirector::kElapsed), 1);
  int32_t frame = wrap_add(s32_at(d + CameraDirector::kReplayFrame), 1);
  const bool follow = m.read8(d + CameraDirector::kFollowShots) != 0;
  // The comparison is strict: a length of 100 keeps the shot at elapsed 100 and cuts at 101. With
  // kFollowShots at 0 the shot stays.
  if (s16_at(shot + CourseCamera::kLength) < elapsed && follow) {
    m.write8(d + CameraDirector::kCut, 1);
    const uint32_t next = shot + CourseCamera::kSize;
    if (m.read8(next) & kEndOfList) {
      // Returns before the counters and replay pointers are stored, so they keep the previous
      // step's values.
      m.write8(kRaceState, 8);
      return 8;
    }
    shot = next;
    m.write32(d + CameraDirector::kCurrent, shot);
    frame = s16_at(shot + CourseCamera::kStartFrame);
    elapsed = 0;
  }
  m.write32(d + CameraDirector::kReplayFrame, uint32_t(frame));
  m.write32(d + CameraDirector::kElapsed, uint32_t(elapsed));
  const int32_t count = s32_at(d + CameraDirector::kFrameCount);
  int32_t g = 0;
  // In a path shot the cars wait on frame 0 until the clock reaches the start frame: start 60
  // gives frame 0 at count 45 and frame 15 at count 75.
  if (m.read8(shot + CourseCamera::kMode) == 12) g = std::max(wrap_sub(count, s16_at(shot + CourseCamera::kStartFrame)), 0);
  else g = follow ? frame : count;
  m.write32(kCar1Replay, kCar1Recording + kRecordedFrameBytes * uint32_t(g));
  m.write32(kCar2Replay, kCar2Recording + kRecordedFrameBytes * uint32_t(g));
  m.write32(d + CameraDirector::kFrameCount, uint32_t(wrap_add(count, 1)));
  // A total of 410 starts the fade at count 402. The message changes hang on the same chain, so
  // they are skipped on the step that starts the fade.
  if (s32_at(d + CameraDirector::kTotal) == wrap_add(count, 8)) call_guest(kColourFade, 0, 255, 12);
  else if (count == 449) m.write8(kMessageBlink, 12);
  else if (count == 899) m.write8(kMessageBlink, 2);
  return 0;
}

}  // namespace kelvarn::game
