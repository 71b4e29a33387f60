// page_0601e000.cpp: routines at 0x0601e000-0x0601efff.
#include "game/port/page_0601e000.h"

#include <algorithm>

#include "game/call_guest.h"
#include "game/camera_records.h"
#include "game/car_record.h"
#include "game/fixed_point.h"
#include "game/frame_words.h"
#include "game/geometry_records.h"
#include "game/half_step.h"
#include "game/menu_work.h"
#include "game/port/page_06004000.h"
#include "game/port/page_06005000.h"
#include "game/port/page_06014000.h"
#include "game/port/page_06017000.h"
#include "game/port/page_06018000.h"
#include "game/port/page_06019000.h"
#include "game/port/page_0601b000.h"
#include "game/port/page_0601d000.h"
#include "game/port/page_06022000.h"
#include "game/port_stack.h"
#include "game/render_hooks.h"
#include "game/scene_loop.h"
#include "game/sh2_onchip.h"
#include "game/slave_jobs.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

// Raises the helicopter's rotor wash and sound, plays the ending scene around player car 1 and
// prepares the replay race after it. f_0601e4e8 sets the ending up and names f_0601e664 as the
// next mode; that loop is served by three tasks, whose first calls set their state, swap in a step
// handler and run it at once. The camera task builds the view that the car, model and objects are
// drawn from. The model task publishes the key frame, which moves the camera and paces the frame
// hooks that end the loop, and f_0601ef34 follows.
constexpr uint32_t kWashGrounds = 0x0601E1B0;  // bytes by ground kind: not 0 raises rotor wash
constexpr uint32_t kPuffModel = 0x060F91D8;
constexpr int32_t kLowFlight = 0xF0000;  // 15.0

int32_t word(uint32_t at) { return int32_t(orv::Machine::instance().read32(at)); }

// A random offset of -2.0 to 2.0.
int32_t random_spread() { return int32_t(f_0601d6cc() & 0x3FFFF) - 0x20000; }

}  // namespace

// Starts one rotor-wash puff on the ground under a low helicopter, in the first free slot.
void f_0601e146(uint32_t record) {
  orv::Machine& m = orv::Machine::instance();
  const int32_t height = word(record + ChopperRecord::kHeight);
  // The ground kind indexes the byte table directly. A helicopter at exactly 15.0 passes this
  // test, but the life worked out below is then 0, which leaves the slot free.
  if (m.read8(kWashGrounds + m.read32(record + ChopperRecord::kGroundKind)) == 0 || height > kLowFlight) return;
  for (uint32_t k = 0; k < RotorWash::kSlots; ++k) {
    const uint32_t slot = RotorWash::kBase + RotorWash::kSize * k;
    if (m.read32(slot + RotorWash::kLife) != 0) continue;
    // The factor is 0.095 as a fraction of 2^32, so a lower flight gives a longer life: at height
    // 0 it is 15.0 * 0.095 = 1.425, at height 5.0 it is 0.95. The life must not be 0 for a started
    // puff, since 0 marks a free slot.
    m.write32(slot + RotorWash::kLife, uint32_t(orv::dmuls_hi(wrap_sub(kLowFlight, height), 0x1851EB85)));
    m.write32(slot + RotorWash::kX, uint32_t(wrap_add(word(record + ChopperRecord::kX), random_spread())));
    // The flight height is taken off the helicopter's y, which puts the puff on the ground below
    // it.
    m.write32(slot + RotorWash::kY, uint32_t(wrap_sub(word(record + ChopperRecord::kY), height)));
    m.write32(slot + RotorWash::kZ, uint32_t(wrap_add(word(record + ChopperRecord::kZ), random_spread())));
    return;
  }
}

// Draws and ages the rotor wash: a puff grows to 2.0 as its life passes 0 and shrinks again
// until the life reaches -1.5.
void f_0601e1bc() {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t base = running_matrix_stack();
  // 7864 is 0.12 and 3932 is 0.06, so two half steps age a puff as much as one whole step. From a
  // life of 1.425, reaching -1.5 takes 25 whole steps.
  const int32_t ageing = half_stepping() ? 3932 : 7864;
  for (uint32_t k = 0; k < RotorWash::kSlots; ++k) {
    const uint32_t slot = RotorWash::kBase + RotorWash::kSize * k;
    int32_t v = word(slot + RotorWash::kLife);
    if (v == 0) continue;
    f_06017d4c(base);
    const uint32_t copy = base + 48;
    f_06017dbc(copy, m.read32(slot + RotorWash::kX), m.read32(slot + RotorWash::kY), m.read32(slot + RotorWash::kZ));
    if (f_0601d8d4(copy, 0x10000)) {
      // The size is 2.0 less the life's distance from 0: a life of 1.425 draws at 0.575, 0 at 2.0
      // and -1.0 at 1.0.
      f_06019936(copy, kPuffModel, uint32_t(wrap_sub(0x20000, v < 0 ? wrap_neg(v) : v)));
    } else {
      // A puff that fails the visibility test is handed to the host hook with its placed matrix,
      // and it ages below all the same.
      render_hooks().host_draw_side_particles(copy, slot, 1);
    }
    v = wrap_sub(v, ageing);
    // Storing 0 frees the slot for f_0601e146. Lives above -1.5 are kept, negative ones included,
    // because they are the shrinking half of the puff.
    m.write32(slot + RotorWash::kLife, v > -0x18000 ? uint32_t(v) : 0);
  }
}

