// page_06004000.cpp: routines at 0x06004000-0x06004fff
#include "game/port/page_06004000.h"

#include <initializer_list>

#include "game/call_guest.h"
#include "game/frame_words.h"
#include "game/guest_blocks.h"
#include "game/half_step.h"
#include "game/port/page_06005000.h"
#include "game/port/page_0600e000.h"
#include "game/port/page_0600f000.h"
#include "game/port/page_06015000.h"
#include "game/port_stop.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

orv::Machine& machine() { return orv::Machine::instance(); }

// Routines of other guest pages that these call; they are reached through the registry.
constexpr uint32_t kCarAreasClear = 0x06005EC4;
constexpr uint32_t kCameraInstall = 0x06005E44;
constexpr uint32_t kBackdropInstall = 0x06005E74;
constexpr uint32_t kPlayerCarRoutines = 0x06005FF4;
constexpr uint32_t kGhostController = 0x0600600C;
constexpr uint32_t kTwoPlayerRoutines = 0x06006014;
constexpr uint32_t kHandlingRecords = 0x06009938;
constexpr uint32_t kRaceTimesReset = 0x06014270;
constexpr uint32_t kMessageBlockClear = 0x060130E4;
constexpr uint32_t kScrollToRegisters = 0x060159DC;
constexpr uint32_t kRaceKex2SetUp = 0x06015B80;
constexpr uint32_t kViewBackdropBlend = 0x06015FEC;
constexpr uint32_t kBothBackdropsBlend = 0x06016044;
constexpr uint32_t kUnportedScrollCopy = 0x060159BC;
constexpr uint32_t kSoundStart = 0x06016B74;
constexpr uint32_t kSoundSequenceReset = 0x06017080;
constexpr uint32_t kObjectGraphicsSets = 0x0601AB6C;
constexpr uint32_t kGraphicsSetMarkers = 0x0601A7F4;
constexpr uint32_t kReplayCameraData = 0x0601F3AC;
constexpr uint32_t kMenuDefaults = 0x0601F844;
constexpr uint32_t kRaceSetUpFromOptions = 0x0602C6C0;
constexpr uint32_t kRecordsDefaults = 0x0602D4D4;
constexpr uint32_t kGameDataFromBackup = 0x0602FBF8;
constexpr uint32_t kBestTimeTable = 0x0603125A;

// Kept memory and power-on words.
constexpr uint32_t kPowerOnWord = 0x06040008;
constexpr uint32_t kPwon = 0x70776F6E;  // "pwon"
constexpr uint32_t kKeptMemory = 0x06040000, kKeptMemoryEnd = 0x06048000;
constexpr uint32_t kClockTaken = 0x06040007;   // bit 0
constexpr uint32_t kOptionByte = 0x0604000C;
constexpr uint32_t kStartBits = 0x0604000D;     // bit 0: set at every start
constexpr uint32_t kWorkArea = 0x060A0000, kWorkAreaEnd = 0x060F0000;
constexpr uint32_t kRestartCleared = 0x060A6000;
constexpr uint32_t kMainLoopImage = 0x06004158;  // the 40 bytes of the main loop
constexpr uint32_t kMainLoopLongs = 10;

// Race set-up bytes and words.
constexpr uint32_t kTwoPlayerOptions = 0x060AA826;
constexpr uint32_t kRaceFilesKept = 0x060AA825;  // bit 0: the race screen files are loaded
constexpr uint32_t kLoadArchiveOnce = 0x060AA82C;
constexpr uint32_t kMirror = 0x060AA82E;
constexpr uint32_t kCar1 = 0x060B0000, kCar2 = 0x060B0600;
constexpr uint16_t kTwoPlayerMode = 10;

uint32_t load(uint32_t name) { return f_0600f354(name); }

void set_scene_flag(uint8_t bit) {
  orv::Machine& m = machine();
  m.write8(kSceneFlags, m.read8(kSceneFlags) | bit);
}

bool two_player_game() { return machine().read16(kGameMode) == kTwoPlayerMode; }

