// page_06012000.cpp: routines at 0x06012000-0x06012fff.
#include "game/port/page_06012000.h"

#include "game/call_guest.h"
#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/hud_glyphs.h"
#include "game/menu_work.h"
#include "game/port/page_06005000.h"
#include "game/port/page_06011000.h"
#include "game/port/page_06013000.h"
#include "game/port/page_06016000.h"
#include "game/port/page_06017000.h"
#include "game/port_stop.h"
#include "game/quirks.h"
#include "game/race_finish.h"
#include "game/sound_requests.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

// Draws the race HUD into guest video memory and steps its timed messages, its record blink and
// the result screens. f_060123f8 picks the HUD kind from the game mode, then either draws the live
// pieces or, once the car has finished, runs one step of the finish script through f_06012d18.
// Nothing here waits: each call does one step, and the progress stays in guest memory as the car's
// times block, the script position and timer, and the blink bytes. Times are packed BCD, so
// 0x012345 is 1'23"45, and most drawing ends in the few digit routines that split those bytes into
// cells.
orv::Machine& machine() { return orv::Machine::instance(); }

constexpr uint32_t kSpeedUpper = 0x25E3AC98, kSpeedLower = 0x25E3AD18;
// The rows lie 0x80 bytes apart, which is 64 two-byte cells; the upper and lower rows of the tall
// digits use the same step.
constexpr uint32_t kSecondsTens[3] = {0x25E3A128, 0x25E3A1A8, 0x25E3A228};
constexpr uint32_t kSecondsGlyphs = 0x21C2, kLastSecondsGlyphs = 0x223A;
constexpr uint32_t kLastSeconds = 5;
constexpr uint32_t kWarningStep = 29;  // the step within the second that sounds the warning
constexpr uint32_t kWarningSound = 19;
constexpr uint16_t kWindowShown = 136;
constexpr uint32_t kRedrawLapRows = 0x06011D4C;
constexpr uint32_t kSplitRows = 0x25E3A4A0, kSplitSign = 0x25E3A4A2, kSplitSignLower = 0x25E3A522;
constexpr uint32_t kLastShownTime = 0x95998;  // 9'59"98
constexpr uint32_t kClampedSplit = 0x95999;   // a split clamped at its limit
constexpr uint32_t kRecordCountdown = 0x060AA303;
constexpr uint32_t kBestLapCells = 0x25E3A2C2, kRaceTimeCells = 0x25E3A442, kCourseRecordCells = 0x25E3A5C2;
constexpr uint32_t kRecordClassLabel = 0x060118FC, kRecordClassCells = 0x25E2C984;
constexpr uint8_t kCarFinished = 8;
constexpr uint8_t kRecordShown = 10, kRecordAway = 8;
constexpr uint32_t kPlaceGraphics = 0x002987DC;  // the source of each place's graphic
constexpr uint32_t kPlaceGraphicBase = 0x00100062;
constexpr uint32_t kLabelCourse = 3;  // the championship's fourth course shows a label at the top
constexpr uint32_t kLabelCells = 0x25E3A104, kLabelFirstCell = 0x333C, kLabelWidth = 11;

constexpr uint32_t kSplitRowPairs = 0x00298560;  // two longs a split point: upper and lower row
constexpr uint32_t kHudModes = 0x06012408;       // u16 per game mode
constexpr uint32_t kTwoPlayerSpeedUpper = 0x25E3A598, kTwoPlayerSpeedLower = 0x25E3A618;
constexpr uint32_t kCoursePlaceCells = 0x06012A78;  // u32 per course: where its place graphic goes
constexpr uint8_t kTableDone = 255;                 // the result table's row counter once complete
constexpr uint32_t kResultRowsShort = 0x00298714, kResultRowsLong = 0x0029872C;  // row pairs
constexpr uint16_t kCourseRecordStep = 680;
constexpr uint16_t kEnableResults = 16, kEnablePlace = 17, kEnableFinished = 21;
constexpr uint32_t kStripCourse = 2;  // the third course: its window depends on the car leading
constexpr uint16_t kWindowLit = 130;

// The table holds jump offsets, not small indexes, so callers switch on values such as 14 or 106.
// An offset without a case is reported by adding it to the address the offsets count from.
uint32_t hud_mode_entry() {
  orv::Machine& m = machine();
  return uint16_t(m.read16(kHudModes + uint16_t(m.read16(kGameMode))));
}
// A car state of 2 selects the replay form of the HUD; this is a separate field from the race
// state tested by finished.
bool replaying(uint32_t car) { return int16_t(machine().read16(car + CarRecord::kState)) == 2; }
// Race states from 8 up count as finished, so a car out of time has to be told apart later, as
// step 28 of f_06012d18 does.
bool finished(uint32_t car) { return machine().read8(car + CarRecord::kRaceState) > 7; }

void gear_and_speed(uint32_t car) {
  f_06011ef8(car);
  f_06012084(car);
}

// The replay HUD: the window by lap, then the end-of-race sequence once finished, else the gear,
// the place (one-player kind) and the speed.
void replay_hud(uint32_t car, bool with_place) {
  // The window step runs before the finished test, so it also runs during the end-of-race
  // sequence.
  f_06013a84(car);
  if (finished(car)) {
    call_guest(0x06014138);
    return;
  }
  f_06011ef8(car);
  if (with_place) f_06011f2c(car);
  f_06012084(car);
}

void set_position(uint32_t position) { machine().write32(FinishScript::kPosition, position); }
// The position is a byte offset into a script of 16-bit steps, so one step on is 2 bytes.
void next_step() { set_position(machine().read32(FinishScript::kPosition) + 2); }
// The timer one lower: true when it reached 0.
bool count_down() {
  // The lowered value is stored before the test, so a timer of 90 gives true on the 90th call. A
  // timer already at 0 wraps to 0xFFFFFFFF and gives false.
  const uint32_t left = machine().read32(FinishScript::kTimer) - 1;
  machine().write32(FinishScript::kTimer, left);
  return left == 0;
}

