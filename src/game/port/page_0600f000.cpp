// page_0600f000.cpp: routines at 0x0600f000-0x0600ffff.
#include "game/port/page_0600f000.h"

#include <cstdio>

#include "game/bpe_stream.h"
#include "game/call_guest.h"
#include "game/camera_records.h"
#include "game/camera_view.h"
#include "game/cd_status.h"
#include "game/file_load_progress.h"
#include "game/fixed_point.h"
#include "game/geometry_records.h"
#include "game/half_step.h"
#include "game/lom_guest_io.h"
#include "game/menu_work.h"
#include "game/frame_words.h"
#include "game/port/page_0600e000.h"
#include "game/port/page_06005000.h"
#include "game/port/page_06010000.h"
#include "game/port/page_06017000.h"
#include "game/port/page_06018000.h"
#include "game/port/page_0601b000.h"
#include "game/port/page_06035000.h"
#include "game/port/page_06037000.h"
#include "game/port/page_06038000.h"
#include "game/port_stack.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

// The archive's first sector: up to 128 entries of 16 bytes.
struct ArchiveEntry {
  static constexpr uint32_t kDirectory = 0x060A7000;
  static constexpr uint32_t kSize = 16;
  static constexpr uint32_t kMaxEntries = 128;
  static constexpr uint32_t kDestination = 0x0;  // u32: 0 ends the list
  static constexpr uint32_t kBytes = 0x4;        // u32
  static constexpr uint32_t kKind = 0x8;         // u16: 0, 1 plain; 2 packed; others skipped
  static constexpr uint32_t kParameter = 0xA;    // u16: the unpacker's parameter
};

// One entry of a load list, 24 bytes; the list ends with kind -1.
struct LoadListEntry {
  static constexpr uint32_t kSize = 24;
  static constexpr uint32_t kKind = 0x0;         // s16: 0 file, 1 looked up only, 2 archive
  static constexpr uint32_t kMethod = 0x2;       // s16, kind 0: 4 unpack, else a Lom transfer mode
  static constexpr uint32_t kDestination = 0x4;  // u32, kind 0
  static constexpr uint32_t kParameter = 0x8;    // u16, kind 0 method 4
  static constexpr uint32_t kFileName = 0xA;     // kind 0
  static constexpr uint32_t kArchiveName = 0x2;  // kind 2
  static constexpr uint32_t kLookupName = 0x4;   // kind 1
};

constexpr uint32_t kNameBytes = 12;
constexpr uint32_t kSectorBytes = kLoadSectorBytes;

// A position by track and index 1 (CdPosition kind 2), the track byte at +4 and the index at +5.
void put_track_position(orv::Machine& m, uint32_t position, uint32_t track) {
  m.write32(position + CdPosition::kKind, CdPosition::kByTrack);
  m.write8(position + CdPosition::kWhere, track);
  m.write8(position + CdPosition::kWhere + 1, 1);
}

// The position kind the game passes for "where the drive is".
constexpr uint32_t kCurrentPosition = 3;
constexpr uint32_t kCdPositionBytes = 8;
constexpr uint32_t kCdPlayRequestBytes = 20;
constexpr uint32_t kCdStatusReportBytes = 12;

// Sectors that hold a byte count, widened so that a size near 4 GB does not wrap.
uint32_t sectors_for(uint32_t bytes) { return uint32_t((uint64_t(bytes) + kSectorBytes - 1) / kSectorBytes); }

// A failed load-list entry reaches the game only as the value it expects (which for entry 0 is
// the same as success); one line on standard error says which load failed.
void report_failed_load(uint32_t index, uint32_t name) {
  std::fprintf(stderr, "0x0600f550: load list entry %u: cannot load \"%s\"\n", index,
               guest_string(name, kNameBytes).c_str());
}

}  // namespace

uint32_t f_0600f018(uint32_t handle, uint32_t destination, int16_t parameter, uint32_t sectors) {
  if (int32_t(sectors) <= 0) return 0;
  try {
    expand_byte_pairs(handle, destination, uint16_t(parameter), sectors);
  } catch (const StreamEnd&) {
    // The data ran past the sectors given: the unpacking ends quietly, an unpaired byte unwritten.
  }
  return 0;
}