// Clears 64 bytes at each of the KEX2 plane addresses.
void clear_plane_heads(std::initializer_list<uint32_t> planes) {
  for (uint32_t plane : planes) clear_longs(plane, plane + 64);
}

void set_colour_buffer_ends() {
  machine().write16(kColourBuffer + 2, 0);
  machine().write16(kColourBuffer + 10, 0x7FFF);
}


// Jov level 1 from the colour buffer into colour RAM, run at once and waited for.
void copy_colour_buffer(uint32_t routine) {
  program_jov_level(kJovLevel1, kColourBuffer, kColourRam, 0);
  start_colour_copy();
  wait_jov_idle(routine, kJovLevel1Busy);
}

// The end command at the head of the command table and of KEX1 video RAM.
void empty_command_tables() {
  machine().write16(kCommandTable, kEndCommand);
  machine().write16(kKex1Vram, kEndCommand);
}

// The car byte of a two-player race: 11, 12 or 13 for the player's choice 0, 1 or other.
uint32_t two_player_car(uint32_t choice) { return choice == 0 ? 11 : choice == 1 ? 12 : 13; }

// One car's record from its player's race set-up bytes.
void set_up_car(uint32_t car, uint32_t kind, uint32_t transmission) {
  orv::Machine& m = machine();
  m.write16(car + 0x08, uint32_t(orv::sext8(m.read8(kind))));
  m.write8(car + 0x500, 0);
  m.write8(car + 0xF4, m.read8(transmission));
  m.write8(car + 0xF5, 0);
  call_guest(kRaceTimesReset, car);
}

// The race set-up from the options, and the pad-playback long cleared unless the race replays.
void race_set_up_from_options() {
  call_guest(kRaceSetUpFromOptions);
  if (machine().read8(kRaceKind) != 2) machine().write32(0x060AFE68, 0);
}

uint32_t load_course_file(uint32_t table) {
  orv::Machine& m = machine();
  return load(m.read32(table + m.read16(kCourseOffset4)));
}

// The backdrop blend of one view or both, with the level-2 copy and the end of the frame.
void blend_and_finish(uint32_t blend, uint32_t routine, bool check_first) {
  if (check_first) f_06005934();
  call_guest(blend);
  if (!check_first) f_06005934();
  copy_rotation_block(routine);
  end_drawing_and_copy();
}

// The scroll, backdrop and level-1 refresh of the race's 60 Hz states, then the field's
// completion with the backdrop blend done again on whole steps.
void race_refresh_at_60hz(uint32_t blend, uint32_t routine) {
  orv::Machine& m = machine();
  store_frame_word(0x0006);
  call_guest(kScrollToRegisters);
  call_guest(blend);
  copy_rotation_block(routine);
  start_colour_copy();
  m.write16(kKex2PlaneEnable, m.read16(kPlaneEnableShadow));
  if (!m.one_field) return;
  f_060051a8();
  if (!half_stepping()) {
    if (m.read8(kSceneFlags) & kScenePads) f_06005a18();
    call_guest(blend);
  }
  f_06005934();
  copy_rotation_block(routine);
  end_drawing_and_copy();
}

}  // namespace

// A Jov level set up for a transfer that starts at once when started (mode 7), read and write
// addresses advancing, enabled but not yet started.
void program_jov_level(uint32_t level, uint32_t read, uint32_t write, uint32_t count) {
  orv::Machine& m = machine();
  m.write32(level + kJovRead, read);
  m.write32(level + kJovWrite, write);
  m.write32(level + kJovCount, count);
  m.write32(level + kJovAdd, 0x101);
  m.write32(level + kJovMode, 7);
  m.write32(level + kJovEnable, 0x100);
}

// ----- entry, main loop and set-up -----