// The first step of a finish: pausing ends, the driver's template 16, the script's next position
// and timer, the result screen (a finished race scrolls NBG0 and sounds 36) and its CD track.
void start_finish(uint32_t position, uint32_t timer, bool finished_race, uint16_t enable, uint32_t track) {
  orv::Machine& m = machine();
  // Pausing is taken away first, so that the race's pause permission does not last into the result
  // screens.
  m.write8(kSceneFlags, uint8_t(m.read8(kSceneFlags) & ~kScenePauseAllowed));
  f_06016f10(16);
  if (finished_race) {
    m.write16(kNbg0ScrollX, 1024);
    m.write8(kStreamRequest, kFinishSound);
  }
  // This replaces the position the script was read from, so the next call of f_06012d18 continues
  // at the new step.
  set_position(position);
  m.write32(FinishScript::kTimer, timer);
  set_display_enable(enable);
  call_guest(0x0600F756, track, 0);
  f_06016fa4(192);
}

// A result table's step: at the end of its timer the next step, NBG0 scrolled and a new timer.
void result_rows_wait(bool engines_idle) {
  // The callers draw a row before they come here, so the table fills one row a call while the
  // timer runs, and the finished table stays up for what is left of it.
  if (!count_down()) return;
  next_step();
  machine().write16(kNbg0ScrollY, 256);
  machine().write32(FinishScript::kTimer, 120);
  if (engines_idle) f_06017548();
}

void close_finish(uint32_t position) {
  set_position(position);
  f_0600585c(2);
}

// One tall digit: its upper and lower cells.
void tall_digit(uint32_t digit, uint32_t upper, uint32_t lower) {
  // Each digit owns four consecutive numbers, of which the upper cell takes +0 and the lower +2.
  // Digit 7 therefore uses kTallDigits + 28 and + 30.
  machine().write16(upper, uint16_t(kTallDigits + 4 * digit));
  machine().write16(lower, uint16_t(kTallDigits + 4 * digit + 2));
}

void blank_cell(uint32_t upper, uint32_t lower) {
  machine().write16(upper, 0);
  machine().write16(lower, 0);
}

uint32_t race_time(uint32_t car) { return machine().read32(car + CarRecord::kRaceTimes + RaceTimes::kRaceTime); }
// Laps count from 0, one long each.
uint32_t lap_time(uint32_t car, uint32_t lap) {
  return machine().read32(car + CarRecord::kRaceTimes + RaceTimes::kLapTimes + 4 * lap);
}
uint32_t current_lap(uint32_t car) { return uint16_t(machine().read16(car + CarRecord::kLapIndex)); }
// While this flag is 1 the running clocks are not redrawn, so the time last drawn stays readable;
// message_line_step clears it.
bool lap_clock_held(uint32_t car) { return machine().read8(car + CarRecord::kRaceTimes + RaceTimes::kLapRestarted) == 1; }

// A time in tall digits at the lap table's row pair of a lap.
void draw_lap_row(uint32_t time, uint32_t lap) {
  orv::Machine& m = machine();
  // Each lap has 8 bytes in the table: the address of its upper row, then that of its lower row.
  // Only the ones digit of the minutes is drawn here, because f_0601220a leaves the tens cell
  // alone.
  const uint32_t rows = kLapRows + 8 * lap;
  f_0601220a((time >> 16) & 0xFF, time, kTallDigits, kTallTensMask, m.read32(rows), m.read32(rows + 4));
}

// The race time at the top; in the championship on the fourth course a blinking label instead.
void draw_top_time(uint32_t car) {
  orv::Machine& m = machine();
  // Mode 0 with course number 3 is the one case without a time. Bit 4 of the frame counter then
  // swaps the label and blank cells every 16 counts: blank for 0 to 15, label for 16 to 31.
  if (m.read16(kGameMode) != 0 || m.read16(kCourseNumber) != kLabelCourse) {
    draw_big_time(race_time(car), kTopUpper, kTopLower);
  } else if (m.read32(kRaceFrameCounter) & 0x10) {
    f_0600571c(kLabelFirstCell, kLabelCells, kLabelWidth, 2, 0);
  } else {
    f_06005840(0, kLabelCells, kLabelWidth, 2, kHudRow);
  }
}

// The message block's bytes (RaceTimes +0 to +3) and the fields of the split display.
uint8_t message_byte(uint32_t block, uint32_t field) { return machine().read8(block + field); }
// A countdown of 1 makes the next f_060127dc act at once; a larger one makes it wait first.
void set_message(uint32_t block, uint8_t state, uint8_t countdown) {
  machine().write8(block + RaceTimes::kMessageState, state);
  machine().write8(block + RaceTimes::kMessageCountdown, countdown);
}
// The state doubles as a byte offset into tables of 16-bit entries, so it moves in steps of 2 and
// must stay even.
void advance_message(uint32_t block) {
  machine().write8(block + RaceTimes::kMessageState, uint8_t(message_byte(block, RaceTimes::kMessageState) + 2));
}

// The 16-bit entry of a lap-message table for the block's state.
uint32_t message_entry(uint32_t table, uint32_t block) {
  return uint16_t(machine().read16(table + message_byte(block, RaceTimes::kMessageState)));
}

// The end step: the window set at once, the message over.
void end_message(uint32_t block) {
  // The countdown is forced to 1 so that f_060127dc writes the window now instead of counting.
  // That call also moves the state on by 2, so the state has to be cleared after it, not before.
  machine().write8(block + RaceTimes::kMessageCountdown, 1);
  f_060127dc(block, kWindowShown, 1);
  machine().write8(block + RaceTimes::kMessageState, 0);
}