uint32_t f_0600f154(uint32_t name, uint32_t destination, uint32_t parameter) {
  orv::Machine& m = orv::Machine::instance();
  PortStackFrame frame(4);  // the file size
  uint32_t failure = 0;
  const uint32_t handle = open_file_to_load(name, 3, frame.address(), failure);
  if (handle == 0) return failure;
  const uint32_t size = m.read32(frame.address());
  const int64_t sectors = (int64_t(int32_t(size)) + kSectorBytes - 1) / kSectorBytes;
  if (sectors > 1) {
    set_load_stage(kStageSectorBytes);
    m.write32(LoadProgress::kSectorBytes, kSectorBytes);
    set_load_stage(kStageExtraSetting);
    f_06037d28(handle, 1);
  }
  f_0600f018(handle, destination, int16_t(parameter), uint32_t(sectors));
  set_load_stage(kStageClose);
  f_06037488(handle);
  set_load_stage(kStageDone);
  return size;
}

// deviation: a size that is a multiple of 2048 ends with a whole sector, but a size of 0 (or no
// sectors at all) copies nothing instead of a stale buffer's 2048 bytes.
void f_0600f274(uint32_t handle, uint32_t sectors, uint32_t destination, uint32_t size) {
  const int32_t count = int32_t(sectors);
  for (int32_t i = 0; i < count; ++i) {
    read_load_sector(handle, uint32_t(i));
    if (i > 0) {
      f_06035ba8(destination, sector_buffer(uint32_t(i) - 1), kSectorBytes);
      destination += kSectorBytes;
    }
  }
  if (count <= 0 || size == 0) return;
  const uint32_t rest = size % kSectorBytes;
  f_06035ba8(destination, sector_buffer(uint32_t(count) - 1), rest == 0 ? kSectorBytes : rest);
}

// Each entry's data follows the previous entry's in the file, sector-aligned.
uint32_t f_0600f354(uint32_t name) {
  orv::Machine& m = orv::Machine::instance();
  PortStackFrame frame(16);  // +0 the name, +12 the archive's size
  const uint32_t size_word = frame.address() + 12;
  m.write32(frame.address(), name);
  f_06035c04(LoadProgress::kName, name, kNameBytes);
  uint32_t failure = 0;
  const uint32_t handle = open_file_to_load(name, 3, size_word, failure);
  if (handle == 0) return failure;
  set_load_stage(kStageSectorBytes);
  m.write32(LoadProgress::kSectorBytes, kSectorBytes);
  set_load_stage(kStageRead);
  m.write32(LoadProgress::kReadDestination, frame.address());
  m.write32(LoadProgress::kReadSize, kSectorBytes);
  f_060377b0(handle, 1, ArchiveEntry::kDirectory, kSectorBytes);
  for (uint32_t i = 0; i < ArchiveEntry::kMaxEntries; ++i) {
    const uint32_t entry = ArchiveEntry::kDirectory + i * ArchiveEntry::kSize;
    const uint32_t destination = m.read32(entry + ArchiveEntry::kDestination);
    if (destination == 0) break;
    const uint32_t bytes = m.read32(entry + ArchiveEntry::kBytes);
    const uint32_t kind = m.read16(entry + ArchiveEntry::kKind);
    const uint32_t count = sectors_for(bytes);
    if (kind == 0 || kind == 1) {
      set_load_stage(kind == 0 ? kStageRead : kStagePlainRead);
      m.write32(LoadProgress::kReadDestination, destination);
      m.write32(LoadProgress::kReadSize, bytes);
      if (destination % 4 != 0) {
        f_0600f274(handle, count, destination, bytes);
      } else {
        const uint32_t previous = f_06037c74(handle, 3);
        f_060377b0(handle, count, destination, bytes);
        f_06037c74(handle, previous);
      }
    } else if (kind == 2) {
      f_0600f018(handle, destination, int16_t(m.read16(entry + ArchiveEntry::kParameter)), count);
    }
  }
  set_load_stage(kStageClose);
  f_06037488(handle);
  set_load_stage(kStageDone);
  return m.read32(size_word);
}