// The helicopter's sound request: its direction from the view in 31 steps.
void f_0601e228(uint32_t record) {
  orv::Machine& m = orv::Machine::instance();
  const int32_t x = word(record + ChopperRecord::kViewX), z = word(record + ChopperRecord::kViewZ);
  uint32_t request;
  // Without a positive view depth the angle is not worked out: the sign of x picks one of the two
  // end requests, 512 or 542.
  if (z < 1) {
    request = x < 0 ? 512 : 542;
  } else {
    // The shift by 10 turns a 16-bit angle into 32 parts to the half turn, so 0x4000 gives 16 and
    // request 528. Part 31 is held at 30, which keeps the request within 512 to 542.
    request = 512 + std::min<uint32_t>(30, f_0601b7c0(uint32_t(wrap_neg(x)), uint32_t(z)) >> 10 & 0x1F);
  }
  // This overwrites the view-space y in the record, so code that needs that coordinate has to read
  // it before this call.
  m.write32(record + ChopperRecord::kViewY, request);
  f_0601704c(request);
}

// ----- the ending -----

namespace {

constexpr uint32_t kEndingFrame = 0x060D0118;  // 16.16 key frames of the articulated model
constexpr uint32_t kEndingTimer = 0x060D009C;
constexpr uint32_t kObjectModels = 0x0601EB74;  // u32 by kind
constexpr uint32_t kSoundLevels = 0x06016F3C;
constexpr int32_t kFadeFrame = 92, kTimerFrame = 103;
constexpr uint32_t kTimerEnd = 1800;
constexpr int32_t kQuarterTurn = 0x4000;

// The scene's routines of other subsystems, reached through the registry.
constexpr uint32_t kDisplayOff = 0x06005560, kDisplayOn = 0x0600553C, kDisplayInit = 0x0600460C;
constexpr uint32_t kSongStart = 0x060173AC, kSoundFlush = 0x06017580, kCdPlay = 0x0600F756;
constexpr uint32_t kRaceKex2SetUp = 0x06015B80;
constexpr uint32_t kCourseFirstFile = 0x06004770, kCourseSecondFile = 0x060047C4;
constexpr uint32_t kBothGeometryAreas = 0x060183D4, kMasterFrameReset = 0x06018634;
constexpr uint32_t kSlaveFrameReset = 0x0601864A;
constexpr uint32_t kMirroredDrawing = 0x06018DB4, kLightFromAngles = 0x0601A750;
constexpr uint32_t kObjectSets = 0x0601AB6C, kEndingSet = 0x0601AE4C;
constexpr uint32_t kBackdropFromCamera = 0x06015F6C, kFinishTable = 0x0601B284;
constexpr uint32_t kRaceSetUp = 0x06004844, kRaceScreenSetUp = 0x060043C0, kRaceHudSetUp = 0x0601151C;
constexpr uint32_t kReplayStart = 0x0601F048, kDistanceLimits = 0x060101B8;
constexpr uint32_t kDrawCar = 0x060101E8, kDrawModel = 0x06018908, kDrawModelCut = 0x06018A10;
constexpr uint32_t kDrawArticulated = 0x0601CF44;

// These guest addresses are stored in the mode pointer, the frame hook and the task handlers. Each
// must stay equal to the address in the name of the f_ routine it stands for.
constexpr uint32_t kEndingLoop = 0x0601E664, kReplaySetUp = 0x0601EF34, kFirstHook = 0x0601E6DA;
constexpr uint32_t kCameraTask = 0x0601E7B4, kCameraStep = 0x0601E7CE;
constexpr uint32_t kCarTask = 0x0601E9B6, kCarStep = 0x0601E9D2;
constexpr uint32_t kModelTask = 0x0601ED1C, kModelStep = 0x0601ED24;
constexpr uint32_t kBackgroundJob = 0x0601EA48, kCameraSlaveJob = 0x0601D5B8;
constexpr uint32_t kReplayLoop = 0x0601F0A0, kReplayFirstHook = 0x0601F230;

constexpr uint32_t kSceneBits = 0x060AA804;   // byte: bits 0 and 1 set by the ending
constexpr uint32_t kTaskPoolWords = 128;  // the first 8 task entries, cleared
constexpr uint32_t kCarChoice = 0x060AA80A;   // byte: 0, 1, or 2 the extra car
constexpr uint8_t kExtraCarChoice = 2, kExtraCarKind = 10;
constexpr uint32_t kFarLimit = 0x060D01E8;    // s32: the car distance levels' far limit
// The slot one matrix above the master stack's base. The car, the articulated model and the
// falling objects share it, so its content lasts only until the next push.
constexpr uint32_t kPushedView = kMasterMatrixStack + Matrix34::kSize;
constexpr uint32_t kPushedDepth = kPushedView + Matrix34::translation(2);

// Camera task entry.
constexpr uint32_t kCameraCounter = 16;            // u16: +128 a step
constexpr uint32_t kCameraPosition = 20;           // s32 x 3
constexpr uint32_t kCameraPitch = 32, kCameraYaw = 36, kCameraRoll = 40;  // turn units
constexpr uint32_t kCameraWeights = 48;            // s32 x 4: the B-spline weights
constexpr uint32_t kKeyPoints = 0x0601E940;        // four points of three s32
constexpr int32_t kStartY = 0x0004028F, kStartZ = int32_t(0xFF900000);
constexpr int64_t kSegmentFrames = 0xD20000;       // 105 key frames over the segment, doubled

// The car's extra model and the articulated model by kind.
constexpr uint32_t kExtraOffsets = 0x0601EA18, kExtraModels = 0x0601EA24, kExtraRow = 16;
constexpr uint32_t kModelLift = 0x0601EDC8, kModelDepth = 0x0601EDCC;
constexpr uint32_t kExtraModelLift = 0x0601EDD0, kExtraModelDepth = 0x0601EDD4;
constexpr uint32_t kArticulatedModels = 0x0601EDD8;  // u32 by kind
constexpr uint32_t kHalfTurn = 0x8000;

// The background model of the second view.
constexpr uint32_t kBackgroundModel = 0x06048348;
constexpr uint32_t kCourseConversion = 0x06018AE8, kNormalConversion = 0x06018AB8;
constexpr uint32_t kBackgroundNear = 0x18000, kNormalNear = 0x8000;

// The objects' fall: the drift vector turned by each object's angles.
constexpr uint32_t kDrift = 0x0601EC4C;
constexpr uint32_t kRadiusWord = 92;   // the view's word read as the radius: the pushed copy's depth
// In 16.16, a landed object goes back up by 10.0, and the least fall is 0.06 a whole step.
constexpr int32_t kRestartLift = 0xA0000, kFallSpeed = 3932;

// The replay race after the ending.
constexpr uint32_t kRetry = 0x060AA825;             // byte, bit 0
constexpr uint32_t kCourseOffset2 = 0x060AA880, kCourseOffset8 = 0x060AA884;
constexpr uint32_t kResultsStartPlace = 0x060AFE02, kResultsRecording = 0x060AFE0C;
constexpr uint32_t kReplayRead = 0x574, kReplayEnd = 0x578, kReplayBytes = 63486;
constexpr uint32_t kReplayDirector = 0x060AA9B8;
constexpr uint32_t kCameraCourse = 0x060D0089;      // byte: the replay cameras' course
constexpr uint16_t kReplayCourse = 3, kReplayTrack = 12, kReplayRepeat = 15;

// Takes the signed whole part of the 16.16 key frame: 0x005C8000, which is 92.5, gives 92.
int32_t key_frame() { return int16_t(orv::Machine::instance().read32(kEndingFrame) >> 16); }
// An offset of -8.0 to just under 8.0.
uint32_t random_offset() { return (f_0601d6cc() & 0xFFFFF) - 0x80000; }
// The kind tables have rows for the kinds 0, 1 and 10; 10 takes the third.
uint32_t kind_row(uint32_t kind) { return kind == kExtraCarKind ? 2 : kind; }
uint32_t car_kind() { return orv::Machine::instance().read8(kPlayerCar1 + CarRecord::kCarModel); }

// Writes the same value to the plane enable word and its shadow, so the two do not drift apart.
void set_plane_enable(uint16_t planes) {
  orv::Machine& m = orv::Machine::instance();
  m.write16(kKex2PlaneEnable, planes);
  m.write16(kPlaneEnableShadow, planes);
}

// Rotates a matrix about Z, X and Y by the three 16.16 radian angles at an address (X, Y, Z),
// with the sine-table rotations.
void rotate_zxy(uint32_t matrix, uint32_t angles) {
  orv::Machine& m = orv::Machine::instance();
  // The angles lie in memory as X, Y, Z but are applied as Z, X, Y, hence the offsets 8, 0, 4.
  // Rotations do not commute, so another order would give another attitude.
  f_0601800c(matrix, m.read32(angles + 8));
  f_06017f70(matrix, m.read32(angles));
  f_06017fbc(matrix, m.read32(angles + 4));
}

}  // namespace

