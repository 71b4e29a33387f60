// The per-step HUD pieces: the new-record flag, the HUD blink word, the message block, the lap
// clock with the race time (or the championship label) and the big times of the top rows.
#include <vector>

#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/hud_glyphs.h"
#include "game/menu_work.h"
#include "game/port/page_06011000.h"
#include "game/port/page_06012000.h"
#include "game/port/page_06013000.h"
#include "game/quirks.h"
#include "game/sound_requests.h"
#include "screen_fixture.h"

namespace kelvarn::game {
namespace {

// These tests write guest memory by hand, call one HUD routine and read back the words it should
// have changed. The fixture first fills the HUD cell table with a sentinel, so a cell still
// holding 0xA5A5 was never written, while a cell holding 0 was blanked on purpose. Several tests
// refill the sentinel between calls, since leftovers of an earlier call would otherwise count as
// changes.
constexpr uint32_t kHudTable = 0x25E3A000, kHudBytes = 0x4000;
constexpr uint32_t kTimes = kPlayerCar1 + CarRecord::kRaceTimes;
constexpr uint32_t kQuadrant = kPlayerCar1 + CarRecord::kCourseQuadrant;
// One word with two uses: the high byte holds the number of a message still to be started, the low
// byte the passes it stays up. 0x0300 asks for message 3, and 45 is a running message with no
// number left.
constexpr uint32_t kRequest = kPlayerCar1 + 0xF2;
constexpr uint32_t kMessageCells = 0x25E3D2A8;

// Digits lie four apart, and the lower half of a digit's right column is 2 above the value given
// here. For digit 3 that is kTallDigits + 12.
uint16_t tall(uint32_t digit) { return uint16_t(kTallDigits + 4 * digit); }

class HudStepPiecesTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    sentinel(kHudTable, kHudBytes);
  }
  uint16_t cell(uint32_t address) { return uint16_t(m.read16(address)); }
  // The addresses ascend row by row, 128 bytes to a row and 2 to a cell, to match the list from
  // changed_cells. The last one lies 128 * 3 + 6 = 390 bytes in.
  std::vector<uint32_t> message_cells() {
    std::vector<uint32_t> out;
    for (uint32_t r = 0; r < 4; ++r)
      for (uint32_t c = 0; c < 4; ++c) out.push_back(kMessageCells + 128 * r + 2 * c);
    return out;
  }
};

TEST_F(HudStepPiecesTest, ANewBestLapStartsTheRecordBlink) {
  // The top byte of the best lap marks it as new, and the time below it does not matter. The blink
  // bits start at 4 to show that bit 0 is added to them: 4 becomes 5.
  for (uint8_t top : {0, 0x80}) {
    m.write8(kRecordBlink, 0);
    m.write8(kRecordBits, 0x04);
    m.write32(kTimes + RaceTimes::kBestLap, uint32_t(top) << 24 | 0x00012345);
    f_06011cdc(kTimes);
    EXPECT_EQ(m.read8(kRecordBlink), top ? 2 : 0);
    EXPECT_EQ(m.read8(kRecordBits), top ? 0x05 : 0x04);
  }
  // Player 2's blink state and bits.
  m.write32(kSecondCar + CarRecord::kRaceTimes + RaceTimes::kBestLap, 0x01000000);
  // This entry takes the blink state's address as its second argument, and the bits byte follows
  // directly after it.
  f_06011cde(kSecondCar + CarRecord::kRaceTimes, 0x060AA304);
  EXPECT_EQ(m.read8(0x060AA304), 2);
  EXPECT_EQ(m.read8(0x060AA305), 1);
}

TEST_F(HudStepPiecesTest, TheHudBlinkTogglesOneFieldIn32OnTheFirstQuadrant) {
  // A toggle needs the low five bits of the frame all set, as in 31, 63 and 255. The last case
  // starts from 512 and still ends at 0, so any nonzero word counts as lit; flipping bit 8 would
  // give 768.
  const struct {
    uint8_t quadrant;
    uint32_t frame;
    uint16_t before, after;
    bool sound;
  } cases[] = {
      {1, 31, 0, 256, false},   // steady while off the first quadrant
      {2, 5, 0, 256, false},
      {0, 30, 256, 256, false}, // between the toggles nothing changes
      {0, 30, 0, 0, false},
      {0, 31, 256, 0, true},    // going dark sounds 30
      {0, 63, 0, 256, false},
      {0, 0x1F + 0x20 * 7, 512, 0, true},
  };
  for (const auto& c : cases) {
    m.write8(kQuadrant, c.quadrant);
    m.write32(kRaceFrameCounter, c.frame);
    m.write16(kHudBlink, c.before);
    // Cleared for each case, so a sound 30 from an earlier one cannot satisfy the check.
    m.write8(kStreamRequest, 0);
    f_06011ecc(kPlayerCar1);
    EXPECT_EQ(m.read16(kHudBlink), c.after) << int(c.quadrant) << " " << c.frame;
    EXPECT_EQ(m.read8(kStreamRequest), c.sound ? 30 : 0) << int(c.quadrant) << " " << c.frame;
  }
}

