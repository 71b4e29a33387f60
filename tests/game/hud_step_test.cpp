// The HUD of one step by game mode: which pieces or finish script each mode runs, the speed alone
// on the second field of a 60 Hz step, the two-player HUD's lap message, flash and leader badge,
// the split row of the time attack and the race start's message-plane sequence.
#include <vector>

#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/hud_glyphs.h"
#include "game/port/page_06012000.h"
#include "game/port/page_06013000.h"
#include "game/quirks.h"
#include "game/race_finish.h"
#include "port_test_support.h"
#include "screen_fixture.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kCar = kPlayerCar1, kCar2 = kSecondCar;
constexpr uint32_t kTimes = kCar + CarRecord::kRaceTimes;
constexpr uint32_t kHud = 0x25E3A000, kHudBytes = 0x1000;
constexpr uint32_t kModes = 0x06012408;

class HudStepTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    stub(0x06014138, &keeping_stub<0x06014138>);
    for (uint32_t n = 0; n <= 999; ++n) m.write16(kBcdTable + 2 * n, uint16_t((n / 100) << 8 | (n / 10 % 10) << 4 | n % 10));
    for (uint32_t i = 0; i < 5; ++i) write_longs(kLapRows + 8 * i, {0x25E3A28A + 256 * i, 0x25E3A30A + 256 * i});
    m.write16(kGameMode, 2);
    m.write8(kCar + CarRecord::kPlace, 2);
    m.write32(kCar + CarRecord::kSpeed, 0x20000);
    sentinel(kHud, kHudBytes);
  }
  void mode_entry(uint16_t entry) { m.write16(kModes + 2, entry); }
  // The six cells of a speed at its upper row.
  static std::vector<uint32_t> speed_cells(uint32_t upper, uint32_t lower) {
    return {upper, upper + 2, upper + 4, lower, lower + 2, lower + 4};
  }
};

TEST_F(HudStepTest, EachModeRunsItsPiecesOrItsFinishScript) {
  // A racing car in mode entry 14: gear, place, speed, remaining time, lap clock and race time.
  mode_entry(14);
  f_060123f8();
  for (uint32_t at : {0x25E3AC10u, 0x25E3A148u, 0x25E3AC98u, 0x25E3A12Cu, 0x25E3A28Cu, 0x25E3A108u})
    EXPECT_NE(m.read16(at), 0xA5A5u) << std::hex << at;
  // Finished, entries 14 and 106 run their own scripts (an unknown step shows which).
  m.write8(kCar + CarRecord::kRaceState, 8);
  write_words(FinishScript::kOnePlayer, {30});
  write_words(FinishScript::kRecords, {32});
  EXPECT_EQ(fatal_text([] { f_060123f8(); }), "reached unported function f_06012d42 (field 0)");
  mode_entry(106);
  EXPECT_EQ(fatal_text([] { f_060123f8(); }), "reached unported function f_06012d44 (field 0)");
  // A finished replay runs the end-of-race sequence instead.
  m.write16(kCar + CarRecord::kState, 2);
  for (uint16_t entry : {14, 106}) {
    screen_calls().clear();
    mode_entry(entry);
    f_060123f8();
    EXPECT_EQ(calls_to(0x06014138).size(), 1u) << entry;
  }
  mode_entry(44);
  EXPECT_EQ(fatal_text([] { f_060123f8(); }), "reached unported function f_06012432 (field 0)");
}

TEST_F(HudStepTest, AfterTheCourseRecordCheckTheRecordBlinkAdvancesTwice) {
  mode_entry(106);
  m.write8(kCar + CarRecord::kRaceState, 8);
  m.write32(kTimes + RaceTimes::kRaceTime, 0x00010000);
  m.write32(kTimes + RaceTimes::kBestTimes, 0x00020000);
  write_longs(0x060AA184, {0x00005000, 0x00006000, 0x00005500});  // no course record
  for (uint16_t step : {680, 504}) {
    write_words(FinishScript::kRecords, {step});
    write_longs(FinishScript::kPosition, {0, 10});
    m.write8(kRecordBlink, 2);
    m.write8(kRecordBits, 2);
    f_060123f8();
    // One advance: drawn with the countdown 1; two: the first show phase, 10 passes.
    EXPECT_EQ(m.read8(kRecordBlink), step == 680 ? 6 : 4) << step;
    EXPECT_EQ(m.read8(0x060AA303), step == 680 ? 10 : 1) << step;
  }
}