// Everything is prepared between display off and display on. The routine does not enter the loop
// itself: it leaves the loop's address in the mode pointer and the first of the timed hooks in the
// frame hook.
void f_0601e4e8() {
  orv::Machine& m = orv::Machine::instance();
  call_guest(kDisplayOff);
  call_guest(kSongStart, 5, 82);
  m.write8(kSceneBits, m.read8(kSceneBits) | 3);
  m.write16(kGameMode, 0);
  m.write32(kModePointer, kEndingLoop);
  m.write32(kFrameHook, kFirstHook);
  call_guest(kDisplayInit);
  call_guest(kRaceKex2SetUp);
  // Clears the halfwords from the course number up to and including the times-8 offset, which
  // selects course 0 with matching offsets before the course file is fetched.
  for (uint32_t w = kCourseNumber; w <= kCourseOffset8; w += 2) m.write16(w, 0);
  call_guest(kCourseSecondFile);  // f_060047c4: the course file of the second table
  call_guest(kBothGeometryAreas);  // f_060183d4: a scene start resets both geometry areas
  call_guest(kMirroredDrawing, m.read8(kMirrorFlag));
  call_guest(kLightFromAngles, 0xE000, 0xE000, 0);  // f_0601a750: (0, 0, 16.0) turned about Y and X
  call_guest(kObjectSets);
  call_guest(kEndingSet);  // f_0601ae4c: the "END " set
  // The pool is cleared before the tasks are entered, so clearing it any later would wipe their
  // handlers.
  for (uint32_t k = 0; k < kTaskPoolWords; ++k) m.write32(kTaskPool + 4 * k, 0);
  // The frame hooks and the camera compare against this word, so a value left from an earlier run
  // would start the fade at once.
  m.write32(kEndingFrame, 0);
  f_0601bbdc();
  f_0601bc20(kCameraTask);
  f_0601bc20(kCarTask);
  f_0601bc20(kModelTask);
  // The car's pose has to come first, because f_0601eab2 scatters the objects around the car's x
  // and z.
  f_0601ea76();
  f_0601eab2();
  // 0xFFF4 is -12 as a signed halfword, the mirror image of the 0, 255, 12 that f_0601e6da passes
  // at the end of the scene.
  f_0602253c(255, 0, 0xFFF4);
  set_plane_enable(16);
  call_guest(kDisplayOn);
}

