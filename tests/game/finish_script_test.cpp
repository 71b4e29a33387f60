// The finish scripts run pass by pass on a synthetic script: positions, timers, scroll and
// display-enable words, CD and sound requests; the result table rows and their large digits;
// the course-record check at its thresholds; the two-player finish sequences.
#include <vector>

#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/hud_glyphs.h"
#include "game/menu_work.h"
#include "game/port/page_06012000.h"
#include "game/port/page_06013000.h"
#include "game/race_finish.h"
#include "game/sound_requests.h"
#include "game/start_fade.h"
#include "port_test_support.h"
#include "screen_fixture.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kCar = kPlayerCar1, kCar2 = kSecondCar;
constexpr uint32_t kTimes = kCar + CarRecord::kRaceTimes;
constexpr uint32_t kScript = FinishScript::kOnePlayer;

class FinishScriptTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    stub(0x0600F756, &keeping_stub<0x0600F756>);
    m.write16(0x0600588C + 20 * 2, 30);  // fade preset 2's period
    m.write32(0x002987DC + 4 * 1, 0x00250000);  // the first place's graphic
  }
  uint32_t position() { return m.read32(FinishScript::kPosition); }
  uint32_t timer() { return m.read32(FinishScript::kTimer); }
  // Reads the queue and empties it by clearing the count, so a second call gives just what has
  // been queued since. The codes lie in the bytes after the count.
  std::vector<uint32_t> templates() {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < m.read8(SoundQueues::kTemplateCount); ++i) out.push_back(m.read8(SoundQueues::kTemplateCount + 1 + i));
    m.write8(SoundQueues::kTemplateCount, 0);
    return out;
  }
  // Writes both words in one go, as the timer lies right after the position. The position is a
  // byte offset into the script: the word at 4 is the third one.
  void start(uint32_t position, uint32_t timer) { write_longs(FinishScript::kPosition, {position, timer}); }
  void step() {
    m.write8(kStreamRequest, 0);
    f_06012d18(kScript, kCar);
  }
  bool fading() { return m.read8(kSceneFlags) & kSceneFade; }
};

TEST_F(FinishScriptTest, AFinishedCarsScriptRunsPassByPassToTheEndOfTheScreen) {
  // 28 at 0; its finished-race branch goes to 16: 132, which goes to 4: 244 then 404, then 26: 564.
  write_words(kScript, {28, 0, 244, 404});
  // The finished-race branch of step 28 sets position 16 and step 404 sets 26, so the script must
  // have a step word at those byte offsets.
  write_words(kScript + 16, {132});
  write_words(kScript + 26, {564});
  m.write8(kCar + CarRecord::kRaceState, 8);
  m.write8(kCar + CarRecord::kPlace, 1);
  m.write16(kCourseNumber, 1);
  m.write8(kSceneFlags, kScenePauseAllowed | kScenePads);
  start(0, 0);
  step();
  EXPECT_EQ(position(), 16u);
  EXPECT_EQ(timer(), 90u);
  EXPECT_EQ(m.read16(kNbg0ScrollX), 1024u);
  EXPECT_EQ(m.read8(kStreamRequest), 36);
  EXPECT_EQ(m.read16(kKex2PlaneEnable), 16u);
  EXPECT_EQ(m.read16(kPlaneEnableShadow), 16u);
  EXPECT_EQ(m.read8(kSceneFlags), kScenePads);
  EXPECT_EQ(templates(), (std::vector<uint32_t>{16, 12, 15}));
  ASSERT_EQ(calls_to(0x0600F756).size(), 1u);
  EXPECT_EQ(calls_to(0x0600F756)[0][0], 6u);
  EXPECT_EQ(calls_to(0x0600F756)[0][1], 0u);
  step();  // 132: the place graphic, the next position by game mode 0
  EXPECT_EQ(position(), 4u);
  EXPECT_EQ(m.read32(0x25E2A550), 0x00100062u);
  EXPECT_EQ(m.read16(kKex2PlaneEnable), 17u);
  // 244: one result row a pass (course 1: rows 0 and 1, then done), 90 passes.
  m.write32(0x002986D4 + 4, 0x00252000);
  write_longs(0x00252000, {0x25E2B000, 0x25E2B100, 0x25E2B200, 0x25E2B300});
  m.write8(kTimes + RaceTimes::kResultRow, 0);
  sentinel(0x25E2B000, 0x400);
  // Runs 89 of the 90 passes of step 244, so the position must not move yet. The first passes draw
  // row 0 and set the row to 255; the others only count down.
  for (uint32_t n = 1; n < 90; ++n) step();
  EXPECT_EQ(position(), 4u);
  EXPECT_EQ(m.read8(kTimes + RaceTimes::kResultRow), 255);
  EXPECT_NE(m.read32(0x25E2B000), 0xA5A5A5A5u);
  EXPECT_EQ(m.read32(0x25E2B200), 0xA5A5A5A5u);  // only row 0: row 1 is the course number
  step();
  EXPECT_EQ(position(), 6u);
  EXPECT_EQ(timer(), 120u);
  EXPECT_EQ(m.read16(kNbg0ScrollY), 256u);
  // 404: 120 passes, then position 26 and the fade.
  for (uint32_t n = 1; n < 120; ++n) step();
  EXPECT_FALSE(fading());
  step();
  EXPECT_EQ(position(), 26u);
  EXPECT_TRUE(fading());
  EXPECT_EQ(m.read16(FadeState::kPeriod), 30u);
  // 564 ends the screen only once no fade runs.
  step();
  EXPECT_EQ(m.read8(kSceneFlags) & kSceneEnd, 0);
  m.write8(kSceneFlags, uint8_t(m.read8(kSceneFlags) & ~kSceneFade));
  step();
  EXPECT_NE(m.read8(kSceneFlags) & kSceneEnd, 0);
}

