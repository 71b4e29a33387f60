// page_06012000.cpp: routines at 0x06012000-0x06012fff.
#include "game/port/page_06012000.h"

#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/hud_glyphs.h"
#include "game/port/page_06005000.h"
#include "game/port/page_06011000.h"
#include "game/port/page_06016000.h"
#include "game/quirks.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

orv::Machine& machine() { return orv::Machine::instance(); }

constexpr uint32_t kSpeedUpper = 0x25E3AC98, kSpeedLower = 0x25E3AD18;
constexpr uint32_t kSecondsTens[3] = {0x25E3A128, 0x25E3A1A8, 0x25E3A228};
constexpr uint32_t kSecondsGlyphs = 0x21C2, kLastSecondsGlyphs = 0x223A;
constexpr uint32_t kLastSeconds = 5;
constexpr uint32_t kWarningStep = 29;  // the step within the second that sounds the warning
constexpr uint32_t kWarningSound = 19;
constexpr uint32_t kLabelCourse = 3;  // the championship's fourth course shows a label at the top
constexpr uint32_t kLabelCells = 0x25E3A104, kLabelFirstCell = 0x333C, kLabelWidth = 11;

// One tall digit: its upper and lower cells.
void tall_digit(uint32_t digit, uint32_t upper, uint32_t lower) {
  machine().write16(upper, uint16_t(kTallDigits + 4 * digit));
  machine().write16(lower, uint16_t(kTallDigits + 4 * digit + 2));
}

void blank_cell(uint32_t upper, uint32_t lower) {
  machine().write16(upper, 0);
  machine().write16(lower, 0);
}

uint32_t race_time(uint32_t car) { return machine().read32(car + CarRecord::kRaceTimes + RaceTimes::kRaceTime); }
uint32_t lap_time(uint32_t car, uint32_t lap) {
  return machine().read32(car + CarRecord::kRaceTimes + RaceTimes::kLapTimes + 4 * lap);
}
uint32_t current_lap(uint32_t car) { return uint16_t(machine().read16(car + CarRecord::kLapIndex)); }
bool lap_clock_held(uint32_t car) { return machine().read8(car + CarRecord::kRaceTimes + RaceTimes::kLapRestarted) == 1; }

// A time in tall digits at the lap table's row pair of a lap.
void draw_lap_row(uint32_t time, uint32_t lap) {
  orv::Machine& m = machine();
  const uint32_t rows = kLapRows + 8 * lap;
  f_0601220a((time >> 16) & 0xFF, time, kTallDigits, kTallTensMask, m.read32(rows), m.read32(rows + 4));
}

// The race time at the top; in the championship on the fourth course a blinking label instead.
void draw_top_time(uint32_t car) {
  orv::Machine& m = machine();
  if (m.read16(kGameMode) != 0 || m.read16(kCourseNumber) != kLabelCourse) {
    draw_big_time(race_time(car), kTopUpper, kTopLower);
  } else if (m.read32(kRaceFrameCounter) & 0x10) {
    f_0600571c(kLabelFirstCell, kLabelCells, kLabelWidth, 2, 0);
  } else {
    f_06005840(0, kLabelCells, kLabelWidth, 2, kHudRow);
  }
}

}  // namespace

void f_06012084(uint32_t car) { f_06012088(car, kSpeedUpper, kSpeedLower); }

void f_06012088(uint32_t car, uint32_t upper, uint32_t lower) {
  orv::Machine& m = machine();
  const int64_t factor = (m.read8(kSpeedUnit) & 1) ? kSpeedFactorSet : kSpeedFactorClear;
  const int64_t speed = int32_t(m.read32(car + CarRecord::kSpeed));
  f_06012098(int32_t((speed * factor) >> 32), upper, lower);
}

void f_06012098(int32_t number, uint32_t upper, uint32_t lower) {
  const uint32_t c = bcd_of(number);
  if (c < 256) {
    blank_cell(upper, lower);
    if (c > 15) tall_digit((c >> 4) & 15, upper + 2, lower + 2);
    else blank_cell(upper + 2, lower + 2);
  } else {
    tall_digit((c >> 8) & 15, upper, lower);
    tall_digit((c >> 4) & 15, upper + 2, lower + 2);
  }
  tall_digit(c & 15, upper + 4, lower + 4);
}