void f_0601e664() {
  orv::Machine& m = orv::Machine::instance();
  // The stepping is chosen once, before the loop, and the same choice goes to every frame wait.
  // Clearing the sub flag makes the first pass begin on a whole step.
  m.one_field = m.tick == 60 || m.full_step;
  m.sub = false;
  const bool halved = m.one_field;
  do {
    store_frame_word(0x2404);
    call_guest(kSoundFlush);
    f_060225dc();
    f_06017b90(kSlaveFrameReset);
    call_guest(kMasterFrameReset);  // f_06018634: the master's per-frame reset after the slave's
    call_guest(kBackdropFromCamera, kPlayer1Backdrop);  // f_06015f6c: from player 1's camera
    // The tasks come before the background job and the falling objects because the camera step
    // writes the view matrices that both draw with.
    f_0601bbe8();
    f_06017b90(kBackgroundJob);
    f_0601eb94();
    call_guest(kFinishTable);
    // Kept to whole steps, so half stepping does not call it twice as often.
    if (is_whole_step()) f_0601dbe4();
    // Presses are dropped on each pass, so none is left over for the mode that follows.
    m.write16(kPadPressed1, 0);
    m.write16(kPadPressed2, 0);
    wait_scene_frame(halved);
  } while (!(m.read8(kSceneFlags) & kSceneEnd));
  leave_scene_loop();
  m.write32(kModePointer, kReplaySetUp);
}

// First of three hooks that replace one another in the frame hook word. Because it hands over as
// soon as key frame 92 is reached, the fade and the sound level call are started once and not
// again on later frames.
void f_0601e6da() {
  if (key_frame() < kFadeFrame) return;
  orv::Machine::instance().write32(kFrameHook, 0x0601E708);
  f_0602253c(0, 255, 12);
  call_guest(kSoundLevels, 0, 0, 48);
}

// Waits for key frame 103, then clears the timer before installing the hook that counts with it.
void f_0601e708() {
  if (key_frame() < kTimerFrame) return;
  orv::Machine& m = orv::Machine::instance();
  m.write32(kEndingTimer, 0);
  m.write32(kFrameHook, 0x0601E726);
}

