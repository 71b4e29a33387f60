// The best-times screen run over the frame machinery: its set-up, where its scroll starts, the
// scroll-in, the choice between going on and a replay, the long list's scroll and the fade out.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/menu_work.h"
#include "game/port/page_06031000.h"
#include "screen_fixture.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kState = 0x060A8C61, kChoice = 0x060A8CA1, kScroll = 0x060A8C2C, kFadeValue = 0x060A8C28;
constexpr uint32_t kPlace = 0x060A8C62, kNoScreen = 0x060A8C6F, kResultByte = 0x060B00F5;
constexpr uint32_t kView = 0x060A8CF0, kList = 0x06050000;
constexpr uint32_t kPictureBase = 0x060A8CC8, kDiscBase = 0x038A7D00;
constexpr uint32_t kScreenScroll = 0x060AA876;
constexpr uint32_t kGoOnCells = 0x25E38CB6, kReplayCells = 0x25E38CAC;
constexpr uint32_t kRace = 0x06015408, kPictureScreen = 0x06032378;

// One step of a scripted player: once the screen is in the state, the pad word for one field.
struct Move {
  uint32_t state;
  uint16_t pad;
};

class BestTimesScreen : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    m.write8(kSceneFlags, kScenePads);
    m.write32(kPictureBase, kDiscBase);
    // The two prompt maps, one cell each.
    cell_block(kDiscBase + 0x0283E620, 1, 1, 1, 2);
    cell_block(kDiscBase + 0x0283EA24, 1, 1, 2, 2);
    for (uint32_t i = 0; i < 16; ++i) write_longs(kView + 8 * i, {0x00010000 + 0x100 * i, 0x10010203});
  }

  // Runs the loop until it ends or for at most the given fields; true when it ended by itself.
  bool run(uint32_t fields) { return run_screen(fields, f_06031e40); }

  // A player who waits for each move's state and then holds its pad word for one field, as
  // the pad read leaves it in pad_held and pad_pressed.
  void play(std::vector<Move> moves) {
    m.per_field_hook = [this, moves = std::move(moves), next = size_t(0)](orv::Machine& mm) mutable {
      uint16_t pad = 0;
      if (next < moves.size() && mm.read8(kState) == moves[next].state) pad = moves[next++].pad;
      mm.write16(kPadPressed1, pad & ~mm.read16(kPadHeld1));
      mm.write16(kPadHeld1, pad);
      ++seen_[mm.read8(kState)];
    };
  }
  uint32_t fields_in(uint32_t state) const { return seen_[state]; }

 private:
  std::array<uint32_t, 256> seen_{};
};

TEST_F(BestTimesScreen, ScrollStartsWhereTheNewEntryShows) {
  struct Case {
    int16_t mode;
    uint8_t place;
    uint32_t scroll;
  };
  for (const Case c : {Case{0, 255, 0}, {0, 4, 0}, {0, 5, 16}, {0, 11, 112}, {0, 12, 128}, {0, 15, 128},
                       {2, 8, 0}}) {
    m.write16(kGameMode, uint16_t(c.mode));
    m.write8(kPlace, c.place);
    m.write8(kState, 0);
    EXPECT_FALSE(run(1));
    EXPECT_EQ(m.read32(kScroll), c.scroll) << c.mode << " " << int(c.place);
    EXPECT_EQ(m.read8(kState), 1u);
  }
  EXPECT_EQ(m.read16(0x25F800C4), 0x2D0u);
  EXPECT_EQ(m.read16(0x060AA8B2), 0x303u);
  EXPECT_EQ(m.read16(0x25F800FA), 0x0606u);
}

// The new entry is drawn again in the highlighted table with the place of the first equal time,
// so its copy matches its own row.
TEST_F(BestTimesScreen, NewEntrySharesThePlaceOfEqualTimesInItsHighlightedCopy) {
  for (uint32_t i : {1u, 2u, 3u}) m.write32(kView + 8 * i, 0x00012000);
  m.write8(kPlace, 3);
  sentinel(0x25E3A48E + 3 * 256, 64);
  sentinel(0x25E3C48E + 3 * 256, 64);
  EXPECT_FALSE(run(1));
  for (uint32_t i = 0; i < 64; i += 2)
    EXPECT_EQ(m.read16(0x25E3A48E + 3 * 256 + i), m.read16(0x25E3C48E + 3 * 256 + i)) << i;
  EXPECT_EQ(m.read16(0x25E3C48E + 2 * 256 + 2), m.read16(0x25E3C48E + 1 * 256 + 2));  // both place 2
}