TEST_F(HudStepTest, TheSecondFieldOfA60HzStepTouchesOnlyTheSpeedCells) {
  m.write32(kCar2 + CarRecord::kSpeed, 0x30000);
  const auto one = speed_cells(0x25E3AC98, 0x25E3AD18);
  std::vector<uint32_t> two = speed_cells(0x25E3A598, 0x25E3A618);
  two.insert(two.end(), one.begin(), one.end());
  std::sort(two.begin(), two.end());
  const struct {
    uint16_t entry;
    uint8_t race_state, race_state2;
    int16_t state;
    std::vector<uint32_t> cells;
  } cases[] = {
      {14, 6, 6, 0, one}, {14, 8, 6, 0, {}},   {106, 8, 6, 0, one}, {106, 8, 6, 2, {}},
      {202, 8, 6, 2, one}, {234, 6, 6, 0, two}, {234, 6, 10, 0, {}}, {44, 6, 6, 0, {}},
  };
  for (const auto& c : cases) {
    sentinel(kHud, kHudBytes);
    mode_entry(c.entry);
    m.write8(kCar + CarRecord::kRaceState, c.race_state);
    m.write8(kCar2 + CarRecord::kRaceState, c.race_state2);
    m.write16(kCar + CarRecord::kState, uint16_t(c.state));
    draw_speed_by_mode();
    EXPECT_EQ(changed_cells(kHud, kHudBytes, 2), c.cells) << c.entry << " " << int(c.race_state);
  }
}

TEST_F(HudStepTest, TheFlashClearsItsRowsAndWithNoRowsStillAdvances) {
  constexpr uint32_t kCells = 0x25E3A200;
  m.write32(kCar + kLapMessageCells, kCells);
  write_words(0x06013758, {30, 66, 78, 94, 110});
  m.write32(kTimes + 0x28, 0x00012345);
  m.write32(kTimes + 0x2C, 0x00023456);
  auto at = [&](uint8_t state, uint8_t countdown) {
    m.write8(kTimes + RaceTimes::kMessageState, state);
    m.write8(kTimes + RaceTimes::kMessageCountdown, countdown);
  };
  for (uint32_t rows : {3u, 0u}) {
    sentinel(kHud, kHudBytes);
    at(6, 1);
    f_06013744(kCar, 1, rows);
    std::vector<uint32_t> cleared;
    for (uint32_t r = 0; r < rows; ++r)
      for (uint32_t i = 0; i < 10; ++i) cleared.push_back(kCells + 128 * r + 2 * i);
    EXPECT_EQ(changed_cells(kHud, kHudBytes, 2), cleared) << rows;
    EXPECT_EQ(m.read8(kTimes + RaceTimes::kMessageState), 8) << rows;
    EXPECT_EQ(m.read8(kTimes + RaceTimes::kMessageCountdown), 8) << rows;
  }
  // The request bit shows the first time; 66 and 78 the second with its sign.
  sentinel(kHud, kHudBytes);
  m.write8(kFlashRequests, 2);
  at(0, 0);
  f_06013744(kCar, 1, 3);
  EXPECT_TRUE(changed_cells(kHud, kHudBytes, 2).empty());
  f_06013744(kCar, 2, 3);
  EXPECT_EQ(m.read16(kCells), 0x107Au + 4 * 13);
  EXPECT_EQ(m.read16(kCells + 6), 0x107Au + 4 * 2);  // 0'12"34: seconds tens
  at(2, 0);
  f_06013744(kCar, 2, 3);
  EXPECT_EQ(m.read16(kCells + 6), 0x107Au + 4 * 3);  // 2'34"56
  EXPECT_EQ(m.read8(kTimes + RaceTimes::kMessageState), 4);
  at(4, 2);
  f_06013744(kCar, 2, 3);
  EXPECT_EQ(m.read8(kTimes + RaceTimes::kMessageCountdown), 1);
  f_06013744(kCar, 2, 3);
  EXPECT_EQ(m.read8(kTimes + RaceTimes::kMessageState), 6);
  EXPECT_EQ(m.read8(kTimes + RaceTimes::kMessageCountdown), 10);
  m.write8(kTimes + RaceTimes::kLapRestarted, 1);
  at(8, 3);
  f_06013744(kCar, 2, 3);
  EXPECT_EQ(m.read8(kTimes + RaceTimes::kMessageState), 0);
  EXPECT_EQ(m.read8(kTimes + RaceTimes::kLapRestarted), 0);
  write_words(0x06013758, {12});
  at(0, 0);
  EXPECT_EQ(fatal_text([] { f_06013744(kCar, 1, 0); }), "reached unported function f_06013762 (field 0)");
}