void f_0601e726() {
  orv::Machine& m = orv::Machine::instance();
  // The arithmetic is unsigned: from the 0 left by f_0601e708 the count wraps to 0xFFFFFFFF, which
  // satisfies the comparison with 1800, so the scene-end bit is set on that call.
  const uint32_t timer = m.read32(kEndingTimer) - 1;
  m.write32(kEndingTimer, timer);
  if (timer >= kTimerEnd) m.write8(kSceneFlags, m.read8(kSceneFlags) | kSceneEnd);
}

// Sets the start state, installs the step handler and runs the step at once, so a view exists in
// the task's first frame. The step works out position, pitch and yaw anew but just reads the roll,
// so the 0 stored here keeps the view level.
void f_0601e7b4(uint32_t, uint32_t task) {
  orv::Machine& m = orv::Machine::instance();
  m.write32(task + kCameraPosition, 0);
  m.write32(task + kCameraPosition + 4, uint32_t(kStartY));
  m.write32(task + kCameraPosition + 8, uint32_t(kStartZ));
  for (uint32_t at : {kCameraPitch, kCameraYaw, kCameraRoll}) m.write32(task + at, 0);
  m.write16(task + kCameraCounter, 0);
  m.write32(task + TaskEntry::kHandler, kCameraStep);
  f_0601e7ce(0, task);
}

void f_0601e7ce(uint32_t, uint32_t task) {
  orv::Machine& m = orv::Machine::instance();
  // The product is formed in 64 bits because the shifted frame would overflow 32. Key frame 52.5
  // doubled is 105.0, and over 210.0 that gives t = 0x8000, or 0.5. From key frame 105 on, t stays
  // at 1.0 and the camera stands still on its path.
  const int64_t doubled = int64_t(int32_t(m.read32(kEndingFrame))) * 2 * 0x10000;
  const int32_t t = std::min(div_saturate(doubled, int32_t(kSegmentFrames)), 0x10000);
  f_0601ba04(uint32_t(t), task + kCameraWeights);
  const uint32_t position = task + kCameraPosition;
  for (uint32_t c = 0; c < 12; c += 4) {
    // Each coordinate is the weighted sum of the four key points. The products are added at full
    // width and shifted once at the end, so the fractions are not cut off term by term.
    uint64_t sum = 0;
    for (uint32_t k = 0; k < 4; ++k)
      sum += mac_term(int32_t(m.read32(task + kCameraWeights + 4 * k)), int32_t(m.read32(kKeyPoints + 12 * k + c)));
    m.write32(position + c, uint32_t(mac_shift(sum, 16)));
  }
  {
    // The target goes into guest memory because f_0601ba6c takes addresses. It lies 1.0 above the
    // car's y; the pitch is returned and the yaw is written straight into the task.
    const PortStackFrame target = port_stack_frame(3);
    m.write32(target.address(), m.read32(kPlayerCar1 + CarRecord::kX));
    m.write32(target.address() + 4, m.read32(kPlayerCar1 + CarRecord::kY) + 0x10000);
    m.write32(target.address() + 8, m.read32(kPlayerCar1 + CarRecord::kZ));
    m.write32(task + kCameraPitch, f_0601ba6c(position, target.address(), task + kCameraYaw));
  }
  const uint32_t pitch = m.read32(task + kCameraPitch), yaw = m.read32(task + kCameraYaw);
  m.write16(kPlayer1Camera + CameraState::kPitch, 0u - pitch);
  m.write16(kPlayer1Camera + CameraState::kYaw, 0u - yaw);
  m.write16(kPlayer1Camera + CameraState::kRoll, 0);
  const uint32_t view = f_06017d18();
  // The view undoes the camera's placement: mirroring if set, then roll, pitch and yaw negated,
  // then the negated position. The translation must come last so that it is turned by the
  // rotations before it.
  if (m.read8(kMirrorFlag) != 0) f_06017f34(view);
  // These rotation entries, six bytes past the ones rotate_zxy calls, take turn units and not
  // 16.16 radians, so the two sets cannot be exchanged.
  f_06018012(view, 0u - m.read32(task + kCameraRoll));
  f_06017f76(view, 0u - pitch);
  f_06017fc2(view, 0u - yaw);
  f_06017dbc(view, 0u - m.read32(position), 0u - m.read32(position + 4), 0u - m.read32(position + 8));
  // The slave gets its own copy of the finished view, which f_0601ea48 draws the background with.
  // It must be in place before the slave job is queued below.
  f_06017d88(view, kSlaveMatrixStack);
  m.write16(task + kCameraCounter, m.read16(task + kCameraCounter) + uint32_t(half_step(128)));
  f_06017b90(kCameraSlaveJob);
}