// The game's entry: kept memory initialised on the first start only, interrupts, pads, sound
// and video set up at every start, then the main loop.
void f_06004000() {
  orv::Machine& m = machine();
  if (m.read32(kPowerOnWord) == kPwon) {
    f_06005580();
    f_060041d8();
    call_guest(kSoundSequenceReset);
    set_scene_flag(kSceneDiscFiles);
  } else {
    f_06005580();
    f_06005254();
    f_060041c0();
    call_guest(kSoundSequenceReset);
    f_060052a8();
    f_0600525c();
    f_0600ee8e();
    f_06004aec();
    f_06004b20();
    call_guest(kGameDataFromBackup);
    call_guest(kMenuDefaults);
    call_guest(kRecordsDefaults);
    m.write8(kFirstStartDone, 1);
    m.write32(kPowerOnWord, kPwon);
  }
  m.write8(kStartBits, m.read8(kStartBits) | 1);
  f_060052a8();
  f_060052b4();
  f_060053ec();
  call_guest(kSoundStart);
  call_guest(kGraphicsSetMarkers);
  m.write32(0x06001FFC, 0x0FFF0FF0);
  f_060051fc();
  f_060051fc();
  if (!(m.read8(kClockTaken) & 1)) {
    f_060058f0();
    m.write8(kClockTaken, 1);
  }
  f_06004180();
  f_060a0000();
}

// Copies the main loop's 40 bytes to 0x060A0000.
uint32_t f_06004180() { return copy_longs(kMainLoopLongs, kMainLoopImage, kMainLoop); }

// First start: clears the kept memory and the whole work area.
void f_060041c0() {
  clear_longs(kKeptMemory, kKeptMemoryEnd);
  clear_longs(kWorkArea, kWorkAreaEnd);
}

// Restart: clears the work area above 0x060A6000, keeping the lower part.
void f_060041d8() { clear_longs(kRestartCleared, kWorkAreaEnd); }

// Clears the colour buffer.
void f_060041e4() { clear_longs(kColourBuffer, kColourBuffer + 0x1000); }

// Loads a race's files: the set-up from the options, the course's file and its copy list.
void f_060041f0() {
  orv::Machine& m = machine();
  m.write8(kRaceFilesKept, m.read8(kRaceFilesKept) & ~1u);
  if (m.read8(kRaceKind) != 2) f_06004c90();
  if (two_player_game()) {
    f_0600436c();
    race_set_up_from_options();
  } else if (!(m.read16(kGameMode) == 0 && m.read16(kCourseNumber) != 0)) {
    // later courses of a championship keep their set-up
    m.write32(0x060AA538, 0);
    m.write32(0x060AA658, 0);
    race_set_up_from_options();
  }
  const uint32_t course = m.read16(kCourseNumber);
  m.write8(0x060D0089, course);
  m.write16(0x060AA880, 2 * course);
  m.write16(kCourseOffset4, 4 * course);
  m.write16(0x060AA884, 8 * course);
  f_06004770();
  f_0600438c();
  f_06004754(two_player_game() ? 0x060042F0 : 0x06004274);
  call_guest(kObjectGraphicsSets);
}

// Two-player set-up bytes.
void f_0600436c() {
  orv::Machine& m = machine();
  m.write8(kRaceKind, 6);
  m.write8(kGhostKind, 8);
  if (m.read8(kTwoPlayerOptions) == 0) {
    m.write16(0x060AA8E2, 0);
    m.write16(0x060AA8E4, 0);
  }
}

// Loads the second or the first of two files by bit 0 of the start bits.
uint32_t f_0600438c() { return load(machine().read8(kStartBits) & 1 ? 0x060043B0 : 0x060043A4); }

// The race screen: planes cleared, KEX2 set up for the race, the screen archive by game mode,
// the colours to colour RAM and an empty command table.
uint32_t f_060043c0() {
  f_06005474(0);
  for (uint32_t end : {0x25E3A000, 0x25E3C000, 0x25E3E000}) f_060056a0(0, 2048, end);
  call_guest(kMessageBlockClear, 0);
  f_06004b74();
  set_colour_buffer_ends();
  f_060046c0();
  call_guest(kRaceKex2SetUp);
  if (!(machine().read8(kRaceFilesKept) & 1)) f_0600445c();
  copy_colour_buffer(0x060043c0);
  empty_command_tables();
  f_060054b0();
  return 0;
}