TEST_F(FinishScriptTest, TheFirstStepsDifferForATimeOverAndAFinishAfterTheRecords) {
  const struct {
    uint16_t step;
    uint8_t race_state;
    uint32_t position, timer, enable, track;
    bool finished_race;
  } cases[] = {
      {28, 10, 2, 90, 16, 7, false},
      {28, 8, 16, 90, 16, 6, true},
      {616, 10, 2, 210, 21, 6, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.step << " " << int(c.race_state));
    // Drops the calls of the case before, so that the first call looked up below is this case's
    // track.
    screen_calls().clear();
    write_words(kScript, {c.step});
    m.write8(kCar + CarRecord::kRaceState, c.race_state);
    m.write16(kNbg0ScrollX, 0);
    start(0, 0);
    step();
    EXPECT_EQ(position(), c.position);
    EXPECT_EQ(timer(), c.timer);
    EXPECT_EQ(m.read16(kPlaneEnableShadow), c.enable);
    EXPECT_EQ(calls_to(0x0600F756)[0][0], c.track);
    EXPECT_EQ(m.read16(kNbg0ScrollX), c.finished_race ? 1024u : 0u);
    EXPECT_EQ(m.read8(kStreamRequest), c.finished_race ? 36 : 0);
    templates();
  }
}

TEST_F(FinishScriptTest, WaitsWindowsAndTheUnknownStep) {
  const uint32_t kWindow = kWindowControl01;
  // 508 blinks the window by bit 4 of the timer; the third course only for a leading car, never
  // on the fourth course.
  const struct {
    uint16_t course;
    uint8_t place;
    uint32_t timer;
    uint16_t window;
  } cases[] = {{0, 2, 0x21, 130}, {0, 2, 0x31, 0}, {2, 1, 0x21, 130}, {2, 2, 0x21, 0xBEEF}, {3, 1, 0x21, 0xBEEF}};
  // 0x21 has bit 4 clear and sets the window word to 130; 0x31 has it set and gives 0. 0xBEEF
  // stays where the step leaves the word alone, on course 2 for place 2 and on course 3. The timer
  // drops by one in those cases too.
  write_words(kScript, {508});
  for (const auto& c : cases) {
    m.write16(kCourseNumber, c.course);
    m.write8(kCar + CarRecord::kPlace, c.place);
    m.write16(kWindow, 0xBEEF);
    start(0, c.timer);
    step();
    EXPECT_EQ(m.read16(kWindow), c.window) << c.course << " " << int(c.place) << " " << c.timer;
    EXPECT_EQ(timer(), c.timer - 1);
  }
  // 504 waits; 784 ends with the next step and the fade.
  write_words(kScript, {504, 784});
  // Step 504 changes neither word, so a script that reaches it stays there. Step 784 at offset 2
  // acts when its timer of 1 runs out.
  start(0, 1);
  step();
  EXPECT_EQ(position(), 0u);
  EXPECT_EQ(timer(), 1u);
  start(2, 1);
  step();
  EXPECT_EQ(position(), 4u);
  EXPECT_TRUE(fading());
  // 244 on course 0 draws no row and only counts down.
  write_words(kScript, {244});
  m.write16(kCourseNumber, 0);
  m.write8(kTimes + RaceTimes::kResultRow, 0);
  sentinel(0x25E28000, 0x8000);
  start(0, 50);
  step();
  EXPECT_EQ(timer(), 49u);
  EXPECT_TRUE(changed_cells(0x25E28000, 0x8000, 4).empty());
  write_words(kScript, {30});
  // 30 selects no step. It is counted from 0x06012D24, and 0x06012D24 + 30 is the 0x06012D42 in
  // the message.
  EXPECT_EQ(fatal_text([] { f_06012d18(kScript, kCar); }), "reached unported function f_06012d42 (field 0)");
}

