// The race's pause menu step by step: opening and resuming (with their group rows), the X+Y+Z
// hide toggle, the cursor's bounds, Start choosing a row's race state, the highlight's 8-pass
// blink, quitting with its fade and the end of the race screen.
#include <vector>

#include "game/call_guest.h"
#include "game/camera_records.h"
#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/port/page_06011000.h"
#include "game/port/page_06013000.h"
#include "game/race_pause.h"
#include "game/start_fade.h"
#include "screen_fixture.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kSoundPause = 0x06017474, kSoundResume = 0x060174EC;
constexpr uint32_t kBlockBytes = 8 * 128;  // the block's eight rows

class RacePauseTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    stub(kSoundPause, keeping_stub<kSoundPause>);
    stub(kSoundResume, keeping_stub<kSoundResume>);
    for (uint32_t i = 0; i < 64; ++i) m.write8(PauseMenu::kBlockSource + i, uint8_t(i + 1));
    // Row r is the block's rows 2r + 1 and 2r + 2.
    for (uint32_t r = 0; r < 3; ++r) {
      m.write32(PauseMenu::kRowTargets + 4 * r, PauseMenu::kBlock + 128 * (2 * r + 1));
      m.write32(PauseMenu::kRowSources + 4 * r, PauseMenu::kBlockSource + 8 * (2 * r + 1));
    }
    m.write8(PauseMenu::kRowStates + 0, 0x0C);
    m.write8(PauseMenu::kRowStates + 1, 0x0E);
    m.write8(PauseMenu::kRowStates + 2, 0x10);
  }

  uint16_t block_cell(uint32_t row, uint32_t column) { return uint16_t(m.read16(PauseMenu::kBlock + 128 * row + 2 * column)); }
  bool block_drawn() {
    for (uint32_t r = 0; r < 8; ++r)
      for (uint32_t c = 0; c < 8; ++c)
        if ((block_cell(r, c) & 0xEFFF) != PauseMenu::kCellBase + 8 * r + c + 1) return false;
    return true;
  }
  bool block_clear() {
    for (uint32_t r = 0; r < 8; ++r)
      for (uint32_t c = 0; c < 8; ++c)
        if (block_cell(r, c) != 0) return false;
    return true;
  }
  // One paused step with player 1's pad words.
  void step(uint16_t held, uint16_t pressed) {
    m.write16(kPadHeld1, held);
    m.write16(kPadPressed1, pressed);
    f_060113dc();
  }
  uint8_t cursor() { return m.read8(PauseMenu::kCursor); }
};

TEST_F(RacePauseTest, OpeningDrawsTheBlockAndResumingClearsItUnderEveryGroupAddress) {
  for (uint32_t open : {0x0600D828u, 0x0600E9C8u, 0x0601132Cu}) {
    screen_calls().clear();
    for (uint32_t a = PauseMenu::kCursor; a <= PauseMenu::kFlags; ++a) m.write8(a, 0x55);
    sentinel(PauseMenu::kBlock, kBlockBytes);
    call_guest(open);
    EXPECT_EQ(calls_to(kSoundPause).size(), 1u) << std::hex << open;
    for (uint32_t a = PauseMenu::kCursor; a <= PauseMenu::kFlags; ++a) EXPECT_EQ(m.read8(a), 0) << std::hex << a;
    EXPECT_EQ(m.read8(PauseMenu::kPlayer), 0);  // the pausing player is the race frame's to set
    EXPECT_TRUE(block_drawn());
    EXPECT_EQ(block_cell(0, 0), 0x0369);
    EXPECT_EQ(m.read8(kRaceState), kRacePaused);
    // Only the 8 x 8 block was written.
    EXPECT_EQ(changed_cells(PauseMenu::kBlock, kBlockBytes, 2).size(), 64u);
  }
  for (uint32_t resume : {0x0600D868u, 0x0600EA08u, 0x0601149Cu}) {
    screen_calls().clear();
    f_06013bb0();
    call_guest(resume);
    EXPECT_EQ(calls_to(kSoundResume).size(), 1u) << std::hex << resume;
    EXPECT_TRUE(block_clear());
    EXPECT_EQ(m.read8(kRaceState), kRaceRacing);
  }
}

TEST_F(RacePauseTest, XYZTogglesTheBlockOnceAHoldAndAnyPressShowsItAgain) {
  struct Step {
    uint16_t held, pressed;
    bool hidden;
  };
  const std::vector<Step> script = {
      {0x0070, 0x0070, true},   // first step of the combination hides
      {0x0070, 0x0000, true},   // holding longer does nothing
      {0x0070, 0x0000, true},
      {0x0000, 0x0000, true},   // released: still hidden
      {0x0000, 0x0000, true},
      {0x0400, 0x0400, false},  // any press shows it again
      {0x0400, 0x0000, false},
      {0x0000, 0x0000, false},
      {0x0070, 0x0070, true},   // holding again hides
      {0x0000, 0x0000, true},
      {0x0070, 0x0070, false},  // and the combination itself shows it
      {0x0070, 0x0000, false},
      {0x0074, 0x0004, false},  // more than X, Y and Z is no combination
  };
  f_06013ba4();
  for (size_t i = 0; i < script.size(); ++i) {
    step(script[i].held, script[i].pressed);
    EXPECT_EQ((m.read8(PauseMenu::kFlags) & PauseMenu::kHidden) != 0, script[i].hidden) << "step " << i;
    EXPECT_EQ(script[i].hidden ? block_clear() : block_drawn(), true) << "step " << i;
    EXPECT_EQ(m.read16(kPadPressed1), 0u) << "step " << i;
  }
}

