// The lap-message machines run pass by pass on synthetic jump tables: the one-player and the
// time-attack split messages (state, countdown and window control per pass), the split display
// with its sign and its hidden cases, and the fatal error of an unknown entry.
#include <vector>

#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/hud_glyphs.h"
#include "game/port/page_06012000.h"
#include "screen_fixture.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kBlock = kPlayerCar1 + CarRecord::kRaceTimes;
constexpr uint32_t kWindow = 0x25F800D2;
constexpr uint16_t kUntouched = 0xA5A5;

uint16_t tall(uint32_t base, uint32_t digit) { return uint16_t(base + 4 * digit); }

class LapMessagesTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    sentinel(0x25E3A000, 0x1000);
    m.write16(kGameMode, 1);
    m.write16(kWindow, kUntouched);
  }
  // A table of 16-bit entries by state (byte offsets 0, 2, 4, ...).
  void entries(uint32_t table, std::initializer_list<uint16_t> values) { write_words(table, values); }
  uint8_t state() { return m.read8(kBlock + RaceTimes::kMessageState); }
  uint8_t countdown() { return m.read8(kBlock + RaceTimes::kMessageCountdown); }
  uint16_t cell(uint32_t a) { return uint16_t(m.read16(a)); }

  struct Pass {
    uint8_t state, countdown;
    uint16_t window;
  };
  void run(void (*machine)(uint32_t), const std::vector<Pass>& passes) {
    for (size_t i = 0; i < passes.size(); ++i) {
      machine(kPlayerCar1);
      EXPECT_EQ(state(), passes[i].state) << "pass " << i;
      EXPECT_EQ(countdown(), passes[i].countdown) << "pass " << i;
      EXPECT_EQ(m.read16(kWindow), passes[i].window) << "pass " << i;
    }
  }
};

TEST_F(LapMessagesTest, TheOnePlayerSplitShowsBlinksAndEnds) {
  entries(0x06012680, {126, 158, 350, 382, 390, 200});
  m.write8(kBlock + RaceTimes::kCompareMode, 1);
  m.write8(kBlock + RaceTimes::kMessageState, 2);
  m.write32(kBlock + RaceTimes::kSplitDifference, 0x00001234);  // 0'12"34 behind
  m.write32(kBlock + RaceTimes::kRaceTime, 0x00013000);
  std::vector<Pass> passes = {{4, 1, kUntouched}, {6, 8, 136}};
  for (uint8_t c = 7; c >= 1; --c) passes.push_back({6, c, 136});
  passes.push_back({8, 10, 0});
  passes.push_back({0, 10, 0});
  passes.push_back({0, 10, 0});
  run(f_06012664, passes);
  // The split drawn in the first pass: sign glyph 13 on base 0x1090, then 0 12 34 beside it.
  constexpr uint32_t U = 0x25E3A4A2, L = 0x25E3A522, B = 0x1090;
  const std::vector<uint16_t> upper = {tall(B, 13), tall(B, 0),  uint16_t(B + 44), tall(B, 1),
                                       tall(B, 2),  uint16_t(B + 40), tall(B, 3), tall(B, 4)};
  for (uint32_t i = 0; i < upper.size(); ++i) {
    EXPECT_EQ(cell(U + 2 * i), upper[i]) << i;
    EXPECT_EQ(cell(L + 2 * i), upper[i] + 2) << i;
  }
  // Without a message kind nothing runs.
  m.write8(kBlock + RaceTimes::kCompareMode, 0);
  m.write8(kBlock + RaceTimes::kMessageState, 10);
  f_06012664(kPlayerCar1);
  m.write8(kBlock + RaceTimes::kCompareMode, 1);
  EXPECT_EQ(fatal_text([] { f_06012664(kPlayerCar1); }), "reached unported function f_06012742 (field 0)");
}

TEST_F(LapMessagesTest, TheSplitsSignAndTheCasesThatHideIt) {
  const struct {
    uint8_t kind;
    uint32_t split, race_time;
    uint8_t over_limit;
    uint16_t mode;
    uint16_t sign_cell;  // 0 when the rows are cleared
  } cases[] = {
      {1, 0, 0x00013000, 0, 1, tall(0x2090, 14)},
      {1, 0x80000105, 0x00013000, 0, 1, tall(0x0090, 12)},
      {2, 0x00000105, 0x00013000, 0, 1, tall(0x1090, 13)},
      {1, 0x00000105, 0x00095999, 0, 1, 0},           // the race time past 9'59"98
      {1, 0x00000105, 0x00095998, 0, 1, tall(0x1090, 13)},
      {1, 0x00000105, 0x00013000, 1, 1, 0},           // suppressed
      {1, 0x80095999, 0x00013000, 0, 1, 0},           // the clamped split
      {1, 0x80095999, 0x00013000, 0, 0, tall(0x0090, 12)},  // game mode 0 always shows
  };
  for (const auto& c : cases) {
    sentinel(0x25E3A000, 0x1000);
    m.write8(kBlock + RaceTimes::kCompareMode, c.kind);
    // The split of the other kind is a decoy.
    m.write32(kBlock + (c.kind == 1 ? RaceTimes::kSplitDifference : RaceTimes::kLapSplitDifference), c.split);
    m.write32(kBlock + (c.kind == 1 ? RaceTimes::kLapSplitDifference : RaceTimes::kSplitDifference), 0x80000001);
    m.write32(kBlock + RaceTimes::kRaceTime, c.race_time);
    m.write8(kBlock + RaceTimes::kOverLimit, c.over_limit);
    m.write16(kGameMode, c.mode);
    f_06012718(kBlock);
    EXPECT_EQ(state(), 4);
    EXPECT_EQ(countdown(), 1);
    EXPECT_EQ(cell(0x25E3A4A2), c.sign_cell) << std::hex << c.split << " " << c.race_time;
    if (c.sign_cell == 0) {
      for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(cell(0x25E3A4A0 + 2 * i) | cell(0x25E3A520 + 2 * i), 0) << i;
      EXPECT_EQ(cell(0x25E3A4B4), kUntouched);
    }
  }
}