TEST_F(HudStepTest, TheTwoPlayerLapMessageBuildsShowsAndHidesItsText) {
  constexpr uint32_t kCells = 0x25E3A400, kLine = 0x25E3A600;
  m.write32(kCar + kLapMessageCells, kCells);
  m.write32(kCar + kSecondLineCells, kLine);
  write_words(0x0601351C, {30, 34, 194, 210, 226});
  m.write32(kTimes + RaceTimes::kSplitDifference, 0x80000123);  // 0'01"23 behind
  m.write16(kCar + CarRecord::kLapIndex, 1);
  write_longs(kTimes + RaceTimes::kRaceTime, {0, 0x00014455});
  m.write8(kTimes + RaceTimes::kLapRestarted, 1);
  m.write8(kTimes + RaceTimes::kMessageState, 2);
  f_06013508(kCar);
  EXPECT_EQ(m.read16(kCells), 0x007Au + 4 * 12);  // the sign of a negative split
  EXPECT_EQ(m.read16(kCells + 128 + 14), 0x007Au + 4 * 3 + 2);
  EXPECT_EQ(m.read16(kTimes + 0xA8 + 6), 0x207Au + 4 * 4);  // the lap's time built for the line
  EXPECT_EQ(m.read16(kLine), 0xA5A5u);                      // not shown yet
  // 194 shows after its countdown, 210 hides; with the player's bit set the text stays away.
  const struct {
    uint8_t state, countdown, shown_bits;
    uint16_t text, line;
    uint8_t next_state, next_countdown;
  } passes[] = {
      {4, 2, 0, 0xBEEF, 0xBEEF, 4, 1},
      {4, 1, 0, 0x007A + 48, 0x207A + 4, 6, 10},
      {6, 1, 0, 0, 0, 8, 8},
      {4, 1, 1, 0xBEEF, 0x207A + 4, 6, 10},
  };
  for (const auto& p : passes) {
    m.write16(kCells, 0xBEEF);
    m.write16(kLine + 2, 0xBEEF);
    m.write8(0x060AA308, p.shown_bits);
    m.write8(kTimes + RaceTimes::kMessageState, p.state);
    m.write8(kTimes + RaceTimes::kMessageCountdown, p.countdown);
    f_06013508(kCar);
    EXPECT_EQ(m.read16(kCells), p.text) << int(p.state) << int(p.countdown) << int(p.shown_bits);
    EXPECT_EQ(m.read16(kLine + 2), p.line) << int(p.state) << int(p.countdown);
    EXPECT_EQ(m.read8(kTimes + RaceTimes::kMessageState), p.next_state);
    EXPECT_EQ(m.read8(kTimes + RaceTimes::kMessageCountdown), p.next_countdown);
  }
  // The end clears the player's bit and puts the line's own block back.
  for (uint32_t i = 0; i < 16; ++i) m.write16(0x06013638 + 2 * i, uint16_t(0x300 + i));
  m.write8(0x060AA308, 3);
  m.write8(kTimes + RaceTimes::kMessageState, 8);
  f_06013508(kCar);
  EXPECT_EQ(m.read8(0x060AA308), 2);
  EXPECT_EQ(m.read8(kTimes + RaceTimes::kLapRestarted), 0);
  EXPECT_EQ(m.read16(kLine + 128 + 14), 0x30Fu);
  // A waiting two-player request is moved on instead of the text being shown.
  m.write8(0x060AA307, 1);
  m.write8(0x060AA308, 0);
  m.write16(kCells, 0xBEEF);
  m.write8(kTimes + RaceTimes::kMessageState, 2);
  f_06013508(kCar);
  EXPECT_EQ(m.read16(kCells), 0xBEEFu);
  EXPECT_EQ(m.read8(0x060AA307), 0);
  EXPECT_EQ(m.read8(0x060AA308), 1);
  write_words(0x0601351C, {40});
  m.write8(kTimes + RaceTimes::kMessageState, 0);
  EXPECT_EQ(fatal_text([] { f_06013508(kCar); }), "reached unported function f_06013542 (field 0)");
}