TEST_F(RacePauseTest, TheShowingPressChoosesNothing) {
  f_06013ba4();
  step(0x0070, 0x0070);
  step(0x0000, 0x0000);
  step(0x0800, 0x0800);  // Start shows the menu and is used up by it
  EXPECT_EQ(m.read8(kRaceState), 0);
  step(0x0000, 0x2000);  // the menu is shown: Down moves
  EXPECT_EQ(cursor(), 1);
}

TEST_F(RacePauseTest, TheCursorStopsAtBothEndsAndStartStoresItsRowsState) {
  f_06013ba4();
  m.write8(kRaceState, kRacePaused);
  const struct {
    uint16_t pressed;
    uint8_t cursor;
  } script[] = {{0x1000, 0}, {0x2000, 1}, {0x2000, 2}, {0x2000, 2}, {0x1000, 1}, {0x1000, 0}, {0x1000, 0}};
  for (const auto& s : script) {
    step(s.pressed, s.pressed);
    EXPECT_EQ(cursor(), s.cursor);
    EXPECT_EQ(m.read8(kRaceState), kRacePaused);
  }
  for (uint8_t row = 0; row < 3; ++row) {
    m.write8(PauseMenu::kCursor, row);
    step(0x0800, 0x0800);
    EXPECT_EQ(m.read8(kRaceState), m.read8(PauseMenu::kRowStates + row));
  }
}

TEST_F(RacePauseTest, PlayerTwosPadDrivesThePauseItOpened) {
  f_06013ba4();
  m.write8(PauseMenu::kPlayer, 1);
  step(0x2000, 0x2000);  // player 1's Down is not the pausing player's
  EXPECT_EQ(cursor(), 0);
  m.write16(kPadPressed2, 0x2000);
  f_060113dc();
  EXPECT_EQ(cursor(), 1);
  EXPECT_EQ(m.read16(kPadPressed1), 0u);
  EXPECT_EQ(m.read16(kPadPressed2), 0u);
}

TEST_F(RacePauseTest, TheHighlightBlinksEightPassesOnAndEightOff) {
  f_06013ba4();
  auto lit = [&](uint32_t row) { return (block_cell(2 * row + 1, 0) & PauseMenu::kHighlight) != 0; };
  for (int pass = 0; pass < 32; ++pass) {
    step(0, 0);
    EXPECT_EQ(lit(0), pass % 16 < 8) << "pass " << pass;
    EXPECT_EQ(block_cell(2, 7) & 0xEFFF, PauseMenu::kCellBase + 24);  // the row's second line
  }
  // Moving the cursor draws the old row plain and starts the new row lit.
  step(0x2000, 0x2000);
  EXPECT_FALSE(lit(0));
  EXPECT_TRUE(lit(1));
  EXPECT_EQ(m.read8(PauseMenu::kDrawnRow), 1);
  EXPECT_TRUE(block_drawn());
  // Only the three rows' cells ever change.
  sentinel(PauseMenu::kBlock, kBlockBytes);
  m.write8(PauseMenu::kDrawnRow, 2);
  step(0, 0);
  std::vector<uint32_t> expect;
  for (uint32_t r : {3u, 4u, 5u, 6u})
    for (uint32_t c = 0; c < 8; ++c) expect.push_back(PauseMenu::kBlock + 128 * r + 2 * c);
  EXPECT_EQ(changed_cells(PauseMenu::kBlock, kBlockBytes, 2), expect);
}

TEST_F(RacePauseTest, QuitFadesOutAndTheScreenEndsOnceNoFadeRuns) {
  f_06013ba4();
  m.write16(0x0600588C + 20 * 1, 30);  // preset 1's period
  m.write16(kPadPressed1, 0x0800);
  m.write16(kPadPressed2, 0x0800);
  m.write8(kSceneFlags, 0);
  f_060114b4();
  EXPECT_TRUE(block_clear());
  EXPECT_EQ(m.read8(kRaceState), kRaceLeaving);
  EXPECT_EQ(m.read16(FadeState::kPeriod), 30u);
  EXPECT_EQ(m.read16(kPadPressed1) | m.read16(kPadPressed2), 0u);
  ASSERT_NE(m.read8(kSceneFlags) & kSceneFade, 0);
  m.write16(kPadPressed2, 0x0100);
  f_060114d4();
  EXPECT_EQ(m.read8(kSceneFlags) & kSceneEnd, 0);
  EXPECT_EQ(m.read16(kPadPressed2), 0u);
  m.write8(kSceneFlags, uint8_t(m.read8(kSceneFlags) & ~kSceneFade));
  f_060114d4();
  EXPECT_NE(m.read8(kSceneFlags) & kSceneEnd, 0);
}

}  // namespace
}  // namespace kelvarn::game