TEST_F(LapMessagesTest, TheTimeAttackMachinesWithAndWithoutAKind) {
  // With a kind: 70 nothing, 102 split, 342 blink, 362 blink, 378 line step, 398 end step.
  entries(0x060126C0, {70, 102, 342, 362, 378, 398, 500});
  // Without: 62 the split check, 366 line step, 386 end step, 402 start, 414 and 426 blinks.
  entries(0x060126DC, {62, 366, 386, 402, 414, 426, 500});
  stub(0x06011D4C, keeping_stub<0x06011D4C>);
  m.write8(kBlock + RaceTimes::kCompareMode, 1);
  m.write8(kBlock + RaceTimes::kMessageState, 2);
  m.write32(kBlock + RaceTimes::kRaceTime, 0x00013000);
  m.write8(kBlock + RaceTimes::kLapRestarted, 1);  // a second line is active: window 10
  std::vector<Pass> passes = {{4, 1, kUntouched}, {6, 8, 10}};
  for (uint8_t c = 7; c >= 1; --c) passes.push_back({6, c, 10});
  passes.push_back({8, 10, 0});
  passes.push_back({10, 10, 0});  // the line step lets the second line go
  passes.push_back({0, 1, 136});  // the end step: window at once, message over
  run(f_0601269c, passes);
  EXPECT_EQ(calls_to(0x06011D4C).size(), 1u);
  EXPECT_EQ(m.read8(kBlock + RaceTimes::kLapRestarted), 0);
  // Without a kind: the split check starts kind 2 once the compare split exists.
  m.write8(kBlock + RaceTimes::kCompareMode, 0);
  constexpr uint32_t kSplitWord = 0x060F0000;
  m.write32(kBlock + RaceTimes::kCompareLapSplitNext, kSplitWord);
  m.write32(kSplitWord, 0);
  m.write8(0x060AA80E, 2);
  f_0601269c(kPlayerCar1);
  EXPECT_EQ(m.read8(kBlock + RaceTimes::kCompareMode), 0);
  m.write32(kSplitWord, 1);
  m.write8(0x060AA80E, 1);
  f_0601269c(kPlayerCar1);
  EXPECT_EQ(m.read8(kBlock + RaceTimes::kCompareMode), 0);
  m.write8(0x060AA80E, 2);
  f_0601269c(kPlayerCar1);
  EXPECT_EQ(m.read8(kBlock + RaceTimes::kCompareMode), 2);
  // The kind-less machine from its start: 402, then the blinks, then the end step (no line held).
  m.write8(kBlock + RaceTimes::kCompareMode, 0);
  m.write8(kBlock + RaceTimes::kMessageState, 6);
  std::vector<Pass> plain = {{4, 1, 136}};  // 402: the shown window stays from the end step
  m.write16(kWindow, 136);
  m.write8(kBlock + RaceTimes::kMessageState, 6);
  run(f_0601269c, plain);
  m.write8(kBlock + RaceTimes::kMessageState, 8);
  std::vector<Pass> blinks = {{10, 8, 2}};
  for (uint8_t c = 7; c >= 1; --c) blinks.push_back({10, c, 2});
  blinks.push_back({12, 10, 136});
  run(f_0601269c, blinks);
  m.write8(kBlock + RaceTimes::kMessageState, 2);
  run(f_0601269c, {{0, 1, 136}});  // 366 without a held line is the end step
  m.write8(kBlock + RaceTimes::kMessageState, 12);
  EXPECT_EQ(fatal_text([] { f_0601269c(kPlayerCar1); }), "reached unported function f_060128b2 (field 0)");
  m.write8(kBlock + RaceTimes::kCompareMode, 1);
  EXPECT_EQ(fatal_text([] { f_0601269c(kPlayerCar1); }), "reached unported function f_060128a6 (field 0)");
}

TEST_F(LapMessagesTest, ALapTimeWithSeparatorsShowsTheMinutesTensFromTenMinutes) {
  constexpr uint32_t U = 0x25E3A300, L = 0x25E3A380, B = 0x2090;
  f_060127bc(0x00095999, B, 0xF0, U, L);
  EXPECT_EQ(cell(U), 0);
  EXPECT_EQ(cell(U + 2), tall(B, 9));
  EXPECT_EQ(cell(U + 4), B + 44);
  EXPECT_EQ(cell(L + 4), B + 46);
  EXPECT_EQ(cell(U + 10), B + 40);
  EXPECT_EQ(cell(L + 10), B + 42);
  EXPECT_EQ(cell(U + 14), tall(B, 9));
  f_060127bc(0x00123456, B, 0xF0, U, L);
  EXPECT_EQ(cell(U), tall(B, 1));
  EXPECT_EQ(cell(U + 2), tall(B, 2));
  EXPECT_EQ(cell(U + 6), tall(B, 3));
  EXPECT_EQ(cell(L + 12), tall(B, 5) + 2);
}

}  // namespace
}  // namespace kelvarn::game