TEST_F(FinishScriptTest, LargeDigitsFillFourCellsEachWithTheSeparators) {
  write_longs(0x00253000, {0x25E2B010, 0x25E2B110});
  sentinel(0x25E2AF00, 0x300);
  // The time is packed decimal: 12 minutes, 34 seconds, 56. The first cell of a digit d is
  // 0x100002 + 8 x d, and the next three go up by 2; the separators take the places of 10 and 11,
  // 0x100052 and 0x10005A. The tens of minutes sit 8 bytes before the given address.
  f_06012c44(0x00123456, 0x00253000, 0);
  // Offset from the upper row's address: the digit, with its four cells.
  const struct {
    int32_t at;
    uint32_t first;
  } cells[] = {{-8, 0x10000A}, {0, 0x100012}, {8, 0x100052}, {16, 0x10001A}, {24, 0x100022},
               {32, 0x10005A}, {40, 0x10002A}, {48, 0x100032}};
  for (const auto& c : cells) {
    const uint32_t u = 0x25E2B010 + uint32_t(c.at);
    EXPECT_EQ(m.read32(u), c.first) << c.at;
    EXPECT_EQ(m.read32(u + 4), c.first + 2) << c.at;
    EXPECT_EQ(m.read32(u + 256), c.first + 4) << c.at;
    EXPECT_EQ(m.read32(u + 260), c.first + 6) << c.at;
  }
  EXPECT_EQ(changed_cells(0x25E2AF00, 0x300, 4).size(), 32u);
  // Minutes below 10 leave the tens' cells alone; an offset moves both rows.
  sentinel(0x25E2AF00, 0x300);
  // The offset wraps round to -16, so the units of the minutes move from 0x25E2B010 to 0x25E2B000.
  // The 9 there gives 0x100002 + 72.
  f_06012c44(0x00095999, 0x00253000, 0u - 0x10);
  EXPECT_EQ(m.read32(0x25E2B000 - 8), 0xA5A5A5A5u);
  EXPECT_EQ(m.read32(0x25E2B000), 0x100002u + 8 * 9);
  EXPECT_EQ(m.read32(0x25E2B100 + 48 + 4), 0x100008u + 8 * 9);
}