// The line step: a held second line is let go and the lap rows redrawn, else the end step.
void message_line_step(uint32_t block) {
  orv::Machine& m = machine();
  // With no line held there is nothing to let go, so the message ends here. Otherwise clearing the
  // flag lets f_06012278 draw the running times again, and the lap rows are redrawn.
  if (m.read8(block + RaceTimes::kLapRestarted) == 0) return end_message(block);
  m.write8(block + RaceTimes::kLapRestarted, 0);
  advance_message(block);
  call_guest(kRedrawLapRows);
}

// The separators and the seconds and hundredths of a time from the cell at +4.
void time_after_minutes(uint32_t time, uint32_t base, uint32_t mask, uint32_t upper, uint32_t lower) {
  orv::Machine& m = machine();
  // The separators continue the digit glyphs: base + 44 is glyph 11, after the minutes, and base +
  // 40 is glyph 10, after the seconds. The cells run +4 mark, +6 and +8 seconds, +10 mark, +12 and
  // +14 hundredths.
  m.write16(upper + 4, uint16_t(base + 44));
  m.write16(lower + 4, uint16_t(base + 46));
  f_0601223c((time >> 8) & 0xFF, base, mask, upper + 6, lower + 6);
  m.write16(upper + 10, uint16_t(base + 40));
  m.write16(lower + 10, uint16_t(base + 42));
  f_0601223c(time & 0xFF, base, mask, upper + 12, lower + 12);
}

}  // namespace

void f_06012084(uint32_t car) { f_06012088(car, kSpeedUpper, kSpeedLower); }

// The factor is a fraction of 2^32, so the high half of the signed 64-bit product is the speed in
// the chosen unit. A factor of 0x40000000, for example, would give a quarter of the raw speed. The
// product needs 64 bits, as 32 would lose the part that is kept.
void f_06012088(uint32_t car, uint32_t upper, uint32_t lower) {
  orv::Machine& m = machine();
  const int64_t factor = (m.read8(kSpeedUnit) & 1) ? kSpeedFactorSet : kSpeedFactorClear;
  const int64_t speed = int32_t(m.read32(car + CarRecord::kSpeed));
  f_06012098(int32_t((speed * factor) >> 32), upper, lower);
}

// Leading zeros become blank cells, which also wipes digits left from a higher speed. 87 is 0x087
// and shows blank, 8, 7; 5 shows two blanks and 5; 105 keeps its inner 0. Anything above the
// hundreds digit is dropped.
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

// The countdown holds whole seconds above its low byte and the step within the second in it.
// 0x051D is 5 seconds at step 29: it takes the last-seconds glyphs and sounds the warning. Seconds
// above 99 show as 99, since there are two digits.
void f_060120f0(uint32_t car) {
  orv::Machine& m = machine();
  const uint32_t remaining = m.read32(car + CarRecord::kRaceTimes + RaceTimes::kCountdown);
  const uint32_t c = bcd_of(std::min(int32_t(remaining) >> 8, 99));
  const auto [r1, r2, r3] = kSecondsTens;
  uint32_t base = kSecondsGlyphs;
  if (c < 16) {
    // A big digit is two cells wide and three high. Going from 10 to 9 has to clear all six cells,
    // or the old tens digit would stay beside the ones.
    for (uint32_t row : kSecondsTens) blank_cell(row, row + 2);
    if (c <= kLastSeconds) {
      base = kLastSecondsGlyphs;
      if ((remaining & 0xFF) == kWarningStep) f_06016fbc(kWarningSound);
    }
  } else {
    f_06011f76(m.read8(kBigDigitGlyphs + (c >> 4)), r1, base, r2, r3);
  }
  // The ones go two cells right of the tens and use the base chosen above, so the change of glyphs
  // in the last seconds reaches this digit.
  f_06011f76(m.read8(kBigDigitGlyphs + (c & 15)), r1 + 4, base, r2 + 4, r3 + 4);
}

// Draws the minutes' ones digit, the seconds and the hundredths. The tens of minutes at +0 and the
// separator cells at +4 and +10 are not written, so whatever stands there stays.
void f_0601220a(uint32_t minutes, uint32_t time, uint32_t base, uint32_t mask, uint32_t upper, uint32_t lower) {
  f_0601224a(minutes, base, upper, lower);
  f_0601223c((time >> 8) & 0xFF, base, mask, upper + 6, lower + 6);
  f_0601223c(time & 0xFF, base, mask, upper + 12, lower + 12);
}

// The tens digit sits in the high nibble, so shifting right by 2 gives four times the digit, the
// distance between tall glyphs. With a mask of 0xF0, 0x59 gives 0x50 >> 2 = 20, which is 4 x 5.
void f_0601223c(uint32_t bcd, uint32_t base, uint32_t mask, uint32_t upper, uint32_t lower) {
  orv::Machine& m = machine();
  const uint16_t tens = uint16_t(base + ((bcd & mask) >> 2));
  m.write16(upper, tens);
  m.write16(lower, uint16_t(tens + 2));
  f_0601224a(bcd, base, upper, lower);
}

// Writes the ones digit at +2 only; +0 belongs to the tens digit, which the caller draws, blanks
// or leaves.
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
  // Held clocks skip the top time as well as the lap row.
  if (lap_clock_held(car)) return;
  const uint32_t row = machine().read8(car + CarRecord::kRaceTimes + RaceTimes::kLapRow);
  // A row one past the lap count has no lap to show: with 3 laps, row 4 is skipped and only the
  // top time is drawn.
  if (row != uint32_t(int16_t(machine().read16(kLapCount)) + 1)) draw_lap_row(lap_time(car, row), row);
  draw_top_time(car);
}

void f_060122b8(uint32_t car) { f_060122bc(car, kTopUpper, kTopLower); }

