// page_06030000.cpp: routines at 0x06030000-0x06030fff.
#include "game/port/page_06030000.h"

#include "game/port/page_0602c000.h"
#include "game/port/page_0602e000.h"
#include "game/port/page_0602f000.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kGameMode = 0x060AA860, kCourseNumber = 0x060AA87E;  // s16
constexpr uint32_t kChampionshipList = 0x060AA80C;
constexpr uint32_t kRaceTime = 0x060B050C, kLastRaceTime = 0x060B058C, kBestLap = 0x060B0530;
constexpr uint32_t kResultByte = 0x060B00F5;  // car 1's result in time attack
constexpr uint32_t kSplitList = 0x060AA400, kLapSplitList = 0x060AA658;
constexpr uint32_t kView = 0x060A8CF0, kLapView = 0x060A8D18;
constexpr uint32_t kNewEntries = 0x060A8C70, kPlace = 0x060A8C62, kLapByte = 0x060A8C63;
constexpr uint32_t kSplitPointerDistance = 272, kBestLapOffset = 40;
constexpr uint32_t kNotEntered = 255;
constexpr int32_t kChampionship = 0, kCourseRace = 2, kTimeAttack = 4, kLapRace = 6;

orv::Machine& machine() { return orv::Machine::instance(); }
int32_t game_mode() { return orv::sext16(machine().read16(kGameMode)); }
int32_t course() { return orv::sext16(machine().read16(kCourseNumber)); }

uint32_t mode_split_count() {
  switch (game_mode()) {
    case kChampionship: return machine().read8(kChampionshipList) == 3 ? 48 : 16;
    case kCourseRace: return course() == 0 ? 15 : 12;
    default: return 18;
  }
}

// Splits a record can hold: each gap from the previous positive timestamp (the first from 0) fits
// in 16 bits, or is the BCD step across nine to ten minutes (upper half 6).
bool storable(uint32_t timestamps, uint32_t count) {
  uint32_t previous = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t t = machine().read32(timestamps + 4 * i);
    if (int32_t(t) <= 0) break;
    const uint32_t gap = t - previous;
    if (gap > 0xFFFF && (gap >> 16) != 6) return false;
    previous = t;
  }
  return true;
}

// The 16-bit differences of the timestamps' low halves, the first from 0.
void store_differences(uint32_t timestamps, uint32_t count, uint32_t to) {
  orv::Machine& m = machine();
  uint32_t previous = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t low = m.read32(timestamps + 4 * i) & 0xFFFF;
    m.write16(to + 2 * i, low - previous);
    previous = low;
  }
}

void copy_entries(uint32_t from, uint32_t to, uint32_t count) {
  for (uint32_t i = 0; i < 2 * count; ++i) machine().write32(to + 4 * i, machine().read32(from + 4 * i));
}

}  // namespace

void f_06030d84() {
  orv::Machine& m = machine();
  for (uint32_t i = 0; i < 4; ++i) m.write32(kNewEntries + 4 * i, 0);
  const int32_t mode = game_mode();
  const uint32_t slot = best_time_slot();
  const uint32_t count = mode == kChampionship ? 16 : mode == kCourseRace ? 8 : 5;
  if (count == 5) m.write8(kPlace, kNotEntered);
  const uint32_t list = m.read32(slot), record = m.read32(slot + kSplitPointerDistance);
  if (mode != kLapRace && !(mode == kTimeAttack && m.read8(kResultByte) > 9)) {
    const uint32_t r = f_0602e8ea(kLastRaceTime, list, count, 0);
    m.write32(kNewEntries + 4, m.read32(kNewEntries) - kView + list);
    copy_entries(kView, list, count);
    f_06030fa0(kSplitList, record, mode_split_count(), 0);
    f_0602fcb4();
    m.write8(kPlace, (r & 0xFFFF) == 0 ? r >> 16 : kNotEntered);
  }
  if (mode < kTimeAttack) {
    m.write8(kLapByte, 1);
  } else {
    const uint32_t r = f_0602e8ea(kBestLap, list + kBestLapOffset, 1, 8);
    m.write8(kLapByte, r);
    m.write32(kNewEntries + 12, m.read32(kNewEntries + 8) - kView + list);
    copy_entries(kLapView, list + kBestLapOffset, 1);
    if ((r & 0xFFFF) == 0) f_06030f68(kLapSplitList, record + kBestLapOffset);
  }
  f_0602fc40();
}

void f_06030fa0(uint32_t timestamps, uint32_t record, uint32_t count, uint32_t forced_total) {
  orv::Machine& m = machine();
  if (!storable(timestamps, count)) return;
  uint32_t total = forced_total;
  if (int32_t(total) <= 0) {
    total = m.read32(kRaceTime);
    const int32_t stored = int32_t(m.read32(record));
    if (stored > 0 && int32_t(total) >= stored) return;
  }
  m.write32(record, total);
  store_differences(timestamps, count, record + 4);
}

void f_06030f50(uint32_t timestamps, uint32_t record) { f_06030fa0(timestamps, record, mode_split_count(), 0); }

// A lap record: the marker 1, the first lap split's low half, then five differences.
void f_06030f68(uint32_t timestamps, uint32_t record) {
  orv::Machine& m = machine();
  if (!storable(timestamps, 6)) return;
  m.write32(record, 1);
  store_differences(timestamps, 6, record + 4);
}

void f_06030f94(uint32_t timestamps, uint32_t record, uint32_t forced_total) {
  f_06030fa0(timestamps, record, 18, forced_total);
}

void f_06030f98(uint32_t timestamps, uint32_t record, uint32_t forced_total) {
  f_06030fa0(timestamps, record, 6, forced_total);
}

uint32_t f_06030cb8(uint32_t info) {
  orv::Machine& m = machine();
  for (uint32_t pair = 0x06030CE0;; pair += 8) {
    const uint32_t key = m.read32(pair);
    if (int32_t(key) < 0) return info;
    if (key == (info & 0x00FFFFFF)) return orv::add32(info & 0xFF000000, m.read32(pair + 4));
  }
}

}  // namespace kelvarn::game