// Loads the race screen archive that the game-mode table names.
void f_0600445c() {
  orv::Machine& m = machine();
  const uint32_t kind = m.read16(0x06004468 + uint32_t(orv::sext16(m.read16(kGameMode))));
  const uint32_t course = m.read16(kCourseOffset4);
  switch (kind) {
    case 12: load(m.read32(0x06004480 + course)); return;
    case 92: load(m.read32(0x060044D0 + course)); return;
    case 172: load(0x060045D4); return;
    case 380: load(0x060045F0); return;
  }
  raise_unported(0x06004468 + uint32_t(orv::sext16(kind)));
}

void f_06004600() {
  f_0600460c();
  f_06005502();
}

// Display initialisation: planes, KEX1 and KEX2 registers, colours, the rotation blocks, and
// Jov level 0 prepared for the command table the blank handlers start every frame.
uint32_t f_0600460c() {
  orv::Machine& m = machine();
  f_0600543c();
  f_060054b0();
  f_06005518();
  f_060041e4();
  copy_colour_buffer(0x0600460c);
  for (uint32_t block : {kRotationBlock, kRotationBlock + 0x60})
    for (uint32_t i = 0; i < 96; i += 4) m.write32(block + i, m.read32(0x0029813C + i));
  m.write32(kLevel2Source, kRotationBlock);
  program_jov_level(kJovLevel2, kRotationBlock, kKex2RotationTable, 96);
  m.write32(kJovLevel2 + kJovEnable, kJovStart);
  wait_jov_idle(0x0600460c, kJovLevel2Busy);
  f_06004b9a();
  empty_command_tables();
  program_jov_level(kJovLevel0, kCommandTable, kKex1Vram, 0xD000);
  f_060046c0();
  return 0;
}

// Resets the KEX2 scroll shadows.
uint32_t f_060046c0() {
  orv::Machine& m = machine();
  m.write32(0x060AA864, 0x02000000);
  m.write32(0x060AA86C, 0x02000000);
  m.write16(0x060AA874, 512);
  m.write16(0x060AA878, 512);
  m.write32(0x060AA868, 0);
  m.write32(0x060AA870, 0);
  m.write16(0x060AA876, 0);
  m.write16(0x060AA87A, 0);
  return 0;
}

// Copies the blocks of a copy list: u32 count, then {source, destination, longs} entries.
uint32_t f_06004754(uint32_t list) {
  orv::Machine& m = machine();
  const uint32_t entries = m.read32(list);
  // deviation: the guest loop counts down after the body; a list of 0 entries would walk 2^32
  // of them, so it stops instead.
  if (entries == 0) raise_port_fatal(0x06004754, "copy list of 0 entries (the SH-2 loop would not end)");
  uint32_t last = 0;
  for (uint32_t i = 0; i < entries; ++i) {
    const uint32_t entry = list + 4 + 12 * i;
    last = copy_longs(m.read32(entry + 8), m.read32(entry), m.read32(entry + 4));
  }
  return last;
}

// Load the course's file from one of three name tables, indexed by the course word (x4).
uint32_t f_06004770() { return load_course_file(0x06004780); }

uint32_t f_060047c4() { return load_course_file(0x060047D4); }

uint32_t f_06004818() { return load_course_file(0x06004824); }

// Race variables, cameras, backdrops and the car records of a race.
uint32_t f_06004844() {
  orv::Machine& m = machine();
  for (uint32_t a : {0x060AA168, 0x060AA178, 0x060AA190, 0x060AA180, 0x060AFE00, 0x060AFE7C}) m.write32(a, 0);
  m.write16(0x060AA004, 0);
  m.write16(0x060AA024, 0);
  for (uint32_t a : {0x060AA301, 0x060AA302, 0x060AA304, 0x060AA305, 0x060AA821}) m.write8(a, 0);
  if (m.read16(kGameMode) == 0 && m.read16(kCourseNumber) != 0)
    m.write16(0x060AA01A, uint32_t(orv::sext8(m.read8(0x060AA01B))));
  else
    m.write16(0x060AA01A, 0x0400);
  call_guest(kCarAreasClear);
  if (two_player_game()) {
    call_guest(kTwoPlayerRoutines);
    call_guest(kCameraInstall, 0x0600FAA8, 0x060AA9B0);
    call_guest(kCameraInstall, 0x0600FAA8, 0x060AAA64);
    call_guest(kBackdropInstall, 0x06006BBC, 0x060AA9F0);
    call_guest(kBackdropInstall, 0x06006BDC, 0x060AAAA4);
  } else {
    call_guest(kPlayerCarRoutines);
    call_guest(kCameraInstall, 0x0600FA5C, 0x060AA9B0);
    call_guest(kBackdropInstall, m.read8(kRaceKind) == 2 ? 0x06006BD4 : 0x06006BBC, 0x060AA9F0);
  }
  set_up_car(kCar1, kRaceKind, 0x060AA809);
  const uint32_t car = m.read8(0x060AA80A);
  m.write8(kCar1 + 0x5C, car == 2 ? 10 : car);
  m.write8(kCar1 + 0x5F, m.read8(0x060AA811));
  f_06004948();
  return call_guest(kHandlingRecords);
}

