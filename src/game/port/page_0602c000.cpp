// page_0602c000.cpp: routines at 0x0602c000-0x0602cfff.
#include "game/port/page_0602c000.h"

#include <utility>

#include "game/call_guest.h"
#include "game/menu_work.h"
#include "game/port/page_06004000.h"
#include "game/port/page_06005000.h"
#include "game/port/page_06015000.h"
#include "game/port/page_0601b000.h"
#include "game/port/page_0601d000.h"
#include "game/port/page_06023000.h"
#include "game/port/page_0602d000.h"
#include "game/port/page_0602e000.h"
#include "game/port_stop.h"
#include "game/records_menu.h"
#include "game/save_image.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kGameMode = 0x060AA860, kCourseNumber = 0x060AA87E;  // s16
constexpr uint32_t kSceneFlags = 0x060AA803;
constexpr uint32_t kRecordsReplay = 0x060A8C17, kRaceKind = 0x060AA810;
constexpr uint32_t kPadRecordingStart = 0x060AAA5C, kGhostRecording = 0x060AAA60;
constexpr uint32_t kOwnRecording = 0x002CF800;
constexpr uint32_t kButtonMaps = 0x0602C7AC, kMusicEntries = 0x0602C7A4;
constexpr uint32_t kPlayer1Map = 0x060AA80F, kPlayer2Map = 0x060AA814;
constexpr uint32_t kTransmission = 0x060AA809, kCar = 0x060AA80A, kSavedSetup = 0x060AA811;
constexpr uint32_t kPlayer1Setup = 0x060AA817, kPlayer2Setup = 0x060AA81C;
constexpr uint32_t kPlayer2Transmission = 0x060AA812, kPlayer2Car = 0x060AA813, kPlayer2SavedSetup = 0x060AA816;
constexpr uint32_t kSoundParameter = 0x0604000C, kMusicEntry = 0x060AA828;
constexpr uint32_t kCheckpointTable = 0x060AA808, kChampionshipList = 0x060AA80C;
constexpr uint32_t kCompareMode = 0x060AA80E, kGhostByte = 0x060AA815;
constexpr uint32_t kBestTimes = 0x060B0524, kBestLap = 0x060B0530;
constexpr uint32_t kCourseBest = 0x060B0570, kCourseBestCopies = 0x060AA184;
constexpr uint32_t kSplitCompare = 0x060AA538, kLapSplitCompare = 0x060AA658;
constexpr uint32_t kMergeCourseView = 0x0602EAAC, kCourseView = 0x060A8CF0;
constexpr uint32_t kSplitPointerDistance = 272, kLapRecord = 40;
constexpr uint32_t kGhostCar = 4;

// Game modes: the championship, the course race, time attack and the lap race.
constexpr int32_t kChampionship = 0, kCourseRace = 2, kTimeAttack = 4, kLapRace = 6;

orv::Machine& machine() { return orv::Machine::instance(); }
int32_t game_mode() { return orv::sext16(machine().read16(kGameMode)); }
int32_t course() { return orv::sext16(machine().read16(kCourseNumber)); }
uint32_t option(uint32_t n) { return machine().read8(0x06042A38 + n); }

BestTimeList from_slot(uint32_t slot, uint32_t lap_offset) {
  return {machine().read32(slot), machine().read32(slot + kSplitPointerDistance) + lap_offset};
}

void copy_best_times(uint32_t list) {
  for (uint32_t i = 0; i < 3; ++i) machine().write32(kBestTimes + 4 * i, machine().read32(list + 8 * i));
}

void apply_options() {
  orv::Machine& m = machine();
  m.write32(kPadRecordingStart, kOwnRecording);
  const uint32_t flags = m.read8(kSceneFlags), layouts = option(7);
  m.write8(kPlayer1Map, m.read8(kButtonMaps + (flags & 4) + (layouts & 0x0F)));
  m.write8(kPlayer2Map, m.read8(kButtonMaps + ((flags >> 1) & 4) + (layouts >> 4)));
  if (m.read8(kSavedSetup) != 1) {
    const uint32_t first = option(0) + (m.read8(kCar) >> 1);
    m.write8(kPlayer1Setup, first);
    m.write8(kPlayer2Setup, first);
  }
  m.write8(kSoundParameter, option(9) * 32);
  const int32_t music = orv::sext8(m.read8(0x06042A42 + uint32_t(course())));
  m.write8(kMusicEntry, m.read8(kMusicEntries + uint32_t(music)));
}

