// Race times: BCD arithmetic against a model in hundredths, the lap clocks, the reset by game
// mode, the time lists and the lap-time entry.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "car_bench_fixture.h"
#include "game/call_guest.h"
#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/port/page_06014000.h"
#include "game/port_registry.h"
#include "support/car_image.h"

namespace kelvarn::game {
namespace {

using test::CarImage;
using test::GameData;

constexpr uint32_t kCar = kPlayerCar1;
constexpr uint32_t kBlock = kCar + CarRecord::kRaceTimes;
constexpr uint32_t kCell = 0x060D8000;  // a destination word

// Holds for 0 to 99 only: 59 gives 0x59, but 100 would give 0xA0, which is not a digit pair.
constexpr uint32_t bcd2(uint32_t n) { return (n / 10) << 4 | n % 10; }
// Packs flag, minutes, seconds and hundredths into one byte each, from the top down. 7234
// hundredths is 1 minute, 12 seconds and 34, so the word is 0x00011234.
constexpr uint32_t bcd_time(uint32_t hundredths, uint32_t flag = 0) {
  return flag << 24 | bcd2(hundredths / 6000) << 16 | bcd2(hundredths / 100 % 60) << 8 | bcd2(hundredths % 100);
}
// The inverse of bcd_time. It drops the flag byte, so 0x80011234 and 0x00011234 both give 6000 +
// 1200 + 34 = 7234.
constexpr uint32_t to_hundredths(uint32_t t) {
  const auto digits = [](uint32_t b) { return (b >> 4 & 0xF) * 10 + (b & 0xF); };
  return digits(t >> 16 & 0xFF) * 6000 + digits(t >> 8 & 0xFF) * 100 + digits(t & 0xFF);
}

// The model: a sum at or over 60 minutes clamps, a negative difference gives the floor; the
// destination's flag byte stays unless a clamp or floor replaces the whole word.
uint32_t model_sum(uint32_t kept, uint32_t a, uint32_t b) {
  // 360000 hundredths is 60 minutes. 59:59.90 plus 0:00.10 reaches it exactly and already clamps,
  // and the clamp value carries flag 0 whatever the destination held.
  const uint32_t s = to_hundredths(a) + to_hundredths(b);
  return s >= 360000 ? 0x00595999u : bcd_time(s, kept >> 24);
}
uint32_t model_difference(uint32_t kept, uint32_t a, uint32_t b) {
  // Both operands are made signed first, since an unsigned difference would wrap and never test
  // below zero. Equal times give 0 and keep the flag; only a negative result becomes 9:59.99.
  const int32_t d = int32_t(to_hundredths(a)) - int32_t(to_hundredths(b));
  return d < 0 ? 0x00095999u : bcd_time(uint32_t(d), kept >> 24);
}

// The values sit on both sides of each carry: 9 and 10 for the units digit, 59 and 99 for the full
// pair. Each time appears with and without flag 0x80, so the tests also see how operands with a
// flag are treated.
std::vector<uint32_t> time_grid() {
  std::vector<uint32_t> times;
  for (uint32_t minutes : {0u, 1u, 9u, 10u, 59u})
    for (uint32_t seconds : {0u, 1u, 30u, 59u})
      for (uint32_t hundredths : {0u, 1u, 9u, 10u, 50u, 99u})
        for (uint32_t flag : {0u, 0x80u}) times.push_back(bcd_time(minutes * 6000 + seconds * 100 + hundredths, flag));
  return times;  // 240 times
}

// Works on the race-time block inside the first player car's record. block() reads only that car's
// words; tests that use the second car address its memory directly.
class RaceTimesTest : public CarBenchTest {
 protected:
  CarImage car{kCar};
  uint32_t block(uint32_t at) const { return m.read32(kBlock + at); }
};

TEST_F(RaceTimesTest, BcdArithmeticAgreesWithTheModelOverEveryPairOfTheGrid) {
  const std::vector<uint32_t> grid = time_grid();
  for (uint32_t a : grid) {
    for (uint32_t b : grid) {
      // Taking the old word from b makes the kept flag 0 in half of the pairs and 0x80 in the
      // other half, with no further loop.
      const uint32_t kept = b;  // the destination's old word: its flag byte is b's
      m.write32(kCell, kept);
      f_06014e5a(kCell, a, b);
      ASSERT_EQ(m.read32(kCell), model_sum(kept, a, b)) << std::hex << a << " + " << b;
      m.write32(kCell, kept);
      f_06014ed4(kCell, a, b);
      ASSERT_EQ(m.read32(kCell), model_difference(kept, a, b)) << std::hex << a << " - " << b;
      // The old word has flag 0x12, which neither outcome may contain. f_06014ec4 has to replace
      // the whole word, unlike the sum and the difference, which keep the destination's flag.
      m.write32(kCell, 0x12345678);
      f_06014ec4(kCell, a, b);
      // The order is decided on the whole signed word, so a time with flag 0x80 is negative and
      // counts as smaller. For a = 0x80010000 and b = 0, a is ahead, yet 0 minus 1:00.00 is below
      // zero, and the floor 0x00095999 is expected without a flag.
      const bool ahead = int32_t(a) < int32_t(b);
      const uint32_t flag = ahead ? 0x80000000u : 0;
      ASSERT_EQ(m.read32(kCell), ahead ? model_difference(flag, b, a) : model_difference(flag, a, b))
          << std::hex << a << " vs " << b;
    }
  }
}

TEST_F(RaceTimesTest, BcdEdgeValues) {
  struct Case {
    uint32_t kept, a, b, sum, difference;
  };
  // Beyond the clamp, the rows carry through all three pairs (9:59.99 + 0:00.01 = 10:00.00),
  // borrow from the minutes (1:00.00 - 0:00.01 = 0:59.99), go below zero, and keep a flag of 0x80
  // in an ordinary result.
  const Case cases[] = {
      {0x80000000, 0x00595990, 0x00000010, 0x00595999, 0x80595980},  // the clamp clears the flag byte
      {0x00000000, 0x00095999, 0x00000001, 0x00100000, 0x00095998},
      {0x00000000, 0x00000000, 0x00000001, 0x00000001, 0x00095999},
      {0x00000000, 0x00010000, 0x00000001, 0x00010001, 0x00005999},
      {0x80000000, 0x00000001, 0x00000001, 0x80000002, 0x80000000},
  };
  for (const Case& c : cases) {
    m.write32(kCell, c.kept);
    f_06014e5a(kCell, c.a, c.b);
    EXPECT_EQ(m.read32(kCell), c.sum) << std::hex << c.a << " + " << c.b;
    // The sum has just overwritten the cell, so its old word is put back; otherwise the difference
    // would keep the flag of the sum.
    m.write32(kCell, c.kept);
    f_06014ed4(kCell, c.a, c.b);
    EXPECT_EQ(m.read32(kCell), c.difference) << std::hex << c.a << " - " << c.b;
  }
  // 1:02.00 against 1:03.50 is 1.50 ahead, which is written as flag 0x80 and 0x000150.
  f_06014ec4(kCell, 0x00010200, 0x00010350);
  EXPECT_EQ(m.read32(kCell), 0x80000150u);
  // Equal times are not ahead, so the result is a plain 0, and the 0x80 left in the cell by the
  // previous call must go.
  f_06014ec4(kCell, 0x00010350, 0x00010350);
  EXPECT_EQ(m.read32(kCell), 0u);
}

TEST_F(RaceTimesTest, DigitPairsThroughTheRegistryReturnZeroAndWriteNothing) {
  register_port_handlers(m);
  // The first argument is the incoming carry, and 6 and 10 are the bases of the tens and units
  // digits. 0x59 + 0 + 1 carries out of the units, then out of the tens, and leaves 0x00 with a
  // carry.
  EXPECT_EQ(digit_pair_add(true, 6, 10, 0xF, 0x59, 0x00).pair, 0x00);
  EXPECT_TRUE(digit_pair_add(true, 6, 10, 0xF, 0x59, 0x00).carry);
  EXPECT_EQ(digit_pair_subtract(true, 6, 10, 0xF, 0x10, 0x00).pair, 0x09);
  EXPECT_FALSE(digit_pair_subtract(true, 6, 10, 0xF, 0x10, 0x00).carry);
  // Borrowing out of a pair adds 60: 0 - 12 - 1 + 60 = 47, and the borrow is passed on to the next
  // pair.
  EXPECT_EQ(digit_pair_subtract(true, 6, 10, 0xF, 0x00, 0x12).pair, 0x47);
  EXPECT_TRUE(digit_pair_subtract(true, 6, 10, 0xF, 0x00, 0x12).carry);
  for (uint32_t routine : {0x06014e90u, 0x06014e96u, 0x06014f0cu, 0x06014f28u})
    EXPECT_EQ(call_guest(routine, 1, 6, 10, 0xF), 0u) << std::hex << routine;
}

TEST_F(RaceTimesTest, LapClockKeepsTheEntryInBcdUpToItsCapThenShowsTheLimit) {
  car.put32(CarRecord::kTimeLimit, 0x00095999);
  // Lap times are four-byte entries, so index 2 selects the word at kLapTimes + 8, which the rest
  // of the test reads.
  car.put16(CarRecord::kLapIndex, 2);
  m.write32(kBlock + RaceTimes::kLapTimes + 8, 0x80000000);  // the entry's flag byte is not touched
  // The clock advances 30 times a second, so 18000 calls make 10 minutes. The hundredths are n %
  // 30 * 10 / 3 rounded down: call 29 shows 96, and call 1801 shows 1:00.03. Each step is checked,
  // because the entry is updated piecewise and a wrong byte could be hidden by a later one.
  for (uint32_t n = 1; n <= 18000; ++n) {
    f_06014ddc(kCar);
    ASSERT_EQ(block(RaceTimes::kLapTimes + 8), bcd_time(n / 1800 * 6000 + n / 30 % 60 * 100 + n % 30 * 10 / 3, 0x80)) << n;
  }
  // The clock keeps plain binary bytes, minutes above seconds above thirtieths, so 10 minutes
  // reads 0x0A here while the entry shows BCD 0x10.
  EXPECT_EQ(block(RaceTimes::kLapClock), 0x000A0000u);
  for (int i = 0; i < 3; ++i) {
    f_06014ddc(kCar);
    EXPECT_EQ(block(RaceTimes::kLapTimes + 8), 0x00095999u);
    EXPECT_EQ(block(RaceTimes::kLapClock), 0x000A0000u);
  }
  // The 60-minute clock goes on at 10 minutes, rewriting only the byte that changed.
  f_06014dd8(kCar);
  EXPECT_EQ(block(RaceTimes::kLapClock), 0x000A0001u);
  // One thirtieth is 03 hundredths. The 0959 in front of it is left over from the limit shown
  // before, because neither the minute nor the second changed in this call.
  EXPECT_EQ(block(RaceTimes::kLapTimes + 8), 0x00095903u);
}

TEST_F(RaceTimesTest, LapClockOutsideTheFiveEntriesWritesNoEntry) {
  car.put16(CarRecord::kLapIndex, 5);  // the entry would be the best-time words
  m.write32(kBlock + RaceTimes::kBestTimes, 0x11223344);
  f_06014ddc(kCar);
  EXPECT_EQ(block(RaceTimes::kBestTimes), 0x11223344u);
  // An index past the fifth entry suppresses only the store; the clock itself still advances.
  EXPECT_EQ(block(RaceTimes::kLapClock), 1u);
}

TEST_F(RaceTimesTest, RaceTimeIsTheLapStartPlusTheLapExceptOnChampionshipCourse3) {
  // In mode 0, course 2 adds 1:00.60 and 0:59.50 to 2:00.10, while on course 3 the race time must
  // keep the 0 written before the call.
  for (uint16_t course : {2, 3}) {
    m.write16(kGameMode, 0);
    m.write16(kCourseNumber, course);
    car.put16(CarRecord::kLapIndex, 1);
    m.write32(kBlock + RaceTimes::kLapTimes + 4, 0x00005950);
    m.write32(kBlock + RaceTimes::kLapStart, 0x00010060);
    m.write32(kBlock + RaceTimes::kRaceTime, 0);
    f_06014e34(kCar);
    EXPECT_EQ(block(RaceTimes::kRaceTime), course == 3 ? 0u : 0x00020010u);
  }
}

// One call of the reset with the words expected after it. The number in each name is the case word
// that the game mode selects, and the list pointers are absolute addresses, so a row also shows
// which list counts as the car's own.
struct ResetCase {
  const char* name;
  int16_t mode;
  uint16_t course;
  uint32_t car;
  uint32_t limit;
  int16_t laps;
  uint32_t countdown;
  uint32_t split_next, compare_split_next, lap_split_next, compare_lap_split_next;
  uint8_t start_place;  // 0xEE: left alone
};

TEST_F(RaceTimesTest, ResetByGameModeWritesEachCasesWords) {
  // The start bonus is 20 seconds less the course number (GameData).
  const ResetCase cases[] = {
      {"14 first course", 0, 0, kCar, 0x00095999, 4, 29 + 20 * 256, 0x060AA400, 0x060AA538, 0x060AA520, 0x060AA658, 15},
      {"14 later course", 0, 1, kCar, 0x00095999, 4, 0x0777771D + 19 * 256, 0x060AA410, 0x060AA540, 0x060AA520,
       0x060AA658, 0xEE},
      {"118", 6, 0, kCar, 0x00095999, 3, 29 + 20 * 256, 0x060AA400, 0x060AA538, 0x060AA520, 0x060AA658, 2},
      {"118 later course", 6, 1, kCar, 0x00095999, 2, 29 + 19 * 256, 0x060AA400, 0x060AA538, 0x060AA520, 0x060AA658, 2},
      {"162", 4, 2, kCar, 0x00095999, 2, 29, 0x060AA400, 0x060AA538, 0x060AA520, 0x060AA658, 0xEE},
      {"206", 2, 0, kCar, 0x00095999, 3, 29, 0x060AA400, 0x060AA538, 0x060AA520, 0x060AA658, 0xEE},
      {"262 car 1", 10, 0, kCar, 0x00595999, 6, 0, 0x060AA400, 0x060AA538, 0x060AA520, 0x060AA658, 0xEE},
      {"262 car 2", 10, 0, kSecondCar, 0x00595999, 6, 0, 0x060AA538, 0x060AA400, 0x060AA658, 0x060AA520, 0xEE},
  };
  for (const ResetCase& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t b = c.car + CarRecord::kRaceTimes;
    // The block is filled with a pattern to show which bytes the reset leaves alone. On a later
    // course of mode 0 the countdown keeps its upper bytes, gets 29 in the lowest, and has the 19
    // bonus seconds added to the old 0x77, which gives 0x07778A1D.
    for (uint32_t i = 0; i < 0x100; i += 4) m.write32(b + i, 0x07777777);
    // These stand for a race already under way. A later course of mode 0 must go on from both
    // pointers, while the other cases set them back to the start of a list.
    m.write32(b + RaceTimes::kSplitNext, 0x060AA410);
    m.write32(b + RaceTimes::kCompareSplitNext, 0x060AA540);
    for (uint32_t a = kTimeLists; a < kTimeListsEnd; a += 4) m.write32(a, 0x5A5A5A5A);
    m.write16(kGameMode, uint16_t(c.mode));
    m.write16(kCourseNumber, c.course);
    m.write16(kCourseOffset4, 4 * c.course);
    m.write16(kLapCount, 6);
    m.write8(kChampionshipLaps, 4);
    m.write8(kStartPlace, 0xEE);
    m.write8(kCompareSetting, 0);
    m.write8(kSetupRow, 0);
    m.write32(kRecordingBuffer, 0x002CF800);
    // Both cars' request bits are set. In the two-player game the reset of car 1 clears them, and
    // the reset of car 2 must leave them at 3.
    m.write8(kSplitRequest, 3);
    m.write16(c.car + CarRecord::kLapIndex, 0);
    f_06014270(c.car);
    EXPECT_EQ(m.read32(c.car + CarRecord::kTimeLimit), c.limit);
    EXPECT_EQ(int16_t(m.read16(kLapCount)), c.laps);
    EXPECT_EQ(m.read32(b + RaceTimes::kCountdown), c.countdown);
    EXPECT_EQ(m.read32(b + RaceTimes::kSplitNext), c.split_next);
    EXPECT_EQ(m.read32(b + RaceTimes::kCompareSplitNext), c.compare_split_next);
    EXPECT_EQ(m.read32(b + RaceTimes::kLapSplitNext), c.lap_split_next);
    EXPECT_EQ(m.read32(b + RaceTimes::kLapSplitStart), c.lap_split_next);
    EXPECT_EQ(m.read32(b + RaceTimes::kCompareLapSplitNext), c.compare_lap_split_next);
    EXPECT_EQ(m.read32(b + RaceTimes::kCompareLapSplitStart), c.compare_lap_split_next);
    EXPECT_EQ(m.read8(kStartPlace), c.start_place);
    EXPECT_EQ(m.read8(b + RaceTimes::kOverLimit), 0u);
    for (uint32_t lap = 0; lap < 5; ++lap) EXPECT_EQ(m.read32(b + RaceTimes::kLapTimes + 4 * lap), 0u) << lap;
    EXPECT_EQ(m.read32(b + RaceTimes::kLapClock), 0u);
    // The own lap-split list is cleared; the own split list only on a first course.
    const uint32_t own_lap_splits = c.lap_split_next;
    EXPECT_EQ(m.read32(own_lap_splits), 0u);
    // When the split pointer was carried over, the start of the list is read instead and must
    // still hold the fill pattern, since the splits of the earlier course are kept.
    EXPECT_EQ(m.read32(c.split_next == 0x060AA410 ? 0x060AA400 : c.split_next),
              c.split_next == 0x060AA410 ? 0x5A5A5A5Au : 0u);
    if (c.mode == 10) {
      // As a number this is larger than any BCD time, whose digits stop at 9, so a first real lap
      // compares as smaller.
      EXPECT_EQ(m.read32(b + RaceTimes::kBestLap), 0x00CCCCCCu);
      EXPECT_EQ(m.read32(b + 0xFC), 0u);
      EXPECT_EQ(m.read32(c.compare_split_next), 0x5A5A5A5Au);  // the other car's list stays
      EXPECT_EQ(m.read8(kSplitRequest), c.car == kCar ? 0u : 3u);
    }
    if (c.mode == 0 && c.course == 1) EXPECT_EQ(m.read32(b + RaceTimes::kRaceTime), 0x07777777u);  // = +0x08
    if (c.mode == 0 && c.course == 0) EXPECT_EQ(m.read32(b + RaceTimes::kReplayEnd), 0x002CF800u + 63486);
    if (c.mode == 4) {
      EXPECT_EQ(m.read8(b + RaceTimes::kLapRow), 1u);
      EXPECT_EQ(m.read8(b + RaceTimes::kLapRestarted), 0u);
    }
  }
}

TEST_F(RaceTimesTest, CompareModeWithAnEmptyCompareListBecomesZero) {
  struct Case {
    uint8_t setting;
    uint32_t first_split, first_lap_split;
    uint8_t mode, ghost;
  };
  // Setting 1 depends on the first word of the split list and setting 2 on the first word of the
  // lap-split list; the other list being filled does not help. An empty list clears both the
  // compare mode and the ghost kind, whereas setting 0 leaves the ghost kind at 4.
  const Case cases[] = {
      {1, 0, 0x123, 0, 0}, {1, 0x123, 0, 1, 4}, {2, 0x123, 0, 0, 0}, {2, 0, 0x123, 2, 4}, {0, 0, 0, 0, 4},
  };
  for (const Case& c : cases) {
    m.write16(kGameMode, 2);  // case 206
    m.write8(kCompareSetting, c.setting);
    m.write32(kSplitList2, c.first_split);
    m.write32(kLapSplitList2, c.first_lap_split);
    m.write8(kGhostKind, 4);
    f_06014270(kCar);
    EXPECT_EQ(m.read8(kBlock + RaceTimes::kCompareMode), c.mode) << int(c.setting);
    EXPECT_EQ(m.read8(kGhostKind), c.ghost) << int(c.setting);
  }
}

TEST_F(RaceTimesTest, UnknownResetCaseWordStopsTheRun) {
  m.write16(kGameMode, 12);
  // The case word is an offset from 0x0601427E, so 50 leads to 0x060142B0, the address named in
  // the message.
  m.write16(0x06014280 + 12, 50);
  EXPECT_EQ(fatal_text([] { f_06014270(kCar); }), "reached unported function f_060142b0 (field 0)");
}

TEST_F(RaceTimesTest, ListSetUpsPlaceTheOwnAndCompareLists) {
  for (uint32_t i = 0; i < 0x100; i += 4) m.write32(kBlock + i, 0x07777777);
  for (uint32_t a = kTimeLists; a < kTimeListsEnd; a += 4) m.write32(a, 0x5A5A5A5A);
  m.write8(kSplitRequest, 3);
  m.write8(kCompareSetting, 2);
  // f_060144e8 and f_060144ac take the same arguments but place the lists the opposite way round:
  // here list 2 becomes the car's own and list 1 the one compared with.
  f_060144e8(kBlock, kSplitList1);
  EXPECT_EQ(block(RaceTimes::kSplitNext), kSplitList2);
  EXPECT_EQ(block(RaceTimes::kSplitStart), kSplitList2);
  EXPECT_EQ(block(RaceTimes::kLapSplitStart), kLapSplitList2);
  EXPECT_EQ(block(RaceTimes::kCompareSplitNext), kSplitList1);
  EXPECT_EQ(block(RaceTimes::kCompareLapSplitStart), kLapSplitList1);
  EXPECT_EQ(m.read8(kBlock + RaceTimes::kCompareMode), 2u);
  // Only the own side is cleared, up to its last word. The last lap split of list 1 keeps its
  // pattern until f_060144ac makes that list the own one.
  EXPECT_EQ(m.read32(kTimeListsEnd - 4), 0u);
  EXPECT_EQ(m.read32(kLapSplitList1 + 20), 0x5A5A5A5Au);
  EXPECT_EQ(block(0xFC), 0u);
  EXPECT_EQ(block(0x7C), 0x07777777u);
  EXPECT_EQ(m.read8(kSplitRequest), 3u);  // only f_060144ac clears the requests
  f_060144ac(kBlock, kSplitList1);
  EXPECT_EQ(block(RaceTimes::kSplitNext), kSplitList1);
  EXPECT_EQ(block(RaceTimes::kCompareLapSplitNext), kLapSplitList2);
  EXPECT_EQ(m.read8(kSplitRequest), 0u);
  EXPECT_EQ(m.read32(kLapSplitList1 + 20), 0u);
  f_06014ae8(kCar, kBlock);
  // After a lap restart the split pointers stand 24 bytes, or six words, before the lap-split
  // lists.
  EXPECT_EQ(block(RaceTimes::kSplitNext), kLapSplitList1 - 24);
  EXPECT_EQ(block(RaceTimes::kCompareSplitNext), kLapSplitList2 - 24);
  EXPECT_EQ(m.read8(kBlock + RaceTimes::kLapRestarted), 1u);
  f_06014adc(kBlock);
  EXPECT_EQ(m.read8(kBlock + RaceTimes::kMessageState), 2u);
}

TEST_F(RaceTimesTest, PushedTimesStayInsideTheTimeLists) {
  const uint32_t pointer = kBlock + RaceTimes::kSplitNext;
  m.write32(kTimeListsEnd, 0x11111111);
  // The first address is the last word of the lists, the second lies just past them and the third
  // just before them. The pointer advances in all three cases, but only the first may store the
  // time.
  for (uint32_t at : {kTimeListsEnd - 4, kTimeListsEnd, kTimeLists - 4}) {
    m.write32(pointer, at);
    push_time_word(pointer, 0x00012345);
    EXPECT_EQ(m.read32(pointer), at + 4);
  }
  EXPECT_EQ(m.read32(kTimeListsEnd - 4), 0x00012345u);
  EXPECT_EQ(m.read32(kTimeListsEnd), 0x11111111u);
  EXPECT_EQ(m.read32(kTimeLists - 4), 0u);
}

TEST_F(RaceTimesTest, LapTimeEntryStoresTheLapAndTheLineAndCopiesSplitsOfANewBest) {
  for (bool new_best : {false, true}) {
    SCOPED_TRACE(new_best);
    m.write16(kGameMode, 2);
    m.write16(kCourseNumber, 0);
    m.write8(kBlock + RaceTimes::kCompareMode, 2);
    for (uint32_t i = 0; i < 6; ++i) {
      m.write32(kLapSplitList1 + 4 * i, 0x00010000 + i);
      m.write32(kLapSplitList2 + 4 * i, 0x00020000 + i);
    }
    m.write32(kBlock + RaceTimes::kLapSplitStart, kLapSplitList1);
    m.write32(kBlock + RaceTimes::kLapSplitNext, kLapSplitList1 + 8);
    m.write32(kBlock + RaceTimes::kCompareLapSplitStart, kLapSplitList2);
    m.write32(kBlock + RaceTimes::kCompareLapSplitNext, kLapSplitList2 + 8);
    m.write32(kBlock + RaceTimes::kSplitNext, kSplitList1 + 12);
    m.write32(kBlock + RaceTimes::kCompareSplitNext, kSplitList2 + 12);
    m.write32(kBlock + RaceTimes::kLapTimes + 4, 0x00012000);
    m.write32(kBlock + RaceTimes::kLapStart, 0x00030000);
    // The times are equal in both passes; flag 0x80 in the best-lap word is what marks the lap as
    // a new best.
    m.write32(kBlock + RaceTimes::kBestLap, new_best ? 0x80012000 : 0x00012000);
    const uint32_t result = f_06014ce8(kCar, kBlock, 1);
    EXPECT_EQ(m.read32(kLapSplitList1 + 8), 0x00012000u);
    EXPECT_EQ(m.read32(kSplitList1 + 12), 0x00030000u);
    EXPECT_EQ(block(RaceTimes::kSplitNext), kSplitList1 + 16);
    EXPECT_EQ(block(RaceTimes::kCompareSplitNext), kSplitList2 + 16);
    // The lap time went into the third lap-split entry, and then both lap-split pointers return to
    // the start of their lists for the next lap. The split pointers run through the whole race and
    // only move on by one word.
    EXPECT_EQ(block(RaceTimes::kLapSplitNext), kLapSplitList1);
    EXPECT_EQ(block(RaceTimes::kCompareLapSplitNext), kLapSplitList2);
    // compared with the compare list's third lap split: 1:20.00 against 2:00.02, ahead
    EXPECT_EQ(block(RaceTimes::kLapSplitDifference), 0x80004002u);
    EXPECT_EQ(m.read8(kBlock + RaceTimes::kMessageState), 2u);
    // A new best copies all six words, including the lap time just stored as the third. The
    // difference above still comes from the old third entry, 0x00020002, so the comparison has to
    // be made before the copy.
    for (uint32_t i = 0; i < 6; ++i)
      EXPECT_EQ(m.read32(kLapSplitList2 + 4 * i), new_best ? m.read32(kLapSplitList1 + 4 * i) : 0x00020000 + i) << i;
    if (!new_best) EXPECT_EQ(result, 0u);
  }
}

TEST_F(RaceTimesTest, TwoPlayerComparisonOnlyRaisesTheCarsRequestBit) {
  m.write16(kGameMode, 10);
  m.write8(kSplitRequest, 0);
  // Car 2 owns bit 1 and car 1 bit 0. The second call must add its bit to the one already waiting,
  // giving 2 | 1 = 3, since a plain store would lose the other car's request.
  f_06014d58(kSecondCar, kSecondCar + CarRecord::kRaceTimes);
  EXPECT_EQ(m.read8(kSplitRequest), 2u);
  f_06014d58(kCar, kBlock);
  EXPECT_EQ(m.read8(kSplitRequest), 3u);
  EXPECT_EQ(m.read8(0xFFFFFE92), 0x11u);
}

}  // namespace
}  // namespace kelvarn::game