TEST_F(FinishScriptTest, ResultRowsEndAtTheirLastRowAndDrawNothingOnceDone) {
  write_longs(0x00253000, {0x25E2B010, 0x25E2B110, 0x25E2B210, 0x25E2B310});
  write_longs(kTimes + 0x38, {0x00010000, 0x00020000});
  auto row = [&] { return m.read8(kTimes + RaceTimes::kResultRow); };
  // Row kinds by course: 38 lists the course's rows, 66 and 82 their special rows.
  m.write16(kCourseNumber, 1);
  m.write32(0x00298684 + 4, 0x00253000);
  write_words(0x06012B24, {0, 38});
  write_longs(0x002986BC + 8, {0x25E2E010, 0x25E2E110});
  // The times at 0x38 hold one and two minutes, so row r shows the digit r + 1. Row 1 takes the
  // second pair of addresses, 512 bytes after the first.
  for (uint8_t r : {0, 1}) {
    m.write8(kTimes + RaceTimes::kResultRow, r);
    f_06012ae4(kCar);
    EXPECT_EQ(row(), r + 1);
    EXPECT_EQ(m.read32(0x25E2B010 + 256 * 2 * r), 0x100002u + 8 * (r + 1));
  }
  m.write32(kTimes + RaceTimes::kRaceTime, 0x00040000);
  f_06012ae4(kCar);  // row 2 = course + 1: the race time at its own pair, then done
  EXPECT_EQ(row(), 255);
  EXPECT_EQ(m.read32(0x25E2E010), 0x100002u + 32);
  sentinel(0x25E28000, 0x8000);
  f_06012ae4(kCar);
  f_06012aa8(kCar);
  f_06012b68(kCar);
  f_06012bf4(kCar);
  EXPECT_TRUE(changed_cells(0x25E28000, 0x8000, 4).empty());
  write_words(0x06012B24, {0, 70});
  // The row goes back to 0, since with 255 left in place the call would draw nothing, as above.
  // 0x06012B06 + 70 gives the 0x06012B4C of the message.
  m.write8(kTimes + RaceTimes::kResultRow, 0);
  EXPECT_EQ(fatal_text([] { f_06012ae4(kCar); }), "reached unported function f_06012b4c (field 0)");
  // By lap count: the lap times, then the race time at the pair after them.
  m.write16(kLapCount, 2);
  write_longs(0x00298714, {0x25E2C010, 0x25E2C110, 0x25E2C210, 0x25E2C310});
  // Two laps put the race time at pair 2 of this list, 2 x 8 = 16 bytes in. The three calls then
  // draw lap 1, lap 2 and the race time, and the row ends at 255.
  write_longs(0x0029874C + 16, {0x25E2D010, 0x25E2D110});
  write_longs(kTimes + RaceTimes::kLapTimes, {0x00010000, 0x00020000});
  m.write32(kTimes + RaceTimes::kRaceTime, 0x00030000);
  m.write8(kTimes + RaceTimes::kResultRow, 0);
  for (int i = 0; i < 3; ++i) f_06012bf4(kCar);
  EXPECT_EQ(m.read32(0x25E2C010), 0x100002u + 8);
  EXPECT_EQ(m.read32(0x25E2C210), 0x100002u + 16);
  EXPECT_EQ(m.read32(0x25E2D010), 0x100002u + 24);
  EXPECT_EQ(row(), 255);
}

TEST_F(FinishScriptTest, TheCourseRecordCheckClassesTheRaceTimeByTheThresholds) {
  // In memory the order is first, last, second. A time below the first threshold is stored plain,
  // one below the second with 0x80000000 set, one below the last with 0x40000000 set; from the
  // last on the course record stays. A time equal to a threshold falls in the slower class.
  write_longs(0x060AA184, {0x00010000, 0x00015000, 0x00012000});  // first, last, second
  write_words(kScript + 6, {680});
  const struct {
    uint32_t time;
    uint8_t mirror;
    uint8_t bits, blink;
    uint32_t record;
  } cases[] = {
      {0x0000FFFF, 0, 6, 2, 0x0000FFFF},  {0x00010000, 0, 6, 2, 0x80010000}, {0x00011FFF, 0, 6, 2, 0x80011FFF},
      {0x00012000, 0, 6, 2, 0x40012000},  {0x00014FFF, 0, 6, 2, 0x40014FFF}, {0x00015000, 0, 2, 2, 0x00CCCCCC},
      {0x00020000, 0, 0, 0, 0x00CCCCCC},  {0x0000FFFF, 1, 0, 0, 0x00CCCCCC},
  };
  // The bit worth 2 needs a time below the best of 0x00020000, so an equal time gets nothing, and
  // the one worth 4 joins it when the course record changes. With the mirror flag set even
  // 0x0000FFFF changes nothing. The values are written anew for each case, as a record overwrites
  // them.
  for (const auto& c : cases) {
    m.write32(kTimes + RaceTimes::kRaceTime, c.time);
    m.write32(kTimes + RaceTimes::kBestTimes, 0x00020000);
    m.write32(kTimes + RaceTimes::kCourseBest, 0x00CCCCCC);
    m.write8(kMirrorFlag, c.mirror);
    m.write8(kRecordBits, 0);
    m.write8(kRecordBlink, 0);
    start(6, 10);
    step();
    EXPECT_EQ(position(), 8u);
    EXPECT_EQ(timer(), 9u);
    EXPECT_EQ(m.read8(kRecordBits), c.bits) << std::hex << c.time;
    EXPECT_EQ(m.read8(kRecordBlink), c.blink) << std::hex << c.time;
    EXPECT_EQ(m.read32(kTimes + RaceTimes::kCourseBest), c.record) << std::hex << c.time;
  }
}