// Draws the current lap's time, or leaves the last drawn one standing while the clock is held.
void f_060122bc(uint32_t car, uint32_t upper, uint32_t lower) {
  if (!lap_clock_held(car)) draw_big_time(lap_time(car, current_lap(car)), upper, lower);
}

void f_060122dc() {
  // Packed BCD with minutes above seconds above hundredths sorts in time order, so a plain minimum
  // gives the shorter race time; both halves of the screen show it.
  const uint32_t shown = std::min(race_time(kPlayerCar1), race_time(kSecondCar));
  draw_big_time(shown, kTopUpper, kTopLower);
  draw_big_time(shown, kTopUpper2, kTopLower2);
}

void f_06012304(uint32_t time) { draw_big_time(time, kTopUpper, kTopLower); }

// Any car other than player 1's is drawn in the second player's place.
void f_06012318(uint32_t car, uint32_t time) {
  if (car == kPlayerCar1) draw_big_time(time, kTopUpper, kTopLower);
  else draw_big_time(time, kTopUpper2, kTopLower2);
}

void f_06012334(uint32_t car) {
  orv::Machine& m = machine();
  const uint32_t times = car + CarRecord::kRaceTimes;
  // The pointer names the slot for the next split, so the split last stored is 4 bytes before it.
  // At least one split must have been stored before this is called.
  const uint32_t time = m.read32(m.read32(times + RaceTimes::kLapSplitNext) - 4);
  const uint32_t rows = kSplitRowPairs + 8 * m.read8(times + RaceTimes::kLapRow);
  f_0601220a((time >> 16) & 0xFF, time, kTallDigits, kTallTensMask, m.read32(rows), m.read32(rows + 4));
}

// Takes the address of a time, not its value, and reads it byte by byte. Byte 0 is skipped, which
// matters for a course record, whose top bits hold its class. Eight cells are covered, but the
// tens of minutes are written only from ten minutes up. Returns the address after the time.
uint32_t f_06012354(uint32_t time, uint32_t destination) {
  orv::Machine& m = machine();
  const uint32_t minutes = m.read8(time + 1);
  if (minutes > 15) m.write16(destination, uint16_t(kSmallDigits + 2 * (minutes >> 4)));
  m.write16(destination + 2, uint16_t(kSmallDigits + 2 * (minutes & 15)));
  const uint32_t hundredths = f_06012384(kSmallMinuteMark, time + 2, destination + 4, kSmallDigits);
  f_06012384(kSmallSecondMark, hundredths, destination + 10, kSmallDigits);
  return time + 4;
}

// Writes a separator and two digits over three cells. Small glyphs are one cell each and 2 numbers
// apart. The returned address is the next BCD byte, which lets f_06012354 chain the seconds into
// the hundredths.
uint32_t f_06012384(uint32_t separator, uint32_t bcd_address, uint32_t destination, uint32_t base) {
  orv::Machine& m = machine();
  const uint32_t bcd = m.read8(bcd_address);
  m.write16(destination, uint16_t(base + separator));
  m.write16(destination + 2, uint16_t(base + 2 * (bcd >> 4)));
  m.write16(destination + 4, uint16_t(base + 2 * (bcd & 15)));
  return bcd_address + 1;
}

void f_060123f8() {
  orv::Machine& m = machine();
  const uint32_t car = kPlayerCar1;
  const uint32_t entry = hud_mode_entry();
  switch (entry) {
    case 14:
      if (replaying(car)) return replay_hud(car, true);
      if (finished(car)) return f_06012d18(FinishScript::kOnePlayer, car);
      f_06011ecc(car);
      f_06011ef8(car);
      f_06011f2c(car);
      f_06012084(car);
      f_060120f0(car);
      f_060121bc(car);
      f_0601308c(car);
      return f_06012664(car);
    case 106: {
      if (replaying(car)) return replay_hud(car, false);
      if (!finished(car)) {
        f_06011ecc(car);
        gear_and_speed(car);
        f_060121bc(car);
        f_0601308c(car);
        f_06012664(car);
        return blink_new_records(car);
      }
      gear_and_speed(car);
      // The step is read before f_06012d18 runs, because that call moves the position. If it was
      // the course record check, the blink gets a second call: the first takes a fresh blink from
      // state 2 to 4, the second starts its first timed showing in the same frame.
      const uint16_t noted = uint16_t(m.read16(FinishScript::kRecords + m.read32(FinishScript::kPosition)));
      f_06012d18(FinishScript::kRecords, car);
      blink_new_records(car);
      if (noted == kCourseRecordStep) blink_new_records(car);
      return;
    }
    // This kind has no replay or finish branch, so the live pieces are drawn in every car state.
    case 202:
      f_06011ecc(car);
      gear_and_speed(car);
      f_06012278(car);
      f_0601308c(car);
      f_0601269c(car);
      return blink_new_records(car);
    case 234: return update_two_player_hud();
    default: raise_unported(0x06012406 + uint32_t(int16_t(entry)));
  }
}

// Draws the speed alone, following the conditions f_060123f8 applies to it for the one-player
// kinds. An unknown kind is ignored here instead of being reported.
void draw_speed_by_mode() {
  const uint32_t car = kPlayerCar1;
  switch (hud_mode_entry()) {
    case 14:
      if (!finished(car)) f_06012084(car);
      return;
    case 106:
      if (!(replaying(car) && finished(car))) f_06012084(car);
      return;
    case 202: return f_06012084(car);
    case 234:
      if (finished(car) || finished(kSecondCar)) return;
      f_06012088(car, kTwoPlayerSpeedUpper, kTwoPlayerSpeedLower);
      return f_06012084(kSecondCar);
    default: return;
  }
}