// The entry index lives in guest memory (0x0603DA08) and is read back for every entry.
uint32_t f_0600f550(uint32_t list) {
  orv::Machine& m = orv::Machine::instance();
  m.write32(LoadProgress::kListIndex, 0);
  for (;;) {
    const uint32_t index = m.read32(LoadProgress::kListIndex);
    const uint32_t entry = list + LoadListEntry::kSize * index;
    const int32_t kind = orv::sext16(m.read16(entry + LoadListEntry::kKind));
    if (kind == -1) return 0;
    m.write8(LoadProgress::kListKindCode, m.read8(LoadProgress::kListKindCodes + uint32_t(kind)));
    if (kind == 0) {
      const int32_t method = orv::sext16(m.read16(entry + LoadListEntry::kMethod));
      const uint32_t name = entry + LoadListEntry::kFileName;
      const uint32_t destination = m.read32(entry + LoadListEntry::kDestination);
      m.write8(LoadProgress::kMethodCode, m.read8(LoadProgress::kMethodCodes + uint32_t(method)));
      m.write32(LoadProgress::kListDestination, destination);
      f_06035c04(LoadProgress::kName, name, kNameBytes);
      if (method == 4) {
        // The game does not look at this result; the walk goes on.
        if (int32_t(f_0600f154(name, destination, m.read16(entry + LoadListEntry::kParameter))) < 0)
          report_failed_load(index, name);
      } else if (int32_t(f_0600ef00(name, destination, int16_t(method))) < 0) {
        report_failed_load(index, name);
        return 0u - index;
      }
    } else if (kind == 1) {
      set_load_stage(kStageLookup);
      f_06037274(entry + LoadListEntry::kLookupName);
      set_load_stage(kStageListLookup);
      f_0603717c();
      set_load_stage(kStageListCount);
    } else if (kind == 2) {
      const uint32_t name = entry + LoadListEntry::kArchiveName;
      f_06035c04(LoadProgress::kName, name, kNameBytes);
      if (int32_t(f_0600f354(name)) < 0) {
        report_failed_load(index, name);
        return 0u - index;
      }
    }
    m.write32(LoadProgress::kListIndex, m.read32(LoadProgress::kListIndex) + 1);
  }
}

// The start track is the disc's number for the track; the end track is the track as given.
void f_0600f756(uint32_t track, uint32_t play_mode) {
  PortStackFrame frame(kCdPlayRequestBytes);
  orv::Machine& m = orv::Machine::instance();
  put_track_position(m, frame.address() + CdPlayRequest::kStart, f_06037e9e(track));
  put_track_position(m, frame.address() + CdPlayRequest::kEnd, track);
  m.write8(frame.address() + CdPlayRequest::kMode, play_mode);
  f_06038dd8(frame.address());
}

void f_0600f7be() {
  PortStackFrame frame(kCdPositionBytes);
  orv::Machine::instance().write32(frame.address() + CdPosition::kKind, kCurrentPosition);
  f_06038e96(frame.address());
}

void f_0600f7e4() {
  PortStackFrame frame(kCdPlayRequestBytes);
  orv::Machine& m = orv::Machine::instance();
  m.write32(frame.address() + CdPlayRequest::kStart + CdPosition::kKind, kCurrentPosition);
  m.write32(frame.address() + CdPlayRequest::kEnd + CdPosition::kKind, kCurrentPosition);
  m.write8(frame.address() + CdPlayRequest::kMode, 0xFF);
  f_06038dd8(frame.address());
}

void f_0600f804(uint32_t track) {
  PortStackFrame frame(kCdPositionBytes);
  put_track_position(orv::Machine::instance(), frame.address(), track);
  f_06038e96(frame.address());
}