void course_race_setup() {
  orv::Machine& m = machine();
  m.write8(kGhostByte, 0);
  m.write8(kCompareMode, option(3) == 0 ? 1 : 0);
  m.write8(kCheckpointTable, option(1));
  m.write8(kChampionshipList, option(2) * 2 + 1);
  copy_best_times(best_time_list(0).list);
}

void lap_race_setup() {
  orv::Machine& m = machine();
  m.write8(kGhostByte, 0);
  m.write8(kCompareMode, 0);
  m.write32(kBestLap, m.read32(best_time_list(0).list + kLapRecord));
  if (option(5) == 0) m.write8(kCompareMode, 2);
}

void time_attack_setup() {
  orv::Machine& m = machine();
  m.write8(kGhostByte, 0);
  m.write8(kCompareMode, option(5) == 0 ? 1 : 0);
  const uint32_t list = best_time_list(0).list;
  copy_best_times(list);
  m.write32(kBestLap, m.read32(list + kLapRecord));
  const uint32_t best = m.read32(best_time_list(1).list);
  m.write32(kCourseBest, best);
  for (uint32_t i = 0; i < 3; ++i) m.write32(kCourseBestCopies + 4 * i, best);
  const uint32_t block = kRunBlocks + orv::mul32(uint32_t(course()), kRunBlockBytes);
  m.write32(kGhostRecording, block + kRunRecording);
  if (m.read32(block) != 0) {
    if (option(4) == 0) m.write8(kGhostByte, kGhostCar);
    f_0601d694(block + 0x20, kSplitCompare, 18);
    // The run's splits are a compare list of their own: they end with a 0 word like every other.
    m.write32(kSplitCompare + 18 * 4, 0);
    for (uint32_t i = 0; i < 5; ++i) m.write8(kPlayer2Setup + i, m.read8(block + 0x18 + i));
    m.write8(kPlayer2Car, m.read8(block + 0x14));
    m.write8(kPlayer2SavedSetup, m.read8(block + 0x15));
    m.write8(kPlayer2Transmission, m.read8(block + 0x16));
  }
  if (m.read8(kRaceKind) == 2) {
    m.write8(kCompareMode, 0);
    m.write8(kGhostByte, 0);
    m.write32(kGhostRecording, kOwnRecording);
  }
}

void rebuild_compare_list() {
  orv::Machine& m = machine();
  const uint32_t source = best_time_list(0).splits + 4;
  switch (game_mode()) {
    case kChampionship: f_0602c9c0(source, kSplitCompare, m.read8(kChampionshipList) == 3 ? 48 : 16); break;
    case kCourseRace: f_0602c9c0(source, kSplitCompare, course() == 0 ? 15 : 12); break;
    case kTimeAttack:
      if (m.read8(kGhostByte) != kGhostCar) f_0602c9c0(source, kSplitCompare, 18);
      break;
    default: f_0602c9c0(source, kLapSplitCompare, 6); break;
  }
}

}  // namespace

void f_0602c6c0() {
  orv::Machine& m = machine();
  if (game_mode() == kChampionship) m.write16(kCourseNumber, 0);
  if (m.read8(kRecordsReplay) != 1) {
    apply_options();
    switch (game_mode()) {
      case kChampionship:
        m.write8(kMusicEntry, 0);
        m.write16(kCourseNumber, 0);
        course_race_setup();
        break;
      case kCourseRace: course_race_setup(); break;
      case kLapRace: lap_race_setup(); break;
      case kTimeAttack: time_attack_setup(); break;
      default: return;
    }
  }
  rebuild_compare_list();
}

// The one jump of 0x60000 restores the BCD carry from nine to ten minutes that the 16-bit
// differences lose.
void f_0602c9c0(uint32_t source, uint32_t destination, uint32_t count) {
  orv::Machine& m = machine();
  uint32_t sum = 0, limit = 0xA0000;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t e = orv::add32(sum, m.read16(source + 2 * i));
    if (int32_t(e) >= int32_t(limit)) {
      e = orv::add32(e, 0x60000);
      limit = 0x6000000;
    }
    m.write32(destination + 4 * i, e);
    sum = e;
  }
  m.write32(destination + 4 * count, 0);
}

uint32_t best_time_slot() {
  orv::Machine& m = machine();
  const uint32_t c = uint32_t(course());
  switch (game_mode()) {
    case kChampionship: return 0x06040FFC + 4 * m.read8(kChampionshipList) + 4 * (m.read8(kSavedSetup) >> 1);
    case kCourseRace: return 0x06041010 + 4 * c;
    default:
      return 0x06041020 + orv::mul32(64, c) + 16 * m.read8(kCar) + 8 * m.read8(kSavedSetup) +
             4 * m.read8(kTransmission);
  }
}