// After a name entry: 20 fields, the scroll in to the target 0, then Right chooses the replay,
// Down scrolls the long list by 16 in eight fields, Up back, and a confirm fades the screen out.
TEST_F(BestTimesScreen, PadScriptChoosesTheReplayScrollsAndFadesOut) {
  m.write16(kGameMode, 0);
  m.write8(kPlace, 255);
  play({{3, 0x8000}, {3, 0x2000}, {3, 0x1000}, {3, 0x0400}});
  EXPECT_TRUE(run(300)) << "the best-times screen did not end within 300 fields";
  EXPECT_EQ(fields_in(1), 20u);
  EXPECT_EQ(m.read8(kChoice), 1u);
  EXPECT_EQ(m.read32(kModePointer), kRace);
  EXPECT_EQ(m.read8(kRaceKind), 2u);
  EXPECT_EQ(m.read16(kReplayCells), 0x6002u);
  EXPECT_EQ(m.read16(kGoOnCells), 0x3001u);
  EXPECT_EQ(m.read32(kScroll), 0u);  // down 16 and back
  EXPECT_EQ(m.read16(kScreenScroll), 0u);
  EXPECT_EQ(m.read8(kState), 4u);
  EXPECT_EQ(m.read32(kFadeValue), 0u);
  EXPECT_EQ(m.read8(kSceneFlags) & kSceneEnd, 0u);
  EXPECT_EQ(m.read16(kKex2TvMode) & 0x8000, 0u);  // display off
}

TEST_F(BestTimesScreen, LongListScrollsSixteenInEightFieldsAndStopsAtItsEnds) {
  m.write16(kGameMode, 0);
  m.write8(kPlace, 12);  // scroll 128: down does nothing
  play({{3, 0x2000}, {3, 0x1000}});
  EXPECT_FALSE(run(200));
  EXPECT_EQ(m.read32(kScroll), 112u);
  EXPECT_EQ(m.read16(kScreenScroll), 112u);
  EXPECT_EQ(fields_in(5), 0u);
  EXPECT_EQ(fields_in(6), 7u);  // the first step is taken in state 3
  EXPECT_EQ(m.read8(kState), 3u);
}

TEST_F(BestTimesScreen, GoingOnLeadsToThePictureScreenOrBackToTheRace) {
  for (const auto& [result, successor] : {std::pair{0u, kPictureScreen}, {12u, kRace}}) {
    m.write8(kResultByte, result);
    m.write8(kChoice, 1);
    m.write8(kState, 3);
    play({{3, 0x4000}});
    EXPECT_FALSE(run(3));
    EXPECT_EQ(m.read8(kChoice), 0u);
    EXPECT_EQ(m.read32(kModePointer), successor);
    EXPECT_EQ(m.read8(kRaceKind), 0u);
    EXPECT_EQ(m.read16(kGoOnCells), 0x6001u);
  }
}

// Without a name entry the race's own list is shown: a fade in from black, the rows behind
// darkened in four steps, then the scroll in.
TEST_F(BestTimesScreen, WithoutANameEntryTheScreenFadesInAndDarkensBehind) {
  m.write16(kGameMode, 2);
  m.write16(kCourseNumber, 0);
  m.write32(0x06041010, kList);
  for (uint32_t i = 0; i < 8; ++i) write_longs(kList + 8 * i, {0x00020000 + i, 0x10010203});
  m.write8(kNoScreen, 1);
  m.write8(kPlace, 255);
  play({});
  EXPECT_FALSE(run(150));
  EXPECT_EQ(fields_in(7), 14u);  // 255 down by 20 below 0 in 13 passes
  EXPECT_EQ(fields_in(8), 4u);
  EXPECT_GT(fields_in(2), 0u);
  EXPECT_EQ(m.read8(kState), 3u);
  EXPECT_EQ(m.read16(0x25F8011A), uint16_t(-88));
  EXPECT_EQ(m.read16(0x25F8011E), uint16_t(-88));
  EXPECT_EQ(m.read16(0x25F80112), 8u);
  EXPECT_EQ(m.read16(0x25F80114), 0u);
  EXPECT_EQ(m.read32(0x060AA870), uint32_t(-8));
  EXPECT_NE(m.read16(kKex2TvMode) & 0x8000, 0u);
  // The race's list, not the view: its first row as the row writer draws it.
  f_06031144(kList, 0x25E50000, 1);
  for (uint32_t i = 0; i < 64; i += 2) EXPECT_EQ(m.read16(0x25E3C48E + i), m.read16(0x25E50000 + i)) << i;
}