uint32_t f_0600f866() {
  PortStackFrame frame(kCdStatusReportBytes);
  f_06038a20(frame.address());
  return uint32_t(orv::sext8(orv::Machine::instance().read8(frame.address())));
}

// ----- the race cameras -----

namespace {

orv::Machine& camera_machine() { return orv::Machine::instance(); }
int32_t s16_at(uint32_t address) { return int16_t(camera_machine().read16(address)); }
int32_t s32_at(uint32_t address) { return int32_t(camera_machine().read32(address)); }
// A signed mode or view byte as a jump-table index.
uint32_t byte_index(uint32_t address) { return uint32_t(orv::sext8(camera_machine().read8(address))); }

constexpr uint32_t kInitialArm = 0x0600FAE4;  // s32 x 3 in the game's code
constexpr uint32_t kInCarPivot = 0x0600FDA0;
constexpr uint32_t kChaseArm = 0x0600FDE4;
constexpr uint32_t kOrbitOffset = 0x0600FF04;
constexpr uint32_t kFlyInOffsets = 0x0600FF58;  // four vectors of 12 bytes
constexpr uint32_t kTwoViewPlayer1 = 0x0600FBC8;
constexpr uint32_t kTwoViewPlayer2 = 0x0600FBF8;
constexpr uint32_t kDustEverywhere = 0x01010101;
constexpr uint32_t kDustFrontWheels = 0x00000101;
constexpr uint32_t kBackdropPlayerView = 0x06006BC4;
constexpr uint32_t kBackdropCourseView = 0x06006BD4;

// The game's mode tables: 16-bit displacements from a base, indexed by a signed mode byte.
struct ModeTable {
  uint32_t table, base;
};
constexpr ModeTable kOneViewModes{0x0600FB24, 0x0600FB1A};
constexpr ModeTable kTwoViewModes{0x0600FBF0, 0x0600FBEE};
constexpr ModeTable kPlayer2Modes{0x0600FC20, 0x0600FC1E};
constexpr ModeTable kDrivingViews{0x0600FBA4, 0x0600FBA2};
constexpr ModeTable kSwitchModes{0x0600FCC0, 0x0600FCAA};
// Targets inside the driving view's and the view switch's bodies, not routines of their own.
constexpr uint32_t kInCarEntry = 0x0600FBA8;
constexpr uint32_t kChaseEntry = 0x0600FBB8;
constexpr uint32_t kSwitchNothing = 0x0600FCC8;

uint32_t mode_target(ModeTable t, uint32_t index_byte, std::initializer_list<uint32_t> known) {
  return known_jump_target(t.table, byte_index(index_byte), t.base, known);
}

// The routine word is replaced with bit 0 of its old value kept.
void install_routine(uint32_t state, uint32_t routine) {
  orv::Machine& m = camera_machine();
  m.write32(state + CameraState::kRoutine, routine | (m.read32(state + CameraState::kRoutine) & 1));
}

void set_camera_arm(uint32_t state) { copy_vector(kInitialArm, state + CameraState::kArm); }

// The start of every controller: the car's view heading lags, the matrix starts as the
// identity, mirrored on a mirrored course.
void start_view(uint32_t matrix, uint32_t car) {
  f_0600ffe0(car);
  f_06017d24(matrix);
  if (camera_machine().read8(kMirrorFlag) != 0) f_06017f34(matrix);
}

// The fly-in step of either player: the fade (player 1 only) as the path nears its end, then
// the countdown when it has passed it.
void fly_in(uint32_t matrix, uint32_t state, uint32_t car, uint32_t path, uint32_t mode_byte, bool fades) {
  constexpr int32_t kFadeParameter = 58950;
  const auto p = int32_t(f_0600ff88(state, car, path));
  if (p == kFadeParameter) {
    if (fades) f_0600585c(3);
  } else if (p > 0xFFFF) {
    camera_machine().write32(state + CameraState::kPath, half_stepping() ? 6 : 3);
    camera_machine().write8(mode_byte, 6);
  }
  f_0601016c(matrix, state);
}

// The countdown of either player; on its last step the driving view reads the mode byte (now 0)
// as its view byte, as the game does.
void countdown(uint32_t matrix, uint32_t state, uint32_t car, uint32_t mode_byte, uint32_t view_byte, bool fades) {
  orv::Machine& m = camera_machine();
  const uint32_t left = m.read32(state + CameraState::kPath) - 1;
  m.write32(state + CameraState::kPath, left);
  if (left == 0) {
    if (fades) f_0600585c(0);
    m.write8(mode_byte, 0);
    view_byte = mode_byte;
  }
  f_0600fb98(matrix, state, car, view_byte);
}

// Player 1's camera mode by the one-view or the two-view table: orbit, fly-in, countdown, driving.
void run_player1_mode(ModeTable modes, uint32_t matrix, uint32_t state, uint32_t car) {
  const uint32_t mode = mode_target(modes, kPlayer1Mode, {0x0600FB2C, 0x0600FB38, 0x0600FB70, 0x0600FB98});
  if (mode == 0x0600FB2C) f_0600fb2c(matrix, state, car);
  else if (mode == 0x0600FB38) f_0600fb38(matrix, state, car);
  else if (mode == 0x0600FB70) f_0600fb70(matrix, state, car);
  else f_0600fb98(matrix, state, car, kPlayer1View);
}

// The player camera of a replay race: the one-view controller, the focal length, front dust.
void player_camera_on() {
  camera_machine().write32(kPlayer1Camera + CameraState::kRoutine, kOneViewController);
  call_guest(kFocalLength224);
  call_guest(kSetDustOn, kDustFrontWheels);
}

}  // namespace