TEST_F(HudStepPiecesTest, AMessageShows45PassesWithItsSound) {
  // Each message has 16 bytes, one per cell. Filling them with 0 to 15 makes every cell differ, so
  // the last must read 0x407A + 30.
  for (uint32_t i = 0; i < 16; ++i) m.write8(0x00298DE8 + 16 * 3 + i, uint8_t(i));
  m.write8(kQuadrant, 1);
  m.write16(kRequest, 0x0300);  // message 3, new
  f_0601308c(kPlayerCar1);
  EXPECT_EQ(m.read8(kStreamRequest), 3);
  EXPECT_EQ(m.read16(kRequest), 45u);
  EXPECT_EQ(changed_cells(kHudTable, kHudBytes, 2), message_cells());
  EXPECT_EQ(cell(kMessageCells + 128 * 3 + 6), 0x407A + 2 * 15);
  // The first pass left 45, so 44 more bring the count to 1 with the text still up.
  for (int pass = 0; pass < 44; ++pass) f_0601308c(kPlayerCar1);
  EXPECT_EQ(m.read16(kRequest), 1u);
  EXPECT_EQ(cell(kMessageCells), 0x407A);
  f_0601308c(kPlayerCar1);  // the last pass clears the block
  EXPECT_EQ(m.read16(kRequest), 0u);
  for (uint32_t a : message_cells()) EXPECT_EQ(cell(a), 0) << std::hex << a;
  m.write8(kStreamRequest, 0);
  f_0601308c(kPlayerCar1);  // no request: nothing
  EXPECT_EQ(m.read8(kStreamRequest), 0);
  // Back on the first quadrant a pending message is dropped and its block cleared.
  sentinel(kHudTable, kHudBytes);
  m.write8(kQuadrant, 0);
  // Low byte 0x12 is a message with 18 passes left. Only that byte is dropped; the 5 above it
  // stays.
  m.write16(kRequest, 0x0512);
  f_0601308c(kPlayerCar1);
  EXPECT_EQ(m.read16(kRequest), 0x0500u);
  EXPECT_EQ(changed_cells(kHudTable, kHudBytes, 2), message_cells());
  // The mirrored course shows no messages at all.
  sentinel(kHudTable, kHudBytes);
  m.write8(kQuadrant, 1);
  m.write8(kMirrorFlag, 1);
  m.write16(kRequest, 0x0300);
  f_0601308c(kPlayerCar1);
  // The request is left as it was, not used up.
  EXPECT_EQ(m.read16(kRequest), 0x0300u);
  EXPECT_TRUE(changed_cells(kHudTable, kHudBytes, 2).empty());
}

TEST_F(HudStepPiecesTest, TheLapClockGoesToItsRowAndTheRaceTimeToTheTop) {
  constexpr uint32_t kUpper = 0x25E3A388, kLower = 0x25E3A408;
  m.write32(kLapRows + 8 * 2, kUpper);
  m.write32(kLapRows + 8 * 2 + 4, kLower);
  m.write16(kPlayerCar1 + CarRecord::kLapIndex, 2);
  // Times are packed decimal, one long per lap, so lap index 2 is 8 bytes in and 0x00014321 reads
  // 1'43"21.
  m.write32(kTimes + RaceTimes::kLapTimes + 8, 0x00014321);
  m.write32(kTimes + RaceTimes::kRaceTime, 0x00105678);
  // Course 3 in mode 1 still shows the race time; the label needs mode 0 as well.
  m.write16(kGameMode, 1);
  m.write16(kCourseNumber, 3);
  f_060121bc(kPlayerCar1);
  // The row: minutes digit at +2, seconds at +6, hundredths at +12; the separators untouched.
  EXPECT_EQ(cell(kUpper), 0xA5A5);
  EXPECT_EQ(cell(kUpper + 2), tall(1));
  EXPECT_EQ(cell(kUpper + 6), tall(4));
  EXPECT_EQ(cell(kUpper + 8), tall(3));
  EXPECT_EQ(cell(kUpper + 12), tall(2));
  EXPECT_EQ(cell(kLower + 14), tall(1) + 2);
  // The race time of 10 minutes or more: both minute digits.
  EXPECT_EQ(cell(kTopUpper), tall(1));
  EXPECT_EQ(cell(kTopUpper + 2), tall(0));
  EXPECT_EQ(cell(kTopLower + 14), tall(8) + 2);
}