// Finds the angles from one point to another: the yaw, less a quarter turn, is stored at the third
// address and the pitch is returned. The pitch uses the z and y differences alone; the x
// difference does not enter it.
uint32_t f_0601e970(uint32_t from, uint32_t to, uint32_t out) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t dx = m.read32(to) - m.read32(from);
  const uint32_t dy = m.read32(to + 4) - m.read32(from + 4);
  const uint32_t dz = m.read32(to + 8) - m.read32(from + 8);
  m.write32(out, f_0601b7c0(dx, dz) - kQuarterTurn);
  return f_0601b7c0(dz, dy);
}

void f_0601e9b6(uint32_t, uint32_t task) {
  orv::Machine& m = orv::Machine::instance();
  const uint8_t choice = m.read8(kCarChoice);
  // Choices 0 and 1 are kinds as they stand, and 2 becomes kind 10. The kind has to be stored
  // before the drawing steps, which look up their tables through car_kind().
  m.write8(kPlayerCar1 + CarRecord::kCarModel, choice == kExtraCarChoice ? kExtraCarKind : choice);
  m.write32(task + TaskEntry::kHandler, kCarStep);
  f_0601e9d2();
}

void f_0601e9d2() {
  orv::Machine& m = orv::Machine::instance();
  call_guest(kDrawCar, kMasterMatrixStack, 0, kPlayerCar1);  // draw kind 0, as most cars
  // The extra model is placed from the view when the car was drawn (in view and not beyond the
  // far limit), else from the matrix the car's drawing left in the next slot.
  const bool car_shown = f_0601d8d4(kPushedView, 0x30000) &&
                         int32_t(m.read32(kFarLimit)) >= int32_t(m.read32(kPushedDepth));
  const uint32_t view = car_shown ? kMasterMatrixStack : kPushedView;
  // Offsets and models are one table of 16-byte rows, three offset words and then the model
  // address. Kind 10 takes row 2, so its offset is at 0x0601EA38 and its model at 0x0601EA44.
  const uint32_t row = kExtraRow * kind_row(car_kind());
  f_06017d4c(view);
  const uint32_t copy = view + Matrix34::kSize;
  f_06017dd0(copy, kExtraOffsets + row);
  f_06017fc2(copy, kHalfTurn);  // 0x8000 read as turn units: half a turn
  call_guest(kDrawModel, copy, m.read32(kExtraModels + row));
}

void f_0601ea48() {
  orv::Machine& m = orv::Machine::instance();
  const SlaveScope slave;
  // The SH-2 caches do not follow the other CPU's writes, so the slave drops its cached data
  // before it reads the view the master copied over.
  purge_cache();
  m.write32(kSlaveGeometryArea + GeometryArea::kConversion, kCourseConversion);
  m.write32(kSlaveGeometryArea + GeometryArea::kNear, kBackgroundNear);  // the projection factor is kept
  call_guest(kDrawModelCut, kSlaveMatrixStack, kBackgroundModel);  // f_06018a10: near-plane cutting
  // The course conversion and the 1.5 near limit apply to the background alone. The normal
  // conversion and 0.5 go back in, or later slave drawing would use the background's settings.
  m.write32(kSlaveGeometryArea + GeometryArea::kConversion, kNormalConversion);
  m.write32(kSlaveGeometryArea + GeometryArea::kNear, kNormalNear);
}

// The car's kind byte (+0x5C) is not part of the pose: the car task sets it from the chosen car.
void f_0601ea76() {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t car = kPlayerCar1;
  // In 16.16 the car stands at x 0.42, y 2.12 and z -100.69, with a yaw of -pi radians, half a
  // turn.
  m.write32(car + CarRecord::kX, 27525);
  m.write32(car + CarRecord::kY, 0x00021EB8);
  m.write32(car + CarRecord::kZ, 0xFF9B4F5D);
  m.write32(car + CarRecord::kYaw, 0xFFFCDBC1);
  m.write32(car + CarRecord::kPitch, 0);
  m.write32(car + CarRecord::kRoll, 0);
  // Clears every word from the first speed to the wheel spin, both included, so it depends on the
  // order of those fields in the car record.
  for (uint32_t at = CarRecord::kVx; at <= CarRecord::kWheelSpin; at += 4) m.write32(car + at, 0);
  m.write16(car + CarRecord::kWheelKinds, 4369);
  for (uint32_t k = 0; k < 3; ++k) m.write32(car + CarRecord::kCompression + 4 * k, 146800);
}

void f_0601eab2() {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t o = EndingObject::kBase; o < EndingObject::kBase + EndingObject::kCount * EndingObject::kSize;
       o += EndingObject::kSize) {
    f_0601eade(o);
    // The signed halfword scales to about -3.28 to 3.28, and adding 1.0 gives heights of about
    // -2.28 to 4.28. Objects at or below 0 count as landed and are sent up again by f_0601ebb0 on
    // a whole step.
    const int32_t lift = (int32_t(int16_t(f_0601d6cc())) * 53687) >> 13;
    m.write32(o + EndingObject::kHeight, uint32_t(lift + 0x10000));
  }
}