void f_0600fa5c(uint32_t, uint32_t state) {
  if (camera_machine().read8(kRaceKind) == 2) {
    install_routine(state, kCourseCamera);
    call_guest(kSetDustOn, kDustEverywhere);
  } else {
    install_routine(state, kOneViewController);
  }
  f_0600ff10(kPlayerCar1, kPlayer1FlyInPath);
  set_camera_arm(state);
}

void f_0600faa8(uint32_t, uint32_t state, uint32_t car) {
  const bool first = state == kPlayer1Camera;
  install_routine(state, first ? kTwoViewPlayer1 : kTwoViewPlayer2);
  f_0600ff10(car, first ? kPlayer1FlyInPath : kPlayer2FlyInPath);
  set_camera_arm(state);
}

// The one-view race frame passes 0 for the matrix and the car: the view is always player car 1's
// in the master's matrix, copied for the second CPU at the end.
void f_0600faf0(uint32_t, uint32_t state) {
  start_view(kMasterMatrixStack, kPlayerCar1);
  run_player1_mode(kOneViewModes, kMasterMatrixStack, state, kPlayerCar1);
  f_06017d88(kMasterMatrixStack, kSlaveMatrixStack);
}

void f_0600fb2c(uint32_t matrix, uint32_t state, uint32_t car) {
  f_0600fe84(state, car);
  f_06010148(matrix, state);
}

void f_0600fb38(uint32_t matrix, uint32_t state, uint32_t car) {
  fly_in(matrix, state, car, kPlayer1FlyInPath, kPlayer1Mode, true);
}

void f_0600fb70(uint32_t matrix, uint32_t state, uint32_t car) {
  countdown(matrix, state, car, kPlayer1Mode, kPlayer1View, true);
}

void f_0600fb98(uint32_t matrix, uint32_t state, uint32_t car, uint32_t view_byte) {
  if (mode_target(kDrivingViews, view_byte, {kInCarEntry, kChaseEntry}) == kInCarEntry) f_0600fd68(state, car);
  else f_0600fdac(state, car);
  f_06010070(matrix, state, car);
  f_060100d8(matrix, state, car);
}

void f_0600fbc8(uint32_t matrix, uint32_t state, uint32_t car) {
  start_view(matrix, car);
  run_player1_mode(kTwoViewModes, matrix, state, car);
}