BestTimeList best_time_list(uint32_t view) {
  orv::Machine& m = machine();
  const int32_t mode = game_mode();
  const uint32_t lap = mode == kLapRace ? kLapRecord : 0;
  if (view == 1 && mode != kChampionship && mode != kCourseRace) {
    call_guest(kMergeCourseView, 0x06041020 + orv::mul32(64, uint32_t(course())));
    return {kCourseView, m.read32(m.read32(kCourseView + 48) + kSplitPointerDistance) + lap};
  }
  return from_slot(best_time_slot(), lap);
}

uint32_t f_0602c9e8(uint32_t view) { return best_time_list(view).list; }

namespace {

constexpr uint32_t kMinutesSeparator = 10, kSecondsSeparator = 11;

// A glyph's two cells, one row apart: 128 bytes for 16-bit cells, 256 for 32-bit ones.
struct Glyph {
  bool wide;
  uint32_t top, bottom;
};

Glyph glyph_of(uint32_t writer, uint32_t n, int32_t flag, int32_t sign) {
  switch (writer) {
    case 0x0602CB48: return {false, 4 * n + 0x20BC, 4 * n + 0x20BE};
    case 0x0602CB62: {
      if (flag > 0) return {true, 2 * n + 0x00200238, 2 * n + 0x002002CC};
      const uint32_t top = (2 * n + 0x6038 + (sign < 0 ? 0xC000 : 0)) & 0xFFFF;
      return {false, top, (top + 148) & 0xFFFF};
    }
    case 0x0602CBA4: return {false, 2 * n + 490, 2 * n + 514};
    case 0x0602CBBA: return {true, 2 * n + 0x00300A14, 2 * n + 0x00300A2C};
    case 0x0602CC44: return {false, 2 * n + 0x3004, 2 * n + 0x3004 + 26};
    case 0x0602CC5C: return {false, 2 * n + 0x4004, 2 * n + 0x4004 + 26};
    default: raise_port_fatal(0x0602caf8, "digit writer not ported");
  }
}

// The six cells of a large glyph: three on top, three one row below, two apart in value.
void write_large_glyph(uint32_t pointer, uint32_t value, uint32_t cell, uint32_t pitch) {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t i = 0; i < 6; ++i) {
    const uint32_t at = pointer + (i / 3) * pitch + (i % 3) * cell;
    if (cell == 2) m.write16(at, value + 2 * i);
    else m.write32(at, value + 2 * i);
  }
}

}  // namespace

void call_digit_writer(uint32_t writer, uint32_t& pointer, uint32_t glyph, int32_t flag, int32_t sign) {
  orv::Machine& m = orv::Machine::instance();
  const Glyph g = glyph_of(writer, glyph, flag, sign);
  if (g.wide) {
    m.write32(pointer, g.top);
    m.write32(pointer + 256, g.bottom);
    pointer += 4;
  } else {
    m.write16(pointer, g.top);
    m.write16(pointer + 128, g.bottom);
    pointer += 2;
  }
}

void write_time_digits(uint32_t pointer, uint32_t time, uint32_t writer, int32_t flag, int32_t sign) {
  auto digit = [&](uint32_t shift) { return time >> shift & 0xF; };
  auto put = [&](uint32_t glyph) { call_digit_writer(writer, pointer, glyph, flag, sign); };
  if (digit(20) != 0) put(digit(20));
  put(digit(16));
  put(kMinutesSeparator);
  put(digit(12));
  put(digit(8));
  put(kSecondsSeparator);
  put(digit(4));
  put(digit(0));
}

void f_0602caf8(uint32_t pointer, uint32_t time, uint32_t writer) { write_time_digits(pointer, time, writer, 0, -1); }

uint32_t f_0602cb62(uint32_t pointer, uint32_t glyph, uint32_t flag, uint32_t sign) {
  call_digit_writer(0x0602CB62, pointer, glyph, int32_t(flag), int32_t(sign));
  return pointer;
}

void f_0602cbd8(uint32_t pointer, uint32_t glyph) { write_large_glyph(pointer, 12 * glyph + 0x220E, 2, 128); }

void f_0602cc0a(uint32_t pointer, uint32_t glyph) { write_large_glyph(pointer, 12 * glyph + 0x00200AB8, 4, 256); }

// ----- the records menu -----