TEST_F(FinishScriptTest, TheTwoPlayerFinishMarksTheLoserAndScrollsToTheWinnersHalf) {
  write_words(0x06013884, {14, 118, 134, 222, 254});
  const struct {
    uint8_t state1, state2;
    uint32_t time1, time2;
    uint16_t loser_mark1, loser_mark2, scroll;
  } cases[] = {
      {8, 6, 0x100, 0x200, 0, 2, 256},
      {6, 8, 0x100, 0x200, 2, 0, 512},
      {8, 8, 0x300, 0x200, 0, 0, 512},
      {8, 8, 0x200, 0x200, 0, 0, 256},
  };
  // The race states decide before the times: in the second case car 1 has the lower time but state
  // 6, so it gets the mark 2 and the scroll goes to 512. With both at 8 the lower time wins, and
  // equal times go to car 1, at 256.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.state1) << int(c.state2) << " " << c.time1);
    m.write8(kCar + CarRecord::kRaceState, c.state1);
    m.write8(kCar2 + CarRecord::kRaceState, c.state2);
    m.write32(kTimes + RaceTimes::kRaceTime, c.time1);
    m.write32(kCar2 + CarRecord::kRaceTimes + RaceTimes::kRaceTime, c.time2);
    m.write16(kCar + CarRecord::kMoving, 0);
    m.write16(kCar2 + CarRecord::kMoving, 0);
    start(0, 0);
    f_06013874(kCar);
    EXPECT_EQ(position(), 2u);
    EXPECT_EQ(timer(), 210u);
    EXPECT_EQ(m.read8(kStreamRequest), 36);
    EXPECT_EQ(m.read16(kPlaneEnableShadow), 17u);
    EXPECT_EQ(m.read16(kCar + CarRecord::kMoving), c.loser_mark1);
    EXPECT_EQ(m.read16(kCar2 + CarRecord::kMoving), c.loser_mark2);
    f_06013874(kCar);
    f_06013874(kCar);
    EXPECT_EQ(position(), 6u);
    EXPECT_EQ(timer(), 208u);
    EXPECT_EQ(m.read16(kNbg0ScrollY), c.scroll);
    templates();
  }
  // 222 counts down to the fades; 254 ends the screen once no fade runs.
  m.write8(kVolumeFadeOn, 0);
  start(6, 2);
  f_06013874(kCar);
  EXPECT_FALSE(fading());
  f_06013874(kCar);
  EXPECT_EQ(position(), 8u);
  EXPECT_TRUE(fading());
  EXPECT_NE(m.read8(kVolumeFadeOn), 0u);
  m.write8(kSceneFlags, 0);
  f_06013874(kCar);
  EXPECT_NE(m.read8(kSceneFlags) & kSceneEnd, 0);
  write_words(0x06013884, {16});
  start(0, 0);
  EXPECT_EQ(fatal_text([] { f_06013874(kCar); }), "reached unported function f_06013892 (field 0)");
}

TEST_F(FinishScriptTest, TheLapCountFinishScrollsByWhetherTheTimeRanOut) {
  // The offsets are signed and count from 0x060139A2, so -66 leads to 0x06013960, which lies
  // before the table. 12 is no step and gives the 0x060139AE of the message.
  write_words(0x060139A4, {10, uint16_t(-66), uint16_t(-34), 12});
  for (uint8_t state : {10, 8}) {
    screen_calls().clear();
    m.write8(kCar + CarRecord::kRaceState, state);
    m.write8(kStreamRequest, 0);
    start(0, 0);
    f_06013994(kCar);
    EXPECT_EQ(position(), 2u);
    EXPECT_EQ(timer(), 90u);
    EXPECT_EQ(m.read16(kNbg0ScrollY), state == 10 ? 512u : 256u);
    EXPECT_EQ(m.read8(kStreamRequest), 0);
    EXPECT_EQ(calls_to(0x0600F756)[0][0], 7u);
    templates();
  }
  start(2, 1);
  f_06013994(kCar);
  EXPECT_EQ(position(), 4u);
  EXPECT_TRUE(fading());
  start(6, 0);
  EXPECT_EQ(fatal_text([] { f_06013994(kCar); }), "reached unported function f_060139ae (field 0)");
}

}  // namespace
}  // namespace kelvarn::game