// Car record 2 of a two-player race, and car 1's two-player model.
void f_06004948() {
  if (!two_player_game()) return;
  orv::Machine& m = machine();
  m.write8(kCar1 + 0x5C, two_player_car(m.read8(0x060AA80A)));
  m.write16(0x060AA01E, 1024);
  set_up_car(kCar2, kGhostKind, 0x060AA812);
  m.write8(kCar2 + 0x5C, two_player_car(m.read8(0x060AA813)));
  m.write8(kCar2 + 0x5F, m.read8(0x060AA816));
}

// Car record 2 as the ghost car, when a ghost runs and the course is not mirrored.
void f_060049b8() {
  orv::Machine& m = machine();
  if (m.read8(kMirror) != 0) {
    m.write8(kGhostKind, 0);
    return;
  }
  if (m.read8(kGhostKind) != 4) return;
  m.write16(kCar2 + 0x08, 4);
  call_guest(kGhostController);
  m.write8(kCar2 + 0xF4, m.read8(0x060AA812));
  m.write8(kCar2 + 0xF5, 0);
  const uint32_t replay = m.read32(0x060AAA60);
  m.write32(kCar2 + 0x574, replay);
  m.write32(kCar2 + 0x578, replay + 0xF7FE);
  const uint32_t car = m.read8(0x060AA813);
  m.write8(kCar2 + 0x5C, car == 2 ? 10 : car);
  m.write8(kCar2 + 0x5F, m.read8(0x060AA816));
}

// Screen data from disc files, the replay cameras' data and the first start's archive.
uint32_t f_06004aec() {
  f_06004b14();
  call_guest(kReplayCameraData);
  return load(0x06004B08);
}

// Screen data comes from disc files.
uint32_t f_06004b14() {
  set_scene_flag(kSceneDiscFiles);
  return machine().read8(kSceneFlags);
}

// The 32 default bytes of the kept memory and the first start's option byte.
uint32_t f_06004b20() {
  copy_longs(8, 0x06004B3C, 0x06040064);
  machine().write8(kOptionByte, 0xC0);
  return uint32_t(orv::sext8(0xC0));
}

// Unpacks table job 22 and clears the heads of three KEX2 planes.
void f_06004b74() {
  f_06015978(22);
  clear_plane_heads({0x25E00000, 0x25E18000, 0x25E20000});
}

// Clears the heads of four KEX2 planes.
void f_06004b9a() { clear_plane_heads({0x25E00000, 0x25E10000, 0x25E18000, 0x25E20000}); }

// The colour buffer's two fixed entries: black and white.
void f_06004bc0() { set_colour_buffer_ends(); }

// The best-time screen.
uint32_t f_06004bf0() {
  orv::Machine& m = machine();
  load(0x06004C80);
  call_guest(kBestTimeTable);
  f_06004754(0x06004C34);
  m.write32(0x060AAAC4, 0);
  m.write16(0x25F800D2, 0);
  m.write16(0x060AA864, 512);
  m.write32(0x060AA868, 768);
  m.write16(0x060AA876, 0);
  return 0;
}