void f_060120f0(uint32_t car) {
  orv::Machine& m = machine();
  const uint32_t remaining = m.read32(car + CarRecord::kRaceTimes + RaceTimes::kCountdown);
  const uint32_t c = bcd_of(std::min(int32_t(remaining) >> 8, 99));
  const auto [r1, r2, r3] = kSecondsTens;
  uint32_t base = kSecondsGlyphs;
  if (c < 16) {
    for (uint32_t row : kSecondsTens) blank_cell(row, row + 2);
    if (c <= kLastSeconds) {
      base = kLastSecondsGlyphs;
      if ((remaining & 0xFF) == kWarningStep) f_06016fbc(kWarningSound);
    }
  } else {
    f_06011f76(m.read8(kBigDigitGlyphs + (c >> 4)), r1, base, r2, r3);
  }
  f_06011f76(m.read8(kBigDigitGlyphs + (c & 15)), r1 + 4, base, r2 + 4, r3 + 4);
}

void f_0601220a(uint32_t minutes, uint32_t time, uint32_t base, uint32_t mask, uint32_t upper, uint32_t lower) {
  f_0601224a(minutes, base, upper, lower);
  f_0601223c((time >> 8) & 0xFF, base, mask, upper + 6, lower + 6);
  f_0601223c(time & 0xFF, base, mask, upper + 12, lower + 12);
}

void f_0601223c(uint32_t bcd, uint32_t base, uint32_t mask, uint32_t upper, uint32_t lower) {
  orv::Machine& m = machine();
  const uint16_t tens = uint16_t(base + ((bcd & mask) >> 2));
  m.write16(upper, tens);
  m.write16(lower, uint16_t(tens + 2));
  f_0601224a(bcd, base, upper, lower);
}

void f_0601224a(uint32_t bcd, uint32_t base, uint32_t upper, uint32_t lower) {
  orv::Machine& m = machine();
  const uint16_t ones = uint16_t(base + 4 * (bcd & 15));
  m.write16(upper + 2, ones);
  m.write16(lower + 2, uint16_t(ones + 2));
}

void f_060121bc(uint32_t car) { f_060121be(car, current_lap(car)); }

void f_060121be(uint32_t car, uint32_t lap) {
  draw_lap_row(lap_time(car, lap), lap);
  draw_top_time(car);
}

void f_06012278(uint32_t car) {
  if (lap_clock_held(car)) return;
  const uint32_t row = machine().read8(car + CarRecord::kRaceTimes + RaceTimes::kLapRow);
  if (row != uint32_t(int16_t(machine().read16(kLapCount)) + 1)) draw_lap_row(lap_time(car, row), row);
  draw_top_time(car);
}

void f_060122b8(uint32_t car) { f_060122bc(car, kTopUpper, kTopLower); }

void f_060122bc(uint32_t car, uint32_t upper, uint32_t lower) {
  if (!lap_clock_held(car)) draw_big_time(lap_time(car, current_lap(car)), upper, lower);
}

void f_060122dc() {
  const uint32_t shown = std::min(race_time(kPlayerCar1), race_time(kSecondCar));
  draw_big_time(shown, kTopUpper, kTopLower);
  draw_big_time(shown, kTopUpper2, kTopLower2);
}

void f_06012304(uint32_t time) { draw_big_time(time, kTopUpper, kTopLower); }

void f_06012318(uint32_t car, uint32_t time) {
  if (car == kPlayerCar1) draw_big_time(time, kTopUpper, kTopLower);
  else draw_big_time(time, kTopUpper2, kTopLower2);
}

uint32_t f_06012354(uint32_t time, uint32_t destination) {
  orv::Machine& m = machine();
  const uint32_t minutes = m.read8(time + 1);
  if (minutes > 15) m.write16(destination, uint16_t(kSmallDigits + 2 * (minutes >> 4)));
  m.write16(destination + 2, uint16_t(kSmallDigits + 2 * (minutes & 15)));
  const uint32_t hundredths = f_06012384(kSmallMinuteMark, time + 2, destination + 4, kSmallDigits);
  f_06012384(kSmallSecondMark, hundredths, destination + 10, kSmallDigits);
  return time + 4;
}

uint32_t f_06012384(uint32_t separator, uint32_t bcd_address, uint32_t destination, uint32_t base) {
  orv::Machine& m = machine();
  const uint32_t bcd = m.read8(bcd_address);
  m.write16(destination, uint16_t(base + separator));
  m.write16(destination + 2, uint16_t(base + 2 * (bcd >> 4)));
  m.write16(destination + 4, uint16_t(base + 2 * (bcd & 15)));
  return bcd_address + 1;
}

void draw_big_time(uint32_t time, uint32_t upper, uint32_t lower) {
  const uint32_t minutes = (time >> 16) & 0xFF;
  if (minutes < 16) blank_cell(upper, lower);
  else f_0601223c(minutes, kTallDigits, kTallTensMask, upper, lower);
  f_0601220a(minutes, time, kTallDigits, kTallTensMask, upper, lower);
}

}  // namespace kelvarn::game