// Runs one state of the split message, and does nothing while the compare mode is 0. The states
// come from a table of jump offsets: one draws the split, two wait and then set or clear the
// window, and one returns the state to 0.
void f_06012664(uint32_t car) {
  const uint32_t block = car + CarRecord::kRaceTimes;
  if (message_byte(block, RaceTimes::kCompareMode) == 0) return;
  const uint32_t entry = message_entry(0x06012680, block);
  switch (entry) {
    case 126: return;
    case 158: return f_06012718(block);
    case 350: return f_060127dc(block, kWindowShown, 8);
    case 382: return f_060127dc(block, 0, 10);
    case 390: machine().write8(block + RaceTimes::kMessageState, 0); return;
    default: raise_unported(0x0601267A + uint32_t(int16_t(entry)));
  }
}

// A nonzero compare mode selects the split message and its table; mode 0 selects a second table
// for the held lap message. Both share the block's state and countdown, so the state must fit the
// table in use.
void f_0601269c(uint32_t car) {
  orv::Machine& m = machine();
  const uint32_t block = car + CarRecord::kRaceTimes;
  if (message_byte(block, RaceTimes::kCompareMode) != 0) {
    const uint32_t entry = message_entry(0x060126C0, block);
    switch (entry) {
      case 70: return;
      case 102: return f_06012718(block);
      // The window value depends on whether a line is held: 10 while the flag is set, otherwise
      // the usual 136.
      case 342: return f_060127dc(block, m.read8(block + RaceTimes::kLapRestarted) ? 10 : kWindowShown, 8);
      case 362: return f_060127dc(block, 0, 10);
      case 378: return message_line_step(block);
      case 398: return end_message(block);
      default: raise_unported(0x060126B2 + uint32_t(int16_t(entry)));
    }
  }
  const uint32_t entry = message_entry(0x060126DC, block);
  switch (entry) {
    case 62:
      // While idle in two-player mode 2, a nonzero split behind the compare pointer switches the
      // compare mode to 2, so the next call uses the first table.
      if (m.read8(kTwoPlayerMode) == 2 && m.read32(m.read32(block + RaceTimes::kCompareLapSplitNext)) != 0) m.write8(block + RaceTimes::kCompareMode, 2);
      return;
    case 366: return message_line_step(block);
    case 386: return end_message(block);
    case 402: return set_message(block, 4, 1);
    case 414: return f_060127dc(block, 2, 8);
    case 426: return f_060127dc(block, kWindowShown, 10);
    default: raise_unported(0x060126BE + uint32_t(int16_t(entry)));
  }
}

void f_06012718(uint32_t block) {
  orv::Machine& m = machine();
  // State 4 with a countdown of 1 is set whatever the state was, so a new split restarts the
  // message and its next timed step acts without a wait.
  set_message(block, 4, 1);
  const uint32_t split = m.read32(block + (message_byte(block, RaceTimes::kCompareMode) == 1 ? RaceTimes::kSplitDifference
                                                                                         : RaceTimes::kLapSplitDifference));
  // Bit 31 is the sign and the rest the size. 0x80000123 takes base 0x0090 and sign 12, so its
  // sign cells are 0x00C0 and 0x00C2, followed by 0'01"23. A zero split keeps the third base and
  // sign 14.
  uint32_t base = 0x2090, sign = 14;
  if (split & 0x80000000) base = 0x0090, sign = 12;
  else if (split != 0) base = 0x1090, sign = 13;
  const bool hidden = m.read32(block + RaceTimes::kRaceTime) > kLastShownTime ||
                      m.read8(block + RaceTimes::kOverLimit) != 0 || (split & 0x7FFFFFFF) == kClampedSplit;
  // In mode 0 the split is drawn even at its limit. In other modes the ten cells from kSplitRows
  // are cleared, enough to cover the sign and every digit of an earlier split.
  if (m.read16(kGameMode) != 0 && hidden) f_06005840(0, kSplitRows, 10, 2, kHudRow);
  else f_06012780(split, sign, base, kTallTensMask, kSplitSign, kSplitSignLower);
}

// The sign takes the cell where other times have the tens of minutes, so a difference shows one
// minutes digit. The sign bit cannot disturb the digits, because the minutes are masked to 8 bits.
void f_06012780(uint32_t time, uint32_t sign, uint32_t base, uint32_t mask, uint32_t upper, uint32_t lower) {
  machine().write16(upper, uint16_t(base + 4 * sign));
  machine().write16(lower, uint16_t(base + 4 * sign + 2));
  f_0601224a((time >> 16) & 0xFF, base, upper, lower);
  time_after_minutes(time, base, mask, upper, lower);
}

// Draws a complete time with its separators. Below ten minutes the tens cell is blanked, so no
// digit from an earlier, longer time is left there.
void f_060127bc(uint32_t time, uint32_t base, uint32_t mask, uint32_t upper, uint32_t lower) {
  const uint32_t minutes = (time >> 16) & 0xFF;
  if (minutes < 0x10) {
    blank_cell(upper, lower);
    f_0601224a(minutes, base, upper, lower);
  } else {
    f_0601223c(minutes, base, mask, upper, lower);
  }
  time_after_minutes(time, base, mask, upper, lower);
}

void f_060127dc(uint32_t block, uint32_t window, uint32_t countdown) {
  orv::Machine& m = machine();
  // A countdown of n acts on the nth call: 8 counts down for seven calls, and the eighth sets the
  // window, moves the state on and loads the next countdown. A stored 0 would wrap to 255 and wait
  // 256 calls.
  const uint8_t left = message_byte(block, RaceTimes::kMessageCountdown);
  if (left != 1) {
    m.write8(block + RaceTimes::kMessageCountdown, uint8_t(left - 1));
    return;
  }
  m.write16(kWindowControl, uint16_t(window));
  advance_message(block);
  m.write8(block + RaceTimes::kMessageCountdown, uint8_t(countdown));
}

void f_060127f8(uint32_t block) { f_060127dc(block, 0, 10); }