// Loads the archive record 0x06004CB0 once when asked to.
uint32_t f_06004c90() {
  orv::Machine& m = machine();
  if (m.read8(kLoadArchiveOnce) != 0) {
    load(0x06004CB0);
    m.write8(kLoadArchiveOnce, 0);
  }
  return 0;
}

// The main loop: each frame the blank-out selector, the mode routine, then the frame wait.
void f_060a0000() {
  orv::Machine& m = machine();
  for (;;) {
    m.write8(kBlankOutWait, m.read8(kMainLoopBlankOut));
    call_guest(m.read32(kModePointer));
    f_0600520c(uint8_t(m.read8(kMainLoopFields)));
  }
}

// The main loop entered as if the race loop had just returned to it.
void resume_main_loop() {
  f_0600520c(uint8_t(machine().read8(kMainLoopFields)));
  f_060a0000();
}

// ----- V-Blank-IN handler and its states -----

// V-Blank-IN: the state at frame_wait, then the interrupt mask.
uint32_t f_06004ce4() {
  orv::Machine& m = machine();
  const uint32_t state = m.read8(kFrameWait);
  if (state != 0) call_guest(jump_target(0x06004D18, state, 0x06004D04));
  m.write32(kJovInterruptMask, kBlankInterruptMask);
  return 0;
}

// State: the wait is over.
void f_06004d4c() { machine().write8(kFrameWait, 0); }

// The end of a race frame of one view: backdrop blend, CD check, level-2 copy, command table.
uint32_t f_06004d50() {
  f_06004d4c();
  blend_and_finish(kViewBackdropBlend, 0x06004d50, false);
  return kJovStart;
}

// The same for two views.
uint32_t f_06004d94() {
  f_06004d4c();
  blend_and_finish(kBothBackdropsBlend, 0x06004d94, true);
  return kJovStart;
}

// The end of a frame without backdrops: CD check and the command-table copy.
uint32_t f_06004db0() {
  f_06004d4c();
  f_06005934();
  end_drawing_and_copy();
  return kJovStart;
}

// State whose routine has no port: the run stops.
void f_06004dd8() {
  f_06004d4c();
  raise_unported(kUnportedScrollCopy);
}

// State: the scroll and colour refresh ends the wait.
void f_06004e00() {
  f_06004d4c();
  refresh_scroll_and_colours(0x06004e00);
}

// Starts a pending command-table copy, else waits on with selector 10; the blank-out state 4
// follows in both cases.
uint32_t f_06004e34() {
  orv::Machine& m = machine();
  f_06004d4c();
  const bool copied = plot_or_wait(10) == 0;
  if (!copied) m.write8(kMainLoopFields, 10);
  m.write8(kBlankOutWait, 4);
  m.write8(kMainLoopBlankOut, 4);
  return copied ? 0 : 4;
}

uint32_t f_06004e90() {
  orv::Machine& m = machine();
  f_06004d4c();
  uint32_t blank_out = 2;
  if (m.read8(kFrameByte) & 1) {
    m.write8(kFrameByte, m.read8(kFrameByte) & ~1u);
    start_command_table_copy();
    blank_out = 10;
  } else {
    m.write8(kFrameWait, 10);
  }
  m.write8(kBlankOutWait, blank_out);
  m.write8(kMainLoop, blank_out);
  return blank_out == 10 ? 0 : 2;
}

// States that only store the next selectors.
void f_06004ecc() { store_frame_word(0x0E02); }

// State: refresh, and at 60 Hz the rest of the frame in this field.
void f_06004ed4() {
  store_frame_word(0x0006);
  refresh_scroll_and_colours(0x06004ed4);
  complete_field_at_60hz();
}

// State whose routine has no port: the run stops.
void f_06004edc() {
  store_frame_word(0x0006);
  raise_unported(kUnportedScrollCopy);
}

// State: scroll registers, and at 60 Hz the rest of the frame in this field.
void f_06004f10() {
  store_frame_word(0x0006);
  call_guest(kScrollToRegisters);
  complete_field_at_60hz();
}

// The race's 60 Hz states of one view and of two views.
void f_06004f18() { race_refresh_at_60hz(kViewBackdropBlend, 0x06004f18); }