TEST_F(HudStepTest, TheLeaderBadgeAnimatesOnEvenFramesAndClearsForTheOthers) {
  constexpr uint32_t kBadge = 0x25E28290;
  const struct {
    uint8_t place;
    uint32_t frame;
    uint16_t offset_before, offset_after;
    uint32_t first;
  } cases[] = {
      {1, 2, 0, 30, 0x00700002 + 30}, {1, 4, 420, 450, 0x00700002 + 450}, {1, 6, 450, 0, 0x00700002},
      {1, 7, 30, 30, 0xA5A5A5A5},     {2, 2, 30, 30, 0},
  };
  for (const auto& c : cases) {
    sentinel(kBadge - 0x100, 0x500);
    m.write8(kCar + CarRecord::kPlace, c.place);
    m.write32(kRaceFrameCounter, c.frame);
    m.write16(0x060AA024, c.offset_before);
    f_06013a4c(kCar, kBadge);
    EXPECT_EQ(m.read16(0x060AA024), c.offset_after) << int(c.place) << " " << c.frame;
    EXPECT_EQ(m.read32(kBadge), c.first) << int(c.place) << " " << c.frame;
    const bool drawn = c.first != 0xA5A5A5A5;
    EXPECT_EQ(changed_cells(kBadge - 0x100, 0x500, 4).size(), drawn ? 15u : 0u);
  }
}

TEST_F(HudStepTest, TheSplitRowShowsTheTimeBeforeTheLapSplitPointer) {
  write_longs(0x060F2000, {0x00013456, 0x00099999});
  m.write32(kTimes + RaceTimes::kLapSplitNext, 0x060F2004);
  m.write8(kTimes + RaceTimes::kLapRow, 2);
  write_longs(0x00298560 + 16, {0x25E3A420, 0x25E3A4A0});
  f_06012334(kCar);
  EXPECT_EQ(m.read16(0x25E3A420 + 2), kTallDigits + 4 * 1);
  EXPECT_EQ(m.read16(0x25E3A4A0 + 8), kTallDigits + 4 * 4 + 2);
  EXPECT_EQ(m.read16(0x25E3A420 + 14), kTallDigits + 4 * 6);
  // The place graphic of the course layout goes where the course's table says.
  m.write16(kCourseOffset4, 8);
  m.write32(0x06012A78 + 8, 0x25E2B550);
  m.write32(0x002987DC + 4 * 2, 0x00250000);
  m.write16(0x00250000, 5);
  f_06012a6c(kCar);
  EXPECT_EQ(m.read32(0x25E2B550), 0x00100062u + 5);
}