TEST_F(BestTimesScreen, OutsideTheRaceModesTheScreenOnlyFadesOut) {
  m.write16(kGameMode, 4);
  m.write32(kFadeValue, 0);
  play({});
  EXPECT_TRUE(run(30));
  EXPECT_EQ(m.read32(kFadeValue), 0u);
  EXPECT_EQ(m.read16(0x25F80114), 0u);
  m.write32(kFadeValue, 0);
  play({{0, 0x0200}});
  EXPECT_TRUE(run(6));  // a confirm ends it at once
}

TEST_F(BestTimesScreen, AStateOutsideItsTableStops) {
  m.write8(kState, 9);
  m.field_limit = m.field + 2;
  EXPECT_EQ(fatal_text([&] { f_06031e40(); }), "0x06031e40: best-times state outside its table");
}

TEST_F(BestTimesScreen, SetUpDrawsTheEntryScreenMapsWithTheGoOnPromptChosen) {
  m.write8(kSceneFlags, kSceneDiscFiles);
  m.write16(0x06031CC0, 0xFFFF);  // an empty load list
  write_longs(0x0603231C, {0});   // no colours
  m.write16(kGameMode, 2);
  m.write16(kCourseNumber, 1);
  for (const auto& [offset, cell] : {std::pair{0x0283EA3Cu, 3u}, {0x0283E65Cu, 4u}, {0x0283E760u + 132, 5u},
                                     {0x0283E634u, 6u}})
    cell_block(kDiscBase + offset, 1, 1, cell, 2);
  m.write32(kPictureBase, 0);
  f_06031c88();
  EXPECT_EQ(m.read32(kPictureBase), kDiscBase);
  EXPECT_EQ(m.read16(0x25E40000), 0x7003u);
  EXPECT_EQ(m.read16(0x25E3830C), 0x7004u);
  EXPECT_EQ(m.read16(0x25E3809C), 0x7005u);
  EXPECT_EQ(m.read16(0x25E38C9A), 0x3006u);
  EXPECT_EQ(m.read16(kReplayCells), 0x3002u);
  EXPECT_EQ(m.read16(kGoOnCells), 0x6001u);
  EXPECT_EQ(m.read8(0x060AA80B), 1u);
  ASSERT_EQ(calls_to(0x060173AC).size(), 1u);
  EXPECT_EQ(calls_to(0x060173AC)[0][0], 1u);
}

// The end of the name entry picks the successor, sets up the screen when the name entry did not,
// and runs it (here in time attack, where it only fades out).
TEST_F(BestTimesScreen, EndOfTheNameEntryChoosesTheSuccessorAndRunsTheScreen) {
  struct Case {
    uint8_t pause_choice, result;
    uint32_t successor;
  };
  for (const Case c : {Case{0, 0, kPictureScreen}, {1, 0, 0x0601F978}, {1, 12, kRace}}) {
    m.write8(kSceneFlags, kSceneDiscFiles);
    m.write16(0x06031CC0, 0xFFFF);
    for (uint32_t offset : {0x0283EA3Cu, 0x0283E65Cu, 0x0283E6DCu, 0x0283E634u})
      cell_block(kDiscBase + offset, 1, 1, 1, 2);
    m.write16(kGameMode, 4);
    m.write8(kNoScreen, 1);
    m.write8(0x060AA821, c.pause_choice);
    m.write8(kResultByte, c.result);
    m.write8(kChoice, 1);
    m.write8(kState, 5);
    play({});
    EXPECT_TRUE(run_screen(40, f_06031bc4));
    EXPECT_EQ(m.read32(kModePointer), c.successor);
    EXPECT_EQ(m.read8(kChoice), 0u);
    EXPECT_EQ(m.read8(kState), 0u);
    EXPECT_EQ(m.read32(0x060E4000 + 12), 0x060B8C00u);
    EXPECT_EQ(m.read32(0x060E4000 + 16), 18u);
    EXPECT_EQ(m.read16(kGoOnCells), 0x6001u);  // the set-up ran
  }
}

}  // namespace
}  // namespace kelvarn::game