void f_06004f54() { race_refresh_at_60hz(kBothBackdropsBlend, 0x06004f54); }

// States that end the frame's drawing and start the command-table copy.
uint32_t f_06004f6c() {
  store_frame_word(0x1204);
  end_drawing_and_copy();
  return kJovStart;
}

void f_06004f74() { store_frame_word(0x0002); }

uint32_t f_06004f7c() {
  store_frame_word(0x0004);
  end_drawing_and_copy();
  return kJovStart;
}

void f_06004f84() { store_frame_word(0x1802); }

// State: the scroll and colour refresh.
void f_06004f8c() {
  store_frame_word(0x1A06);
  refresh_scroll_and_colours(0x06004f8c);
}

// States that start a pending command-table copy or wait on.
uint32_t f_06004f94() {
  store_frame_word(0x1604);
  return plot_or_wait(0x1C);
}

GuestWord f_06004fd8() { return {copy_or_wait(0x160A, 0x1C02)}; }

// ----- shared sequences -----

void end_kex1_drawing() {
  orv::Machine& m = machine();
  if (m.read16(kKex1TransferStatus) & 2) return;
  m.write16(kKex1DrawEnd, 0);
  m.write16(kDrawnCommand, m.read16(kKex1CurrentCommand));
}

void refresh_scroll_and_colours(uint32_t routine) {
  orv::Machine& m = machine();
  call_guest(kScrollToRegisters);
  m.write32(kJovLevel2 + kJovRead, m.read32(kLevel2Source));
  m.write32(kJovLevel2 + kJovEnable, kJovStart);
  wait_jov_idle(routine, kJovLevel2Busy);
  start_colour_copy();
  m.write16(kKex2PlaneEnable, m.read16(kPlaneEnableShadow));
}

void copy_rotation_block(uint32_t routine) {
  orv::Machine& m = machine();
  m.write32(kJovLevel2 + kJovRead, kRotationBlock);
  m.write32(kJovLevel2 + kJovEnable, kJovStart);
  wait_jov_idle(routine, kJovLevel2Busy);
}

void complete_field_at_60hz() {
  orv::Machine& m = machine();
  if (!m.one_field) return;
  f_060051a8();
  if (!half_stepping() && (m.read8(kSceneFlags) & kScenePads)) f_06005a18();
  f_06005934();
  end_drawing_and_copy();
}

void start_command_table_copy() { machine().write32(kJovLevel0 + kJovEnable, kJovStart); }

void end_drawing_and_copy() {
  end_kex1_drawing();
  start_command_table_copy();
}

void store_frame_word(uint16_t word) { machine().write16(kFrameWord, word); }

void start_colour_copy() { machine().write32(kJovLevel1 + kJovEnable, kJovStart); }

void wait_jov_idle(uint32_t routine, uint32_t busy_bit) {
  // deviation: the guest spins on the status bit; the DMA has run to its end by now, so a bit
  // that still reads busy never clears: stop instead of hanging.
  if (machine().read32(kJovStatus) & busy_bit) raise_port_fatal(routine, "Jov DMA never finishes (the SH-2 loop would not end)");
}

uint32_t plot_or_wait(uint8_t wait_selector) {
  orv::Machine& m = machine();
  end_kex1_drawing();
  if (m.read8(kFrameByte) & 1) {
    m.write8(kFrameByte, m.read8(kFrameByte) & ~1u);
    m.write16(kKex1PlotTrigger, 2);
    start_command_table_copy();
    return 0;
  }
  m.write16(kKex1PlotTrigger, 0);
  m.write8(kFrameWait, wait_selector);
  return wait_selector;
}

uint32_t copy_or_wait(uint16_t word_if_pending, uint16_t word_if_not) {
  orv::Machine& m = machine();
  if (m.read8(kFrameByte) & 1) {
    m.write8(kFrameByte, m.read8(kFrameByte) & ~1u);
    store_frame_word(word_if_pending);
    start_command_table_copy();
    return 0;
  }
  store_frame_word(word_if_not);
  return word_if_not;
}

}  // namespace kelvarn::game