TEST_F(HudStepPiecesTest, TheChampionshipsFourthCourseBlinksALabelInsteadOfTheRaceTime) {
  write_longs(kLapRows, {0x25E3A388, 0x25E3A408});
  m.write16(kGameMode, 0);
  m.write16(kCourseNumber, 3);
  m.write32(kRaceFrameCounter, 0x10);
  f_060121bc(kPlayerCar1);
  // The label is 11 cells wide and two rows high, its values rising by 2, so the second row starts
  // 22 after the first.
  for (uint32_t i = 0; i < 11; ++i) {
    EXPECT_EQ(cell(0x25E3A104 + 2 * i), 0x333C + 2 * i);
    EXPECT_EQ(cell(0x25E3A184 + 2 * i), 0x333C + 22 + 2 * i);
  }
  m.write32(kRaceFrameCounter, 0x2F);
  f_060121bc(kPlayerCar1);
  // The OR is 0 only if both rows are blank, which proves the dark phase erases the label.
  for (uint32_t i = 0; i < 11; ++i) EXPECT_EQ(cell(0x25E3A104 + 2 * i) | cell(0x25E3A184 + 2 * i), 0);
}

TEST_F(HudStepPiecesTest, TheHeldLapClockAndThePastLastRowDrawNothingThere) {
  constexpr uint32_t kUpper = 0x25E3A388;
  m.write16(kLapCount, 3);
  m.write16(kGameMode, 1);
  // Row 4 gets valid addresses too, so its staying empty comes from the lap count of 3 and not
  // from a missing entry.
  for (uint32_t lap = 0; lap < 5; ++lap) {
    m.write32(kLapRows + 8 * lap, kUpper + 0x100 * lap);
    m.write32(kLapRows + 8 * lap + 4, kUpper + 0x100 * lap + 0x80);
  }
  const struct {
    uint8_t row, held;
    bool row_drawn, top_drawn;
  } cases[] = {{1, 0, true, true}, {4, 0, false, true}, {1, 1, false, false}, {1, 2, true, true}};
  // Only a held value of 1 stops the drawing; 2 draws like 0. A row past the last lap loses its
  // own clock but not the top time.
  for (const auto& c : cases) {
    sentinel(kHudTable, kHudBytes);
    m.write8(kTimes + RaceTimes::kLapRow, c.row);
    m.write8(kTimes + RaceTimes::kLapRestarted, c.held);
    f_06012278(kPlayerCar1);
    EXPECT_EQ(cell(kUpper + 0x100 * c.row + 2) != 0xA5A5, c.row_drawn) << int(c.row) << " " << int(c.held);
    EXPECT_EQ(cell(kTopUpper + 2) != 0xA5A5, c.top_drawn) << int(c.row) << " " << int(c.held);
  }
  // The current lap's time big: held, nothing; else drawn.
  sentinel(kHudTable, kHudBytes);
  m.write8(kTimes + RaceTimes::kLapRestarted, 1);
  f_060122b8(kPlayerCar1);
  EXPECT_TRUE(changed_cells(kHudTable, kHudBytes, 2).empty());
  m.write8(kTimes + RaceTimes::kLapRestarted, 0);
  m.write16(kPlayerCar1 + CarRecord::kLapIndex, 1);
  // Lap index 1 picks the second long, 2'50"00, giving 2 in the minutes and 5 in the tens of
  // seconds.
  m.write32(kTimes + RaceTimes::kLapTimes + 4, 0x00025000);
  f_060122b8(kPlayerCar1);
  EXPECT_EQ(cell(kTopUpper + 2), tall(2));
  EXPECT_EQ(cell(kTopUpper + 6), tall(5));
}

TEST_F(HudStepPiecesTest, TwoPlayersShowTheSmallerRaceTimeInBothHalves) {
  m.write32(kTimes + RaceTimes::kRaceTime, 0x00020000);
  // Packed decimal times order like plain numbers, so 1'59"99 is below 2'00"00. The smaller time
  // is player 2's, so player 1's half must show the other car's time.
  m.write32(kSecondCar + CarRecord::kRaceTimes + RaceTimes::kRaceTime, 0x00015999);
  f_060122dc();
  for (uint32_t top : {kTopUpper, kTopUpper2}) {
    // Under ten minutes the leading cell is blanked to 0, not drawn as a zero digit.
    EXPECT_EQ(cell(top), 0);
    EXPECT_EQ(cell(top + 2), tall(1));
    EXPECT_EQ(cell(top + 6), tall(5));
  }
}

}  // namespace
}  // namespace kelvarn::game
