// The new-record blinks pass by pass: player 1's records shown 10 passes and away 8 while the
// car stays finished, redrawn and forgotten once it is not; the best-lap blink by its guest table.
#include <string>
#include <vector>

#include "game/car_record.h"
#include "game/hud_glyphs.h"
#include "game/port/page_06012000.h"
#include "screen_fixture.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kTimes = kPlayerCar1 + CarRecord::kRaceTimes;
constexpr uint32_t kBestLapCells = 0x25E3A2C2, kRaceTimeCells = 0x25E3A442;

class RecordBlinkTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    sentinel(0x25E3A000, 0x1000);
    m.write32(kTimes + RaceTimes::kBestLap, 0x00012345);
    m.write32(kTimes + RaceTimes::kRaceTime, 0x00054321);
    m.write8(kPlayerCar1 + CarRecord::kRaceState, 8);
  }
  // 's' a row showing its time, '-' cleared, '?' never drawn.
  char row(uint32_t at) {
    const uint16_t minutes = uint16_t(m.read16(at + 2));
    if (minutes == 0) return '-';
    return minutes == 0xA5A5 ? '?' : 's';
  }
};

TEST_F(RecordBlinkTest, FlaggedRecordsBlinkTenShownEightAwayWhileTheCarIsFinished) {
  m.write8(kRecordBlink, 2);
  m.write8(kRecordBits, 0x02);  // the race time only
  std::string shown;
  for (int pass = 0; pass < 2 + 9 * 18 + 20; ++pass) {
    blink_new_records(kPlayerCar1);
    shown += row(kRaceTimeCells);
    EXPECT_EQ(row(kBestLapCells), '?') << pass;  // not flagged: never drawn
  }
  // Shown from the first pass for 1 + 10 passes, then away 8 and shown 10 up to state 22, which
  // goes back to 4 in the same pass: that show lasts 11.
  std::string expect = std::string(11, 's');
  const std::string cycle = "--------ssssssssss";
  while (expect.size() < shown.size()) expect += cycle + cycle + cycle + "--------sssssssssss";
  expect.resize(shown.size());
  EXPECT_EQ(shown, expect);
  EXPECT_EQ(m.read8(kRecordBits), 0x02);
}

TEST_F(RecordBlinkTest, OnceTheCarIsNoLongerFinishedTheRecordsStayShownAndTheBlinkStops) {
  m.write8(kRecordBlink, 2);
  m.write8(kRecordBits, 0x03);
  int passes = 0;
  while (m.read8(kRecordBlink) != 22) {
    blink_new_records(kPlayerCar1);
    ASSERT_LT(++passes, 200);
  }
  EXPECT_EQ(row(kBestLapCells), 's');  // state 22 is reached by a show
  m.write8(kPlayerCar1 + CarRecord::kRaceState, 10);
  blink_new_records(kPlayerCar1);
  EXPECT_EQ(m.read8(kRecordBlink), 0);
  EXPECT_EQ(m.read8(kRecordBits), 0);
  EXPECT_EQ(row(kBestLapCells), 's');
  EXPECT_EQ(row(kRaceTimeCells), 's');
  sentinel(0x25E3A000, 0x1000);
  blink_new_records(kPlayerCar1);  // state 0: nothing
  EXPECT_EQ(row(kBestLapCells), '?');
}

TEST_F(RecordBlinkTest, TheBestLapBlinkByItsTable) {
  constexpr uint32_t kState = 0x060AA304, kAt = 0x25E3A644;
  // States 0 start, 2 away, 4 shown, 6 away, 8 the finished check, 10 idle, 12 unknown.
  write_words(0x060129D4, {26, 70, 42, 70, 94, uint16_t(-270), 300});
  m.write8(kState, 0);
  std::string shown;
  for (int pass = 0; pass < 21; ++pass) {
    f_060129c4(kPlayerCar1, kState, kAt);
    shown += row(kAt);
  }
  // The check of a finished car shows again at once.
  EXPECT_EQ(shown, "s--------ssssssssss-s");
  EXPECT_EQ(m.read8(kState), 6);
  EXPECT_EQ(m.read8(kState + 2), 10);
  // Not finished at the check: stop with the lap drawn and both bytes cleared.
  m.write8(kState, 8);
  m.write8(kState + 1, 7);
  m.write8(kPlayerCar1 + CarRecord::kRaceState, 6);
  f_060129b8(kAt);
  f_060129c4(kPlayerCar1, kState, kAt);
  EXPECT_EQ(m.read8(kState), 0);
  EXPECT_EQ(m.read8(kState + 1), 0);
  EXPECT_EQ(row(kAt), 's');
  m.write8(kState, 10);
  f_060129c4(kPlayerCar1, kState, kAt);
  EXPECT_EQ(m.read8(kState), 10);
  m.write8(kState, 12);
  EXPECT_EQ(fatal_text([] { f_060129c4(kPlayerCar1, 0x060AA304, 0x25E3A644); }),
            "reached unported function f_06012afe (field 0)");
}

}  // namespace
}  // namespace kelvarn::game