void f_0601295c(uint32_t times) {
  // The bits say which times are new records: 1 the best lap, 2 the race time, 4 the course
  // record. A clear bit leaves its cells untouched.
  const uint8_t bits = machine().read8(kRecordBits);
  if (bits & 1) f_06012354(times + RaceTimes::kBestLap, kBestLapCells);
  if (bits & 2) f_06012354(times + RaceTimes::kRaceTime, kRaceTimeCells);
  if (bits & 4) {
    call_guest(kRecordClassLabel, kRecordClassCells);
    f_06012354(times + RaceTimes::kCourseBest, kCourseRecordCells);
  }
}

void f_0601298c() {
  // Only the times are cleared. The class label drawn with the course record lies elsewhere and
  // stays lit through the blink.
  const uint8_t bits = machine().read8(kRecordBits);
  if (bits & 1) f_060129b8(kBestLapCells);
  if (bits & 2) f_060129b8(kRaceTimeCells);
  if (bits & 4) f_060129b8(kCourseRecordCells);
}

// Eight cells is the full width f_06012354 can write, including the tens of minutes.
void f_060129b8(uint32_t address) { f_06005840(0, address, 8, 1, kHudRow); }

// Blinks one car's best lap from three bytes: the state, the record bits and the countdown. The
// state is a byte offset into a table of signed jump offsets, so it moves by 2, and -270 is the
// entry that does nothing.
void f_060129c4(uint32_t car, uint32_t blink_state, uint32_t destination) {
  orv::Machine& m = machine();
  const uint32_t best_lap = car + CarRecord::kRaceTimes + RaceTimes::kBestLap;
  const uint32_t countdown = blink_state + 2;
  const int16_t entry = int16_t(m.read16(0x060129D4 + m.read8(blink_state)));
  auto step = [&](uint8_t next_countdown, bool show) {
    // Until the countdown reaches 1 a call only lowers it; the cells change just once per state.
    if (m.read8(countdown) != 1) return m.write8(countdown, uint8_t(m.read8(countdown) - 1));
    m.write8(blink_state, uint8_t(m.read8(blink_state) + 2));
    if (show) f_06012354(best_lap, destination);
    else f_060129b8(destination);
    m.write8(countdown, next_countdown);
  };
  switch (entry) {
    case 26:
      m.write8(blink_state, uint8_t(m.read8(blink_state) + 2));
      m.write8(countdown, 1);
      f_06012354(best_lap, destination);
      return;
    case 70: return step(kRecordAway, false);
    case 94:
      // At the end of the sequence a car still racing stops blinking with the time left showing. A
      // finished car goes back to state 4 and shows again at once, so its blink repeats.
      if (m.read8(car + CarRecord::kRaceState) != kCarFinished) {
        m.write8(blink_state, 0);
        m.write8(blink_state + 1, 0);
        f_06012354(best_lap, destination);
        return;
      }
      m.write8(blink_state, 4);
      m.write8(countdown, 1);
      return step(kRecordShown, true);
    case 42: return step(kRecordShown, true);
    case -270: return;
    default: raise_unported(0x060129D2 + uint32_t(int32_t(entry)));
  }
}

// Blinks the times marked in kRecordBits. State 0 is off and 2 draws them first; 4 to 20 alternate
// between shown for 10 calls and cleared for 8; 22 ends the run or starts it over.
void blink_new_records(uint32_t car) {
  orv::Machine& m = machine();
  const uint32_t times = car + CarRecord::kRaceTimes;
  uint8_t state = m.read8(kRecordBlink);
  if (state == 0) return;
  if (state == 2) {
    m.write8(kRecordBlink, 4);
    m.write8(kRecordCountdown, 1);
    return f_0601295c(times);
  }
  // This state is handled before the countdown is looked at, so it acts on the call right after
  // the last showing. A car still racing gets its times redrawn and the bits cleared, so they do
  // not carry into the next record.
  if (state == 22) {
    if (m.read8(car + CarRecord::kRaceState) != kCarFinished) {
      m.write8(kRecordBlink, 0);
      f_0601295c(times);
      m.write8(kRecordBits, 0);
      return;
    }
    // The countdown of 1 makes the code below pass its wait and show the times in this same call.
    state = 4;
    m.write8(kRecordCountdown, 1);
  }
  const uint8_t countdown = m.read8(kRecordCountdown);
  if (countdown != 1) {
    m.write8(kRecordBlink, state);
    m.write8(kRecordCountdown, uint8_t(countdown - 1));
    return;
  }
  m.write8(kRecordBlink, uint8_t(state + 2));
  // States 4, 8, 12, 16 and 20 have bit 1 clear and show the times; 6, 10, 14 and 18 clear them.
  // The run therefore ends on a showing.
  if ((state & 2) == 0) {
    f_0601295c(times);
    m.write8(kRecordCountdown, kRecordShown);
  } else {
    f_0601298c();
    m.write8(kRecordCountdown, kRecordAway);
  }
}

void f_06012a6c(uint32_t car) {
  orv::Machine& m = machine();
  // The course word is added as it stands, so it must already be a byte offset of 4 per course.
  f_06012a96(car, m.read32(kCoursePlaceCells + uint16_t(m.read16(kCourseOffset4))));
}

void f_06012a88(uint32_t car) { f_06012a96(car, 0x25E2A550); }

void f_06012a8e(uint32_t car) { f_06012a96(car, 0x25E2E550); }

void f_06012a96(uint32_t car, uint32_t destination) {
  orv::Machine& m = machine();
  // Places count from 1, so first place reads the long at 0x002987E0, one entry past the start of
  // the table.
  const uint32_t source = m.read32(kPlaceGraphics + 4 * m.read8(car + CarRecord::kPlace));
  f_060056b4(source, destination, 10, 5, kPlaceGraphicBase);
}

