/*
 * Fills the Machine's guest memory with the tests' tables, from the header's constants and a few
 * small formulas. GameData::write is the entry point: it plants the sine and atan tables, writes
 * the fixed tables through the small word, half and byte helpers, then calls write_grid and
 * write_race_time_tables. Those two share the area at kGridArea, the first packing its data from
 * the start and the second starting 0x200 bytes in. Guest pointers are stored as plain words, so a
 * table that moves needs the words that point at it written from the new address.
 */
#include "support/game_data.h"

#include <cmath>

#include "game/car_record.h"
#include "game/course_data.h"
#include "machine/machine.h"
#include "support/guest_image.h"
#include "support/mini_course.h"

namespace kelvarn::test {
namespace {

orv::Machine& m() { return orv::Machine::instance(); }

// Words are signed so that fixed-point values and guest addresses can share one list; an address
// cast to int32_t returns to the same bits here. The caller's own address does not advance.
void write_words(uint32_t at, std::initializer_list<int32_t> words) {
  for (int32_t w : words) {
    m().write32(at, uint32_t(w));
    at += 4;
  }
}

template <size_t N>
void write_vectors(uint32_t at, const std::array<std::array<double, 3>, N>& vectors, double scale) {
  for (const auto& v : vectors) {
    // Scaling comes before the fixed-point conversion, so the x 16 table is rounded once from the
    // exact product and need not equal 16 times the stored x 1 words.
    write_words(at, {fx(v[0] * scale), fx(v[1] * scale), fx(v[2] * scale)});
    at += 12;
  }
}

template <typename T, size_t N>
void write_halves(uint32_t at, const std::array<T, N>& values) {
  for (size_t i = 0; i < N; ++i) m().write16(at + 2 * uint32_t(i), uint16_t(values[i]));
}

template <size_t N>
void write_bytes(uint32_t at, const std::array<uint8_t, N>& values) {
  for (size_t i = 0; i < N; ++i) m().write8(at + uint32_t(i), values[i]);
}

// Two decimal digits, one a nibble: 47 gives 0x47. Holds for n up to 99, since a tens value above
// 9 is no longer a decimal digit.
uint8_t bcd(uint32_t n) { return uint8_t(n / 10 << 4 | n % 10); }

}  // namespace

SectionPattern GameData::stock_pattern(uint32_t sector) { return {uint8_t(sector & 1), {0, 4, 8, 12, -4}}; }

double GameData::torque(uint32_t entry, bool manual) {
  // A hump over the engine's range, highest near entry 55 (6050 rpm).
  const double x = entry / 100.0;
  // The product is 0 at both ends of the range, leaving the 0.35 floor: entries 0 and 100 give 84
  // for the automatic and 91 for the manual.
  return (manual ? 260 : 240) * (0.35 + 2.6 * x * (1 - x) * (1 - 0.5 * x));
}

int32_t GameData::handling_word(uint32_t block, uint32_t r, uint32_t w) {
  // Within a block all words differ, because r adds at most 0.03 and w moves in steps of 0.05.
  // Across blocks they can meet: block 1 word 0 and block 0 word 2 are both 0.35 for r = 0.
  return fx(0.25 + 0.05 * w + 0.01 * r + 0.1 * block);
}

int32_t GameData::choice_word(uint32_t table, uint32_t choice, uint32_t k) {
  // Multiples of 1/32, so the sums are exact. The table number keeps the tables apart: tables 0 to
  // 3 stay within 0.5 to 1.125 above their number for choices 0 to 4, and table 4 runs from 4.5 to
  // 7.59375 over its 25 pairs.
  return fx(0.5 + 0.125 * choice + 0.03125 * k + table);
}

// Stores the pattern in the sector's own slot and points the sector's table word at it, so a test
// can replace one sector after write(). Sector 3's stock pattern goes to 0x06047060 as 01 00 04 08
// 0C FC FF. A slot is 32 bytes, so more than 30 offsets would run into the next sector's.
void GameData::write_section_pattern(uint32_t sector, const SectionPattern& pattern) {
  const uint32_t at = kPatternBytes + kPatternStride * sector;
  m().write32(game::kSectionPatterns + 4 * sector, at);
  m().write8(at, pattern.selector);
  for (size_t i = 0; i < pattern.offsets.size(); ++i) m().write8(at + 1 + uint32_t(i), uint8_t(pattern.offsets[i]));
  // The end mark has the same byte as an offset of -1, so a pattern cannot hold that offset.
  m().write8(at + 1 + uint32_t(pattern.offsets.size()), 0xFF);
}

void GameData::write() {
  plant_sine_table();
  plant_atan_table();
  // Course sections.
  for (uint32_t sector = 0; sector < 16; ++sector) write_section_pattern(sector, stock_pattern(sector));
  for (uint32_t k = 0; k < kNearOffsets.size(); ++k) m().write8(game::kNearSectionOffsets + k, uint8_t(kNearOffsets[k]));

  // Ground and wheels.
  for (uint32_t kind = 0; kind < 16; ++kind) m().write16(game::kSurfaceBitsTable + 2 * kind, surface_bits(kind));
  write_words(kGravity, {kGravityValue});
  write_vectors(kWheelOffsets, kWheels, 1);
  write_vectors(kWheelOffsets16, kWheels, 16);
  write_vectors(kCpuWheelOffsets, kWheels, 1);
  write_vectors(kCpuBodyCorners, kCorners, 1);
  write_words(kLeverArms, {fx(kLeverArmValues[0]), fx(kLeverArmValues[1]), fx(kLeverArmValues[2])});
  write_words(kForwardVector, {0, 0, 0x10000});

  // Pad input.
  for (uint32_t map = 0; map < 8; ++map) write_halves(kButtonMaps + 16 * map, kButtonMap);
  write_halves(kControlCases, kControlCaseValues);
  write_words(kPedalKinds, {int32_t(kPedalKinds + 8), int32_t(kPedalKinds + 12)});
  for (uint32_t i = 0; i < kPedalValues.size(); ++i) {
    const uint32_t at = kPedalRecords + 8 * i;
    const bool linear = i % 2 == 0;
    // A linear record's b is the next (constant) record's kind 0 and its following half.
    m().write16(at, linear ? 4 : 0);
    write_words(at + 4, {kPedalValues[i][0]});
    // The next pass overwrites the upper half of this word with kind 0, so b must lie in 0 to
    // 0xFFFF to survive; 0x0800 does.
    if (linear) write_words(at + 8, {kPedalValues[i][1]});
  }

  // Engine.
  for (uint32_t g = 0; g < 6; ++g) {
    write_words(kGearRatios + 4 * g, {fx(kGearRatioValues[g])});
    write_words(kVariantGearRatios + 4 * g, {fx(kVariantGearRatioValues[g])});
  }
  for (uint32_t i = 0; i < kTorqueEntries; ++i) {
    write_words(kAutoTorque + 4 * i, {fx(torque(i, false))});
    write_words(kManualTorque + 4 * i, {fx(torque(i, true))});
  }
  write_bytes(kStateRandomBytes, kStateRandomValues);

  // Handling.
  for (uint32_t choice = 0; choice < 5; ++choice) {
    // Index 4 continues the choice's four rates, which also makes it equal to the next choice's
    // rate 0: choice 0 gives 0.625 here.
    write_words(kSteeringFactors + 4 * choice, {choice_word(0, choice, 4)});
    for (uint32_t k = 0; k < 4; ++k) {
      write_words(kSteeringRates + 16 * choice + 4 * k, {choice_word(0, choice, k)});
      write_words(kGripChoices + 16 * choice + 4 * k, {choice_word(1, choice, k)});
      write_words(kSpringChoices + 16 * choice + 4 * k, {choice_word(2, choice, k)});
      write_words(kDamperChoices + 16 * choice + 4 * k, {choice_word(3, choice, k)});
    }
  }
  for (uint32_t pair = 0; pair < 25; ++pair)
    for (uint32_t k = 0; k < 4; ++k) write_words(kSuspensionPairs + 16 * pair + 4 * k, {choice_word(4, pair, k)});
  // Eleven surfaces share four records of player 1's handling, in turn: surface 5 leads to record
  // 1.
  for (uint32_t surface = 0; surface < 11; ++surface)
    write_words(kHandlingBySurface + 4 * surface,
                {int32_t(game::kPlayer1Handling + game::HandlingRecord::kSize * (surface % 4))});
  for (uint32_t r = 0; r < 4; ++r)
    for (uint32_t w = 0; w < 13; ++w) {
      write_words(kVariantHandling + 52 * r + 4 * w, {handling_word(1, r, w)});
      // Four records of 52 bytes end at 0x060A15A0, where the sine table begins; a fifth would
      // overwrite its first entries.
      write_words(kCarHandling + 52 * r + 4 * w, {handling_word(0, r, w)});
    }
  write_words(kCpuHandlingPointer, {int32_t(kCarHandling)});

  // CPU cars, grid and places.
  write_halves(kCpuStateActions, kCpuStateActionValues);
  write_halves(kCpuSteps, kCpuStepValues);
  for (uint32_t i = 0; i < 8; ++i) write_words(kLateralRanges + 4 * i, {fx(1.0 + i)});
  write_words(kDriftGrip, {fx(0.8)});
  write_words(kSecondDriftGrip, {fx(0.6)});
  write_words(kLowestCornerSpeed, {fx(12)});
  write_words(kCpuInertia, {fx(2292), fx(2292), fx(1200)});
  write_words(kCourse2CpuInertia, {fx(2000), fx(2000), fx(1000)});
  // Places 1, 5, 7, 11 and 13 get variant 1, the others 0.
  for (uint32_t place = 0; place < 16; ++place) m().write8(kPlaceVariants + place, place % 3 == 0 ? 0 : place % 2);
  write_halves(kPlacesCases, kPlacesCaseValues);
  write_bytes(kNearStates, kNearStateValues);

  // Race times.
  for (uint32_t n = 0; n < 60; ++n) m().write8(kBcdNumbers + n, bcd(n));
  // Multiplying before dividing keeps the fraction: frame 29 gives 290 / 3 = 96, stored as 0x96.
  for (uint32_t f = 0; f < 30; ++f) m().write8(kBcdHundredths + f, bcd(f * 10 / 3));
  write_halves(kResetCases, kResetCaseValues);
  write_bytes(kLapCounts, kLapCountValues);
  write_halves(kEndCases, kEndCaseValues);
  write_halves(kLapChecks, kLapCheckValues);
  write_grid();
  write_race_time_tables();
}

// Packs its data from kGridArea with a running address, 0x118 bytes in all. The race time tables
// start at 0x200, so longer lists or more start positions must stay below that.
void GameData::write_grid() {
  for (uint32_t variant = 0; variant < 2; ++variant)
    for (uint32_t row = 0; row < 3; ++row)
      for (uint32_t course = 0; course < 4; ++course)
        write_words(kGridSpacing + 48 * variant + 16 * row + 4 * course, {fx(grid_spacing(course, row, variant))});
  // The lists, then each variant's per-course pairs, then the start list and its speed records.
  uint32_t at = kGridArea;
  // Appends a list at the running address and returns where it began. No end word is added: the
  // last entry's speed must already carry bit 15, as 0xB200 does.
  const auto write_list = [&](const auto& entries) {
    const uint32_t list = at;
    for (const GridEntry& e : entries) {
      m().write16(at, e.speed);
      m().write16(at + 2, uint16_t(e.route_point));
      at += 4;
    }
    return list;
  };
  const uint32_t ahead = write_list(kGridAhead), behind = write_list(kGridBehind);
  for (uint32_t variant = 0; variant < 2; ++variant) {
    const uint32_t pairs = at;
    for (uint32_t course = 0; course < 4; ++course, at += 8) write_words(at, {int32_t(ahead), int32_t(behind)});
    // The three set-up rows of a variant share one block of pairs, and every course's pair names
    // the same two lists.
    for (uint32_t row = 0; row < 3; ++row) write_words(kGridLists + 8 * row + 4 * variant, {int32_t(pairs)});
  }
  const uint32_t records = at;
  for (uint32_t car = 0; car < kStartPositions.size(); ++car)
    for (uint32_t i = 0; i < 24; ++i) m().write16(records + 48 * car + 2 * i, start_speed(car, i));
  at = records + 48 * uint32_t(kStartPositions.size());
  const uint32_t start_list = at;
  for (uint32_t car = 0; car < kStartPositions.size(); ++car, at += 16) {
    const auto& p = kStartPositions[car];
    write_words(at, {int32_t(records + 48 * car), fx(p[0]), fx(p[1]), fx(p[2])});
  }
  // The loop has left the address just past the last car, where this word ends the list. The
  // record addresses that open the entries are positive, so none can be taken for it.
  write_words(at, {0});
  for (uint32_t course = 0; course < 4; ++course) write_words(kStartLists + 4 * course, {int32_t(start_list)});
}

// Lays out factors, row pointers, lap pointers and bonus bytes back to back from kGridArea + 0x200
// to + 0x280. Each start is the previous one plus its size, so a larger table needs its step on
// the rows line enlarged too.
void GameData::write_race_time_tables() {
  const uint32_t factors = kGridArea + 0x200;
  for (uint32_t course = 0; course < 4; ++course) {
    write_words(kSplitCorrections + 4 * course, {int32_t(factors + 16 * course)});
    for (uint32_t split = 0; split < 4; ++split)
      write_words(factors + 16 * course + 4 * split, {fx(split_correction(course, split))});
  }
  const uint32_t rows = factors + 0x40, laps = rows + 0x10, bytes = laps + 0x20;
  for (uint32_t mode = 0; mode < 6; ++mode) write_words(kBonusTables + 4 * mode, {int32_t(rows)});
  for (uint32_t row = 0; row < 4; ++row) write_words(rows + 4 * row, {int32_t(laps)});
  for (uint32_t lap = 0; lap < 8; ++lap) write_words(laps + 4 * lap, {int32_t(bytes)});
  // Values run from 17 (course 3, checkpoint 0) to 35 (course 0, checkpoint 3), within a signed
  // byte.
  for (uint32_t course = 0; course < 4; ++course)
    for (uint32_t checkpoint = 0; checkpoint < 4; ++checkpoint)
      m().write8(bytes + 4 * course + checkpoint, uint8_t(bonus(course, checkpoint)));
}

}  // namespace kelvarn::test