TEST_F(HudStepTest, TheTwoPlayerHudDrawsBothHalvesByItsLayoutAndHandsOverAtTheFinish) {
  mode_entry(234);
  m.write32(kCar2 + CarRecord::kSpeed, 0x30000);
  m.write16(kCar2 + CarRecord::kLapIndex, 1);
  write_words(0x0601351C, {30});
  write_words(0x06013758, {30, 66, 78, 94, 110});
  write_words(0x060129D4, {uint16_t(-270)});  // no best-lap blink
  m.write32(kCar + kLapMessageCells, 0x25E3A200);
  m.write8(kCar + CarRecord::kPlace, 1);
  m.write32(kRaceFrameCounter, 1);
  // The lap layout: both speeds, both lap numbers, player 2's lap time in its half.
  f_060123f8();
  for (uint32_t at : {0x25E3A598u + 4, 0x25E3AC98u + 4, 0x25E3A3CAu, 0x25E3AACAu, 0x25E3A806u + 2, 0x25E3A510u})
    EXPECT_NE(m.read16(at), 0xA5A5u) << std::hex << at;
  // The lap-count layout flashes the leader's time: three rows at its dark step on odd frames.
  m.write8(0x060AA80E, 1);
  m.write8(kTimes + RaceTimes::kMessageState, 6);
  m.write8(kTimes + RaceTimes::kMessageCountdown, 1);
  sentinel(0x25E3A200, 0x180);
  f_060123f8();
  EXPECT_EQ(changed_cells(0x25E3A200, 0x180, 2).size(), 30u);
  // Once a car has finished, the finish sequence of the layout runs instead.
  m.write8(kCar2 + CarRecord::kRaceState, 8);
  write_words(0x060139A4, {2});
  write_words(0x06013884, {2});
  EXPECT_EQ(fatal_text([] { f_060123f8(); }), "reached unported function f_060139a4 (field 0)");
  m.write8(0x060AA80E, 0);
  EXPECT_EQ(fatal_text([] { f_060123f8(); }), "reached unported function f_06013884 (field 0)");
}

uint32_t g_plane_target_calls = 0, g_plane_target_arg = 0;
uint32_t plane_target(uint32_t r4, uint32_t, uint32_t, uint32_t) {
  ++g_plane_target_calls;
  g_plane_target_arg = r4;
  return 0;
}

TEST_F(HudStepTest, TheMessagePlaneSequencePhasesEndAfterTheirPasses) {
  constexpr uint32_t kState = 0x060AAAC4;
  constexpr uint32_t kMessage = 0x25E3AC9C;
  // State 0 blinks the message with bit 3 of the frame word.
  for (uint16_t frame : {0x00, 0x08}) {
    m.write8(kState, 0);
    m.write16(0x060AA004, frame);
    f_06013c64(0);
    EXPECT_EQ(m.read16(kMessage + 128 + 30), frame ? 0u : 0x4228u + 62) << frame;
    EXPECT_EQ(m.read16(kPlaneEnableShadow), 20u);
    EXPECT_EQ(m.read32(kNbg0ScrollY), 768u);
  }
  // State 2: 150 passes from the one that starts it, the display enable at either end.
  m.write8(kState, 2);
  f_06013c64(0);
  EXPECT_EQ(m.read16(kKex2PlaneEnable), 24u);
  uint32_t passes = 1;
  for (; passes < 400 && m.read8(kState) == 2; ++passes) f_06013c64(0);
  EXPECT_EQ(passes, 151u);
  EXPECT_EQ(m.read16(kKex2PlaneEnable), 20u);
  EXPECT_EQ(m.read8(0x060AAAC5), 0);
  // States without a case go through the guest table at 0x06013C70.
  stub(0x06013D00, &plane_target);
  m.write16(0x06013C70 + 14, 0x06013D00 - 0x06013C70);
  m.write8(kState, 14);
  f_06013c64(0x1234);
  EXPECT_EQ(g_plane_target_calls, 1u);
  EXPECT_EQ(g_plane_target_arg, 0x1234u);
}

}  // namespace
}  // namespace kelvarn::game