// Gives an object a new place, spin, attitude and model but leaves its height to the caller. The
// draws share one random state, so changing their order or number changes everything drawn after
// them.
void f_0601eade(uint32_t object) {
  orv::Machine& m = orv::Machine::instance();
  m.write32(object + EndingObject::kX, m.read32(kPlayerCar1 + CarRecord::kX) + random_offset());
  m.write32(object + EndingObject::kZ, m.read32(kPlayerCar1 + CarRecord::kZ) + random_offset());
  // A 31-bit draw times 103078, shifted down by 32, gives a spin from 0 to just under 0.79 radians
  // a whole step, never negative.
  for (uint32_t k = 0; k < 12; k += 4)
    m.write32(object + EndingObject::kSpins + k, uint32_t((uint64_t(f_0601d6cc() & 0x7FFFFFFF) * 103078) >> 32));
  // The signed draw gives starting angles between about -3.28 and 3.28 radians, slightly more than
  // a full turn in all.
  for (uint32_t k = 0; k < 12; k += 4)
    m.write32(object + EndingObject::kAngles + k, uint32_t(orv::dmuls_hi(int32_t(f_0601d6cc()), 429496)));
  // Three bits give kinds 0 to 7, so the model table needs eight entries.
  const uint32_t kind = f_0601d6cc() & 7;
  m.write32(object + EndingObject::kKind, kind);
  m.write32(object + EndingObject::kModel, m.read32(kObjectModels + 4 * kind));
}

void f_0601eb94() {
  for (uint32_t k = 0; k < EndingObject::kCount; ++k)
    f_0601ebb0(kMasterMatrixStack, EndingObject::kBase + EndingObject::kSize * k);
}

// Restarts a landed object, draws it if visible, then turns and moves it. Movement does not depend
// on visibility, so objects out of view keep falling.
void f_0601ebb0(uint32_t view, uint32_t object) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t height_at = object + EndingObject::kHeight;
  if (int32_t(m.read32(height_at)) <= 0) {
    // On a half step a landed object is neither drawn nor moved; its restart waits for the next
    // whole step.
    if (!is_whole_step()) return;
    // Adding to the height, and not setting it, keeps the overshoot: an object at -0.05 restarts
    // at 9.95, so objects do not fall into step with one another.
    m.write32(height_at, m.read32(height_at) + kRestartLift);
    f_0601eade(object);
  }
  const uint32_t angles = object + EndingObject::kAngles;
  f_06017d4c(view);
  const uint32_t copy = view + Matrix34::kSize;
  f_06017dbc(copy, m.read32(object + EndingObject::kX), m.read32(height_at), m.read32(object + EndingObject::kZ));
  // 92 is 48 + 44, the depth word of the copy just translated, so the object's own depth serves as
  // its size in the test. The word has to be read after the translation.
  if (f_0601d8d4(copy, m.read32(view + kRadiusWord))) {  // f_0601d8d4: the visibility test
    rotate_zxy(copy, angles);
    call_guest(kDrawModel, copy, m.read32(object + EndingObject::kModel));
  }
  const PortStackFrame frame(Matrix34::kSize + 12);
  const uint32_t turn = frame.address(), v = turn + Matrix34::kSize;
  f_06017d24(turn);
  // The drift is turned by the same angles the object was drawn with. The spin is added to them
  // afterwards and shows on the next pass.
  rotate_zxy(turn, angles);
  for (uint32_t k = 0; k < 12; k += 4)
    m.write32(angles + k, uint32_t(wrap_add(int32_t(m.read32(angles + k)),
                                            half_step(int32_t(m.read32(object + EndingObject::kSpins + k))))));
  f_0601b9c4(turn, kDrift, v);
  const int32_t vx = int32_t(m.read32(v)), vy = int32_t(m.read32(v + 4)), vz = int32_t(m.read32(v + 8));
  // The sign of the turned y drift is dropped and 0.06 added, so a drift of 0.5 up or down gives a
  // fall of 0.56 a whole step. The x and z drift keep their signs and make the object swing
  // sideways.
  const int32_t fall = wrap_add(vy < 0 ? wrap_neg(vy) : vy, kFallSpeed);
  m.write32(height_at, uint32_t(wrap_sub(int32_t(m.read32(height_at)), half_step(fall))));
  m.write32(object + EndingObject::kX, uint32_t(wrap_add(int32_t(m.read32(object + EndingObject::kX)), half_step(vx))));
  m.write32(object + EndingObject::kZ, uint32_t(wrap_add(int32_t(m.read32(object + EndingObject::kZ)), half_step(vz))));
}