void f_0600fbf8(uint32_t matrix, uint32_t state, uint32_t car) {
  start_view(matrix, car);
  const uint32_t mode = mode_target(kPlayer2Modes, kPlayer2Mode, {0x0600FB2C, 0x0600FB98, 0x0600FC28, 0x0600FC4C});
  if (mode == 0x0600FB2C) f_0600fb2c(matrix, state, car);
  else if (mode == 0x0600FB98) f_0600fb98(matrix, state, car, kPlayer2View);
  else if (mode == 0x0600FC28) f_0600fc28(matrix, state, car);
  else f_0600fc4c(matrix, state, car);
}

void f_0600fc28(uint32_t matrix, uint32_t state, uint32_t car) {
  fly_in(matrix, state, car, kPlayer2FlyInPath, kPlayer2Mode, false);
}

void f_0600fc4c(uint32_t matrix, uint32_t state, uint32_t car) {
  countdown(matrix, state, car, kPlayer2Mode, kPlayer2View, false);
}

void f_0600fc5c(uint32_t state) {
  start_view(kMasterMatrixStack, kPlayerCar1);
  f_0600fdac(state, kPlayerCar1);
  f_06010070(kMasterMatrixStack, state, kPlayerCar1);
  f_0600ebe4(state);
  f_060100d8(kMasterMatrixStack, state, kPlayerCar1);
  f_06017d88(kMasterMatrixStack, kSlaveMatrixStack);
}

void f_0600fc94() {
  orv::Machine& m = camera_machine();
  if (m.read8(kRaceKind) != 2) return;
  const uint32_t entry = mode_target(kSwitchModes, kPlayer1Mode, {kSwitchNothing, 0x0600FCCC, 0x0600FCE0});
  // The no-op entry 0x0600fcc8 is a return inside this routine, never called.
  if (entry == 0x0600FCCC) f_0600fccc();
  else if (entry == 0x0600FCE0) f_0600fce0();
  m.write32(kPlayer1Backdrop, m.read8(kRaceViewFlag) != 0 ? kBackdropPlayerView : kBackdropCourseView);
}

void f_0600fccc() { player_camera_on(); }

void f_0600fce0() {
  constexpr uint32_t kCameraButtons = 0x0700;  // A, C, B
  constexpr uint32_t kViewButtons = 0x0070;    // X, Y, Z
  orv::Machine& m = camera_machine();
  const uint32_t pressed = m.read16(kNewButtons);
  const uint32_t flag = m.read8(kRaceViewFlag);
  if (pressed & kCameraButtons) {
    m.write8(kRaceViewFlag, ~flag & 1);
    if (flag & 1) {
      m.write32(kPlayer1Camera + CameraState::kRoutine, kCourseCamera);
      call_guest(kSetDustOn, kDustEverywhere);
    } else {
      player_camera_on();
    }
  } else if (flag != 0 && (pressed & kViewButtons)) {
    m.write8(kPlayer1View, (m.read8(kPlayer1View) - 2) & 2);
  }
}

void f_0600fd68(uint32_t state, uint32_t car) {
  car_angles_to_view(state, car);
  copy_vector(kInCarPivot, state + CameraState::kPivot);
  write_vector(state + CameraState::kArm, 0, 0, 0);
}

// Chase angles: pitched down by 0.0698 radians less half the car's pitch, no roll, the lagged
// heading as the yaw.
void f_0600fdac(uint32_t state, uint32_t car) {
  constexpr int32_t kChasePitch = 4575;
  orv::Machine& m = camera_machine();
  m.write16(state + CameraState::kPitch, view_turns(wrap_sub(kChasePitch, s32_at(car + CarView::kPitch) >> 1)));
  m.write16(state + CameraState::kRoll, 0);
  m.write16(state + CameraState::kYaw, view_turns(s32_at(car + CarView::kViewHeading)));
  write_vector(state + CameraState::kPivot, 0, 0, 0);
  copy_vector(kChaseArm, state + CameraState::kArm);
}