// Draws one earlier course's total a call, with the row counter kept in the times block. For
// course 2 the first two calls draw rows 0 and 1 and the third only marks the table done; for
// course 0 the first call does that.
void f_06012aa8(uint32_t car) {
  orv::Machine& m = machine();
  const uint32_t times = car + CarRecord::kRaceTimes;
  const uint32_t row = m.read8(times + RaceTimes::kResultRow);
  const uint32_t course = uint16_t(m.read16(kCourseNumber));
  if (row == kTableDone) return;
  if (row == course) return m.write8(times + RaceTimes::kResultRow, kTableDone);
  m.write8(times + RaceTimes::kResultRow, uint8_t(row + 1));
  f_06012c44(m.read32(times + RaceTimes::kCourseTotals + 4 * row), m.read32(0x002986D4 + 4 * course) + 8 * row, 0);
}

void f_06012ae4(uint32_t car) {
  orv::Machine& m = machine();
  const uint32_t times = car + CarRecord::kRaceTimes;
  const uint32_t row = m.read8(times + RaceTimes::kResultRow);
  const uint32_t course = uint16_t(m.read16(kCourseNumber));
  if (row == kTableDone) return;
  // The race time comes one call after the last total, in a place of its own for each course.
  if (row == course + 1) {
    m.write8(times + RaceTimes::kResultRow, kTableDone);
    return f_06012c44(m.read32(times + RaceTimes::kRaceTime), 0x002986BC + 8 * course, 0);
  }
  // The course picks how the totals are shown: one row a call, or a single total from a fixed
  // slot.
  const uint32_t kind = uint16_t(m.read16(0x06012B24 + 2 * course));
  switch (kind) {
    case 38:
      m.write8(times + RaceTimes::kResultRow, uint8_t(row + 1));
      return f_06012c44(m.read32(times + RaceTimes::kCourseTotals + 4 * row), m.read32(0x00298684 + 4 * course) + 8 * row, 0);
    case 66:
      // The list address used here is course 1's entry, and row 2 is course 1's course + 1, so the
      // next call draws the race time and ends the table.
      m.write8(times + RaceTimes::kResultRow, 2);
      return f_06012c44(m.read32(times + 0x3C), m.read32(0x00298688), 0);
    case 82:
      // The table is done at once, so in this case the race time is not added.
      m.write8(times + RaceTimes::kResultRow, kTableDone);
      return f_06012c44(m.read32(times + 0x44), m.read32(0x00298690), 0);
    default: raise_unported(0x06012B06 + uint32_t(int16_t(kind)));
  }
}

void f_06012b68(uint32_t car) {
  orv::Machine& m = machine();
  constexpr uint32_t kRaised = 0x4000;  // these rows sit a 16 KB table lower
  const uint32_t times = car + CarRecord::kRaceTimes;
  const uint32_t row = m.read8(times + RaceTimes::kResultRow);
  const uint32_t lap = current_lap(car);
  const uint32_t rows = lap < 3 ? kResultRowsShort : kResultRowsLong;
  if (row == kTableDone) return;
  // The rows before the current lap show lap times; the current lap's own row gets a fixed 14 x 2
  // block instead and ends the table.
  if (row == lap) {
    m.write8(times + RaceTimes::kResultRow, kTableDone);
    f_06005704(0x00100386, m.read32(rows + 8 * lap) - kRaised, 14, 2, 0);
  } else {
    m.write8(times + RaceTimes::kResultRow, uint8_t(row + 1));
    // The offset is unsigned, so adding 0 - 0x4000 wraps around and subtracts 0x4000 from both row
    // addresses.
    f_06012c44(lap_time(car, row), rows + 8 * row, 0u - kRaised);
  }
  // row still holds the value from before the counter moved, so the label belongs to the line just
  // drawn, the last one included. Each entry is a source and a destination.
  const uint32_t label = m.read32(0x00298598 + 4 * lap) + 8 * row;
  f_060056bc(m.read32(label), m.read32(label + 4) - kRaised, 15, 2, 0x001003BE);
}

// Draws one lap time a call, then the race time on the call after the last lap. With 3 laps, calls
// 1 to 3 draw rows 0 to 2 and the fourth draws the total.
void f_06012bf4(uint32_t car) {
  orv::Machine& m = machine();
  const uint32_t times = car + CarRecord::kRaceTimes;
  const uint32_t row = m.read8(times + RaceTimes::kResultRow);
  const uint32_t laps = uint16_t(m.read16(kLapCount));
  if (row == kTableDone) return;
  if (row == laps) {
    m.write8(times + RaceTimes::kResultRow, kTableDone);
    return f_06012c44(race_time(car), 0x0029874C + 8 * laps, 0);
  }
  m.write8(times + RaceTimes::kResultRow, uint8_t(row + 1));
  f_06012c44(lap_time(car, row), (laps < 4 ? kResultRowsShort : kResultRowsLong) + 8 * row, 0);
}

// Draws a time in glyphs of 2 x 2 cells, each cell a long. A digit owns 8 numbers: 3 uses 0x10001A
// and 0x10001C above 0x10001E and 0x100020. The two marks follow on as glyphs 10 and 11.
void f_06012c44(uint32_t time, uint32_t pair, uint32_t offset) {
  orv::Machine& m = machine();
  const uint32_t upper = m.read32(pair) + offset, lower = m.read32(pair + 4) + offset;
  auto digit = [&](uint32_t d, uint32_t at) {
    m.write32(upper + at, 0x100002 + 8 * d);
    m.write32(upper + at + 4, 0x100004 + 8 * d);
    m.write32(lower + at, 0x100006 + 8 * d);
    m.write32(lower + at + 4, 0x100008 + 8 * d);
  };
  auto mark = [&](uint32_t first, uint32_t at) {
    m.write32(upper + at, first);
    m.write32(upper + at + 4, first + 2);
    m.write32(lower + at, first + 4);
    m.write32(lower + at + 4, first + 6);
  };
  const uint32_t minutes = (time >> 16) & 0xFF, seconds = (time >> 8) & 0xFF, hundredths = time & 0xFF;
  // The tens of minutes go one glyph left of the row's address and only from ten minutes up;
  // nothing is cleared there otherwise.
  if (minutes > 15) digit(minutes >> 4, 0u - 8);
  digit(minutes & 15, 0);
  mark(0x00100052, 8);
  digit(seconds >> 4, 16);
  digit(seconds & 15, 24);
  mark(0x0010005A, 32);
  digit(hundredths >> 4, 40);
  digit(hundredths & 15, 48);
}