void f_0601ed1c(uint32_t, uint32_t task) {
  orv::Machine& m = orv::Machine::instance();
  // The word at +12 is the model's key frame and has to be 0 before the first step, which
  // publishes it.
  m.write32(task + 12, 0);
  m.write32(task + TaskEntry::kHandler, kModelStep);
  f_0601ed24(0, task);
}

void f_0601ed24(uint32_t, uint32_t task) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t car = kPlayerCar1, kind = car_kind();
  const bool extra = kind == kExtraCarKind;
  f_06017d4c(kMasterMatrixStack);
  f_06017dbc(kPushedView, m.read32(car + CarRecord::kX),
             m.read32(car + CarRecord::kY) + m.read32(extra ? kExtraModelLift : kModelLift),
             m.read32(car + CarRecord::kZ) + m.read32(extra ? kExtraModelDepth : kModelDepth));
  if (f_0601d8d4(kPushedView, 0x10000)) {
    // The order here is pitch, roll, yaw, unlike rotate_zxy, so that helper cannot stand in for
    // these three calls.
    f_06017f70(kPushedView, m.read32(car + CarRecord::kPitch));
    f_0601800c(kPushedView, m.read32(car + CarRecord::kRoll));
    f_06017fbc(kPushedView, m.read32(car + CarRecord::kYaw));
    call_guest(kDrawArticulated, kPushedView, m.read32(kArticulatedModels + 4 * kind_row(kind)), task);
  }
  // The drawing call is handed the task, and the task's key frame is published after it for the
  // camera and the frame hooks. The word is published even when the model was not drawn.
  m.write32(kEndingFrame, m.read32(task + 12));
}

// Prepares the replay race between display off and display on, and leaves the replay loop and its
// first hook in the mode pointer and frame hook for the caller to reach.
void f_0601ef34() {
  orv::Machine& m = orv::Machine::instance();
  call_guest(kDisplayOff);
  call_guest(kSongStart, 0, 0);
  call_guest(kDisplayInit);
  // Course, mode and recording are stored before the race set-up calls, so those already find the
  // replay's choices.
  f_0601eff4();
  call_guest(kRaceSetUp);
  call_guest(kRaceScreenSetUp);  // f_060043c0
  f_060059b0();
  m.write32(kDirectorPointer, kReplayDirector);
  m.write8(kRaceState, 0);
  m.write16(kKex1PlotTrigger, 2);
  m.write32(kModePointer, kReplayLoop);
  m.write8(kFrameByte, m.read8(kFrameByte) & ~1u);
  m.write8(kMainLoopBlankOut, 2);
  m.write8(kMainLoopFields, 2);
  call_guest(kRaceHudSetUp);  // f_0601151c: the race screen's layouts by game mode
  m.write32(kFrameHook, kReplayFirstHook);
  m.write8(kCameraCourse, kReplayCourse);
  m.write32(kEndingTimer, 0);
  call_guest(kReplayStart);
  call_guest(kCdPlay, kReplayTrack, kReplayRepeat);
  call_guest(kBothGeometryAreas);
  call_guest(kDistanceLimits);
  call_guest(kMirroredDrawing, m.read8(kMirrorFlag));
  // 31 sets the five low plane bits, where the ending had set bit 4 alone.
  set_plane_enable(31);
  call_guest(kDisplayOn);
}

void f_0601eff4() {
  orv::Machine& m = orv::Machine::instance();
  m.write8(kRetry, m.read8(kRetry) & ~1u);
  m.write16(kGameMode, 0);
  m.write8(kRaceKind, 2);
  m.write16(kCourseNumber, kReplayCourse);
  // The offsets are the course number scaled for tables of 2-, 4- and 8-byte entries: 6, 12 and 24
  // for course 3. They must change together with the number.
  m.write16(kCourseOffset2, 2 * kReplayCourse);
  m.write16(kCourseOffset4, 4 * kReplayCourse);
  m.write16(kCourseOffset8, 8 * kReplayCourse);
  m.write8(kStartPlace, m.read8(kResultsStartPlace));
  const uint32_t recording = m.read32(kResultsRecording);
  m.write32(kRecordingBuffer, recording);
  // Playback starts at the head of the recording, and its end is a fixed 63486 bytes further on,
  // whatever length was recorded.
  m.write32(kPlayerCar1 + kReplayRead, recording);
  m.write32(kPlayerCar1 + kReplayEnd, recording + kReplayBytes);
  // The course words above must be set before this call, which fetches the course file.
  call_guest(kCourseFirstFile);  // f_06004770: the course file of the first table
  call_guest(kObjectSets);
}

}  // namespace kelvarn::game
