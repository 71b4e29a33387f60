// page_0602c000.cpp: routines at 0x0602c000-0x0602cfff.
#include "game/port/page_0602c000.h"

#include "game/call_guest.h"
#include "game/port/page_0601d000.h"
#include "game/port_stop.h"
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

}  // namespace kelvarn::game