// Runs the one step at the script's position. A step stays current until its own code moves the
// position, so timed steps run again on every call. The step values are jump offsets shared by
// both scripts.
void f_06012d18(uint32_t script, uint32_t car) {
  orv::Machine& m = machine();
  const uint32_t position = m.read32(FinishScript::kPosition);
  const uint32_t step = uint16_t(m.read16(script + position));
  const uint32_t course = uint16_t(m.read16(kCourseNumber));
  const bool leading = m.read8(car + CarRecord::kPlace) == 1;
  switch (step) {
    case 28:
      // Running out of time branches to position 2 with track 7, without the scroll and sound;
      // finishing goes to position 16 with track 6.
      if (m.read8(car + CarRecord::kRaceState) == kCarTimeOver) return start_finish(2, 90, false, kEnableResults, 7);
      return start_finish(16, 90, true, kEnableResults, 6);
    case 132:
      set_position(m.read16(kGameMode) != 0 ? 10 : 4);
      f_06012a88(car);
      return set_display_enable(kEnablePlace);
    case 188:
      // The championship continues at position 18 with the place graphic put by course; other
      // modes go to 22 and use a fixed place.
      if (m.read16(kGameMode) == 0) {
        set_position(18);
        f_06012a6c(car);
      } else {
        set_position(22);
        f_06012a8e(car);
      }
      return set_display_enable(kEnablePlace);
    case 244:
      f_06012aa8(car);
      return result_rows_wait(false);
    case 266:
      f_06012b68(car);
      return result_rows_wait(false);
    case 312:
      if (course == kStripCourse && !leading) m.write16(kWindowControl01, kWindowLit);
      f_06012ae4(car);
      return result_rows_wait(true);
    case 354:
      f_06012bf4(car);
      return result_rows_wait(true);
    case 404:
    case 584:
      if (count_down()) close_finish(26);
      return;
    // The position does not move, so the script rests on this step.
    case 504: return;
    case 508: {
      const uint32_t timer = m.read32(FinishScript::kTimer);
      if (course != kLabelCourse) {
        // Bit 4 of the timer blinks the window in runs of 16 calls. On the third course without
        // the lead it is only switched off here, and the fourth course leaves the window alone.
        if (timer & 0x10) m.write16(kWindowControl01, 0);
        else if (course != kStripCourse || leading) m.write16(kWindowControl01, kWindowLit);
      }
      if (count_down()) close_finish(26);
      return;
    }
    case 564:
      // The scene is ended only once the fade flag is clear, so the fade can run out first.
      if (!(m.read8(kSceneFlags) & kSceneFade)) m.write8(kSceneFlags, uint8_t(m.read8(kSceneFlags) | kSceneEnd));
      return;
    case 616: return start_finish(2, 210, true, kEnableFinished, 6);
    case kCourseRecordStep: return check_course_record(car, position);
    case 784:
      if (count_down()) close_finish(position + 2);
      return;
    default: raise_unported(FinishScript::kOnePlayer + uint32_t(int16_t(step)));
  }
}

// Moves the script on before anything can return early. The timer is lowered as well and its
// result ignored, so this step counts as one call of the wait that the first step started.
void check_course_record(uint32_t car, uint32_t position) {
  orv::Machine& m = machine();
  const uint32_t times = car + CarRecord::kRaceTimes;
  set_position(position + 2);
  count_down();
  const int32_t time = int32_t(race_time(car));
  // The time must be strictly lower than the best; an equal one is no record. With the mirror flag
  // set nothing is recorded.
  if (time >= int32_t(m.read32(times + RaceTimes::kBestTimes)) || m.read8(kMirrorFlag) != 0) return;
  m.write8(kRecordBlink, 2);
  m.write8(kRecordBits, uint8_t(m.read8(kRecordBits) | 2));
  uint32_t record_class = 0;
  // From here on only the course's three records matter. A time that beats the best but not the
  // third of them keeps just the race time blinking.
  if (time >= int32_t(m.read32(kRecordLast))) return;
  // The class goes in the top two bits, clear of the digits: 0 for a new first, 0x80000000 for
  // second and 0x40000000 for third. 0x00025010 in second place is stored as 0x80025010.
  if (time >= int32_t(m.read32(kRecordSecond))) record_class = 0x40000000;
  else if (time >= int32_t(m.read32(kRecordFirst))) record_class = 0x80000000;
  m.write32(times + RaceTimes::kCourseBest, uint32_t(time) | record_class);
  m.write8(kRecordBits, uint8_t(m.read8(kRecordBits) | 4));
}

void draw_big_time(uint32_t time, uint32_t upper, uint32_t lower) {
  const uint32_t minutes = (time >> 16) & 0xFF;
  // f_0601220a does not write the tens cell, so it is settled here first: blank below ten minutes,
  // else the digit. No separators are drawn.
  if (minutes < 16) blank_cell(upper, lower);
  else f_0601223c(minutes, kTallDigits, kTallTensMask, upper, lower);
  f_0601220a(minutes, time, kTallDigits, kTallTensMask, upper, lower);
}

}  // namespace kelvarn::game