// The orbit: the camera circles the car at a fixed offset, bobbing with the sine of its phase.
void f_0600fe84(uint32_t state, uint32_t car) {
  constexpr int32_t kBobScale = 0x199A;   // 0.1
  constexpr int32_t kBobBase = 0x2836;    // 0.157 radians
  constexpr uint32_t kLowered = 45875;    // 0.7
  orv::Machine& m = camera_machine();
  const uint32_t matrix = car + CarView::kScratchMatrix;
  f_06017d24(matrix);
  const int32_t phase = s16_at(state + CameraState::kPath);
  const uint32_t yaw = uint32_t(phase + 0x7FFF);
  m.write16(state + CameraState::kYaw, yaw);
  f_06017fc2(matrix, 0u - yaw);
  const auto sine = int32_t(f_0601b76c(uint32_t(2 * phase)));
  const int32_t pitch = int32_t((int64_t(sine) * kBobScale) >> 16) + kBobBase;
  m.write16(state + CameraState::kPitch, view_turns(pitch));
  // Minus the turn-unit value just stored, as the yaw's rotation above does.
  f_06017f76(matrix, uint32_t(-s16_at(state + CameraState::kPitch)));
  f_06017dd0(matrix, kOrbitOffset);
  const auto t = [&](uint32_t row) { return m.read32(matrix + Matrix34::translation(row)); };
  m.write32(state + CameraState::kX, t(0) - m.read32(car + CarView::kX));
  uint32_t y = t(1) - m.read32(car + CarView::kY);
  if (m.read8(state + CameraState::kBackdropLift) != 0) y -= kLowered;
  m.write32(state + CameraState::kY, y);
  m.write32(state + CameraState::kZ, t(2) - m.read32(car + CarView::kZ));
  m.write16(state + CameraState::kPath, uint32_t(phase + half_step(208)));
}

// The fly-in's four control points: offsets turned by the car's angles, relative to the car.
void f_0600ff10(uint32_t car, uint32_t path) {
  orv::Machine& m = camera_machine();
  const uint32_t matrix = car + CarView::kScratchMatrix;
  for (uint32_t k = 0; k < 4; ++k) {
    f_06017d24(matrix);
    f_06017fbc(matrix, m.read32(car + CarView::kYaw));
    f_06017f70(matrix, m.read32(car + CarView::kPitch));
    f_0601800c(matrix, m.read32(car + CarView::kRoll));
    f_06017dd0(matrix, kFlyInOffsets + Vector3::kSize * k);
    for (uint32_t axis = 0; axis < 3; ++axis)
      m.write32(path + 16 * axis + 4 * k, m.read32(matrix + Matrix34::translation(axis)));
  }
}

uint32_t f_0600ff88(uint32_t state, uint32_t car, uint32_t path) {
  orv::Machine& m = camera_machine();
  const uint32_t position = state + CameraState::kPosition;
  call_guest(kSplineBlend, m.read32(state + CameraState::kPath), path, position);
  for (uint32_t i = 0; i < 3; ++i)
    m.write32(position + 4 * i, 0u - (m.read32(position + 4 * i) + m.read32(car + CarView::kX + 4 * i)));
  car_angles_to_view(state, car);
  const uint32_t t = m.read32(state + CameraState::kPath) + uint32_t(half_step(786));
  m.write32(state + CameraState::kPath, t);
  return t;
}

// The view heading closes a twentieth of its gap to minus the car's yaw every 30 Hz step.
void f_0600ffe0(uint32_t car) {
  constexpr int64_t kTwentieth = 214748365;  // 2^32 / 20, rounded up
  constexpr int32_t kDecay = 3277;           // 0.05
  orv::Machine& m = camera_machine();
  const int32_t h = s32_at(car + CarView::kViewHeading);
  auto d = int32_t(f_06010004(uint32_t(wrap_add(h, s32_at(car + CarView::kYaw)))));
  if (half_stepping()) d = apply_half_step_factor(d, half_step_decay_factor(kDecay));
  else d = int32_t((int64_t(d) * kTwentieth) >> 32);
  m.write32(car + CarView::kViewHeading, f_06010004(uint32_t(wrap_sub(h, d))));
}

}  // namespace kelvarn::game