namespace {

constexpr uint32_t kModePointer = 0x060A001C;
constexpr uint32_t kMainMenu = 0x06022894, kPreRaceScene = 0x06015408;
constexpr uint32_t kRecordsGrid = 0x06032D84, kQueueSound = 0x06016FBC;
constexpr uint32_t kColourCycle = 0x060E4000;
constexpr uint32_t kColourOffsets = 0x25F80114;
constexpr uint32_t kSoundReplay = 78, kSoundBack = 77;
constexpr uint32_t kFadeIn = 1, kFadeOut = 2;

void queue_sound(uint32_t id) { call_guest(kQueueSound, id); }
uint32_t records_choice(uint32_t row) { return machine().read8(RecordsRows::kChoices + row); }

void write_fade(uint32_t value) {
  orv::Machine& m = machine();
  for (uint32_t i = 0; i < 3; ++i) m.write16(kColourOffsets + 2 * i, value);
  m.write32(RecordsWork::kFadeValue, value);
}

void run_items() {
  for (uint32_t slot : {kRecordsItem1, kRecordsItem2, kRecordsItem3}) f_0601bb02(slot, 1);
}

// The two line-scroll words of the stored run's row blink once a row matches: hidden for 32
// fields, shown for 32.
void blink_matched_row() {
  orv::Machine& m = machine();
  uint32_t counter = m.read8(RecordsWork::kBlink) + 1;
  if (counter >= 64) counter = 0;
  m.write8(RecordsWork::kBlink, counter);
  const bool shown = counter >= 32 && (m.read8(RecordsWork::kMatchedRow) & 0x80) == 0;
  for (uint32_t a : {0x25E7FE4Cu, 0x25E7FE50u}) m.write32(a, shown ? 0 : 0xFEE00000);
}

// The menu's step while no fade runs; a replay that starts skips the rest of it.
void step_active_menu(uint32_t pad) {
  orv::Machine& m = machine();
  f_0602d5a0(pad);
  if (m.read8(RecordsWork::kRedraw) != 0) {
    m.write8(RecordsWork::kRedraw, 0);
    call_guest(kRecordsGrid);
  }
  const bool idle = m.read8(RecordsWork::kViewRequest) == 0;
  if (idle && m.read8(RecordsWork::kNewView) != 0) m.write8(RecordsWork::kViewRequest, m.read8(RecordsWork::kNewView));
  if (idle && (m.read8(RecordsWork::kMatchedRow) & 0x80) == 0 && (pad & 0x0600) != 0) {
    queue_sound(kSoundReplay);
    if (records_choice(0) == 5 && start_ghost_replay() != 0) return;
  }
  if (pad & kPadCancel) {
    queue_sound(kSoundBack);
    m.write8(RecordsWork::kFade, kFadeOut);
  }
  run_items();
  f_0602e1f8();
  blink_matched_row();
}

}  // namespace

void f_0602cc74() {
  orv::Machine& m = machine();
  m.write32(kModePointer, kMainMenu);
  f_06005310();
  call_guest(0x060183D4);  // both geometry areas
  m.write8(RecordsWork::kFade, 0);
  for (const auto& [offset, value] : {std::pair{4u, 0x060B8860u}, {8u, 0x060B88C0u}, {24u, 0x060B8A60u},
                                      {12u, 0x060B8E00u}, {16u, 128u}, {20u, 0u}, {28u, 0u}})
    m.write32(kColourCycle + offset, value);
  if (m.read8(RecordsWork::kReplay) == 1) f_0602ce30();
  f_0601d986(0, 0x25E38000, 0x002C001C);
  f_0602d370(0x0602D28C);
  for (uint32_t window : {0x060AA8A0u, 0x25F800C0u})
    for (const auto& [offset, value] : {std::pair{0u, 0u}, {2u, 120u}, {4u, 384u}, {6u, 199u}, {16u, 768u}, {18u, 0u}})
      m.write16(window + offset, value);
  m.write32(0x060AA868, 768);
  f_0601bb5c(0x0602F02C, kRecordsItem1, 1);
  f_0601bb5c(0x0602F194, kRecordsItem2, 1);
  f_0601bb5c(0x0602F2B4, kRecordsItem3, 1);
  for (uint32_t r = 0; r < 8; ++r) m.write8(RecordsRows::kStates + r, 0);
  // deviation: with every row at state 0 (which only leads to the waiting state 2) no row would
  // ever be active and the menu could not be used; row 0 takes its stored choice instead.
  m.write8(RecordsRows::kStates, 1);
  m.write32(0x060A8C2C, 0);
  m.write8(RecordsWork::kRedraw, 1);
  m.write8(RecordsWork::kViewRequest, 2);
  m.write8(RecordsWork::kPanelState, 1);  // the first table slides in without sliding out
  m.write32(RecordsWork::kPanelOffset, 544);
  f_060051fc();
  call_guest(kRecordsGrid);
  f_0601d986(0, 0x25E3C29C, 0x002A0008);
  m.write8(RecordsWork::kBlink, 0);
  m.write16(kPadPressed1, 0);
  f_0602d504();
  f_060051fc();
  f_0602ced8();
}

void f_0602ce30() {
  orv::Machine& m = machine();
  m.write8(kMusicOn, 1);
  call_guest(0x060173AC, 3, 71);  // song 3 with its effect
  call_guest(0x0601ADD8);         // the selection graphics
  f_06004600();
  f_06015e40();
  m.write16(0x25F80038, 0);
  for (uint32_t i = 0; i < 8; ++i) m.write16(0x25F80050 + 2 * i, m.read16(0x0602CEC8 + 2 * i));
  f_0602d388();
  f_06023a08();
  m.write16(0x25F80110, 127);
  m.write16(0x25F80112, 0);
  write_fade(255);
  m.write16(0x25F800F8, 0x0406);
  m.write16(0x25F800FA, 0x0604);
  m.write16(0x25F800FC, 2);
  f_060051fc();
  call_guest(kRecordsGrid);
  f_0600553c();
  m.write8(RecordsWork::kReplay, 0);
  m.write8(RecordsWork::kFade, kFadeIn);
}

void f_0602ced8() {
  orv::Machine& m = machine();
  do {
    call_guest(0x06017580);  // sound flush
    const uint32_t pad = uint32_t(f_0602d524(0));
    const uint32_t pressed = m.read16(kPadPressed1);
    m.write16(kPadPressed1, 0);
    call_guest(0x06018634);  // the frame's geometry
    const uint32_t fade = m.read8(RecordsWork::kFade);
    int32_t value = int32_t(m.read32(RecordsWork::kFadeValue));
    if (fade == kFadeIn) {
      value -= 10;
      if (value < 0) {
        value = 0;
        m.write8(RecordsWork::kFade, 0);
      }
      write_fade(uint32_t(value));
    } else if (fade == kFadeOut) {
      run_items();
      value += 20;
      if ((pressed & kPadConfirm) != 0 || value >= 255) {
        m.write8(kSceneFlags, m.read8(kSceneFlags) | 0x02);
        f_06005560();
        for (uint32_t a : {0x060AA8A0u, 0x060AA8A4u, 0x060AA8B0u}) m.write32(a, 0);
        value = 0;
      }
      write_fade(uint32_t(value));
    } else if (fade != 0) {
      raise_unported_entry(0x0602CFB0, fade);
    }
    if (fade == 0) step_active_menu(pad);
    call_guest(0x0601B284);  // finish the command table
    call_guest(0x0602EF68, kColourCycle);
    f_0600521c(46);
  } while ((m.read8(kSceneFlags) & 0x02) == 0);
  m.write8(kSceneFlags, m.read8(kSceneFlags) & ~0x02u);
}

uint32_t start_ghost_replay() {
  orv::Machine& m = machine();
  const uint32_t c = (records_choice(3) - 4) & 0xFFFF;
  const uint32_t block = kRunBlocks + orv::mul32(c, kRunBlockBytes);
  if (m.read32(block) == 0) return 0;
  m.write32(kPadRecordingStart, block + 0x68);
  m.write16(kCourseNumber, c);
  m.write8(kCar, m.read8(block + 0x14));
  m.write8(kSavedSetup, m.read8(block + 0x15));
  m.write8(kTransmission, m.read8(block + 0x16));
  m.write16(kGameMode, kTimeAttack);
  for (uint32_t i = 0; i < 5; ++i) m.write8(kPlayer1Setup + i, m.read8(block + 0x18 + i));
  for (uint32_t i = 0; i < 4; ++i) m.write32(0x060B058C + 4 * i, m.read32(block + 4 + 4 * i));
  const uint32_t list = best_time_list(0).list;
  for (uint32_t i = 0; i < 3; ++i) m.write32(kBestTimes + 4 * i, m.read32(list + 8 * i));
  m.write32(kBestLap, m.read32(list + kLapRecord));
  m.write32(kCourseBest, m.read32(best_time_list(1).list));
  m.write8(kCompareMode, 0);
  m.write8(kRaceKind, 2);
  m.write8(kGhostByte, 0);
  m.write8(RecordsWork::kReplay, 1);
  m.write32(kModePointer, kPreRaceScene);
  m.write8(RecordsWork::kFade, kFadeOut);
  return 1;
}

}  // namespace kelvarn::game
