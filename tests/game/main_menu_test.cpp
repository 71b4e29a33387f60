// The main menu run from its set-up to its end: the cursor with the two-player skip, the confirm
// sequence, the successor by the cursor and the two hidden codes.
#include <algorithm>
#include <string>
#include <vector>

#include "game/call_guest.h"
#include "game/frame_words.h"
#include "game/held_codes.h"
#include "game/menu_work.h"
#include "game/port/page_06022000.h"
#include "game/port/page_06023000.h"
#include "screen_fixture.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kSetupRoutine = 0x060F9000;  // each entry's screen set-up, a test handler
constexpr uint32_t kBlock = 0x060F0000;         // a 1 x 1 cell block
constexpr uint32_t kTitles = 0x25E60000, kPagePicture = 0x25E61000;
// Lists that use this base store the block's address less the base, modulo 2^32: 0x060F0000
// becomes 0x086AC000, and adding the base wraps back to the block.
constexpr uint32_t kDiscBase = 0xFDA44000;
constexpr uint16_t kSequence[5] = {0x0040, 0x0020, 0x0010, 0x0020, 0x0040};  // X Y Z Y X

int setups_run = 0;
uint32_t count_setup(uint32_t, uint32_t, uint32_t, uint32_t) {
  ++setups_run;
  return 0;
}

using Script = std::vector<uint16_t>;

// One field of each word, each press followed by a field with nothing held.
Script presses(std::initializer_list<uint16_t> words) {
  // Two presses make 28 fields: 24 idle ones, then each word with its release.
  Script s(24, 0);  // the opening fade
  for (uint16_t w : words) {
    s.push_back(w);
    s.push_back(0);
  }
  return s;
}

class MainMenuTest : public ScreenTest {
 protected:
  // Fills the guest tables the menu reads with small stand-alone data: six set-up routines that
  // all lead to the counter, the hidden sequence, and picture lists of one entry. The test of all
  // cases also calls it directly to start each case afresh.
  void SetUp() override {
    ScreenTest::SetUp();
    stub(kSetupRoutine, count_setup);
    setups_run = 0;
    m.write8(kSceneFlags, kSceneDiscFiles);
    write_longs(0x06022B44, {0x00100020, 0x00300040});
    write_words(0x06022B4C, {1, 2, 3, 4, 5, 6, 7, 8});
    for (uint32_t i = 0; i < 5; ++i) m.write16(0x06022D80 + 2 * i, kSequence[i]);
    for (uint32_t i = 0; i < 6; ++i) m.write32(0x06022FA0 + 4 * i, 0x25E29000 + 0x100 * i);
    for (uint32_t i = 0; i < 6; ++i) m.write32(0x06023074 + 4 * i, kSetupRoutine);
    cell_block(kBlock, 1, 1, 0x00010002, 4);
    // Every picture list one entry long; titles and pictures land in two watched places.
    for (uint32_t list : {0x06023600u, 0x06023610u, 0x06023620u, 0x06023898u, 0x060237D8u, 0x06023838u,
                          0x060238F8u, 0x06023908u})
      placement_list(list, {{kBlock - kDiscBase, kTitles, list == 0x06023610 ? 1u : 0u}});
    // These two lists hold the block's address itself, without the base taken off. The last value
    // picks the form of the copy: 0 writes a tile map, 1 copies longs.
    placement_list(0x060239C8, {{kBlock, kPagePicture, 0}});
    placement_list(0x060239D8, {{kBlock, kPagePicture + 0x80, 1}});
  }

  struct Result {
    int32_t cursor;
    uint32_t successor;
    std::vector<uint32_t> sounds;
    uint8_t progress;
  };

  // Runs the menu from set-up to exit. The kept cursor is written first because set-up starts from
  // it, and the pad script is installed after set-up so that its first field meets the loop. The
  // successor is whatever the mode pointer holds once the loop returns.
  Result run(bool second_pad, int16_t kept_cursor, const Script& script) {
    m.pad_connected[1] = second_pad;
    m.write16(MenuWork::kKeptCursor, uint16_t(kept_cursor));
    f_06022894();
    EXPECT_EQ(m.read32(kModePointer), 0x06022B5Cu);
    std::vector<std::pair<uint16_t, uint16_t>> fields;
    for (uint16_t w : script) fields.push_back({w, 0});
    pad_script(fields);
    // A menu that never ends raises StopRun after 2000 fields, which is reported as a failure with
    // the cursor and state.
    m.field_limit = m.field + 2000;
    try {
      f_06022b5c();
    } catch (const orv::Machine::StopRun&) {
      ADD_FAILURE() << "the loop did not end; cursor " << m.read16(MenuWork::kCursor) << " state " << std::hex
                    << m.read32(MenuWork::kState);
    } catch (const orv::FatalError& e) {
      ADD_FAILURE() << e.message;
    }
    return {int16_t(m.read16(MenuWork::kCursor)), m.read32(kModePointer), sounds(), uint8_t(m.read8(kProgressFlags))};
  }
};

struct MenuCase {
  const char* name;
  bool second_pad;
  int16_t kept_cursor;
  Script script;
  int32_t cursor;
  uint32_t successor;
  std::vector<uint32_t> sounds;
  uint8_t progress;
};

// In these cases 0x2000 moves down and 0x1000 up, with sound 72; both together don't move. Any of
// 0x0200, 0x0400 and 0x0800 confirms with sound 74, and 71 follows except on entry 0. Entry 2 is
// passed over when no second pad is connected, so down from 1 gives 3. One wrong press inside the
// sequence spoils it, and the held code must match exactly, with no further button down.
TEST_F(MainMenuTest, RunsToItsEndAndChoosesTheSuccessor) {
  const std::vector<MenuCase> cases = {
      {"downFrom1SkipsTwoPlayer", false, 1, presses({0x2000, 0x0400}), 3, 0x06026A30, {72, 74, 71}, 0},
      {"downFrom1WithSecondPad", true, 1, presses({0x2000, 0x0400}), 2, 0x06028A10, {72, 74, 71}, 0},
      {"upFrom0Wraps", true, 0, presses({0x1000, 0x0800}), 5, 0x06032F60, {72, 74, 71}, 0},
      {"upAndDownStay", true, 3, presses({0x3000, 0x0200}), 3, 0x06026A30, {74, 71}, 0},
      {"confirmOn0", true, 0, presses({0x0400}), 0, 0x0601F978, {74}, 0},
      {"confirmOn4", true, 4, presses({0x0400}), 4, 0x0602CC74, {74, 71}, 0},
      {"wrongPressMidSequence", true, 0,
       presses({kSequence[0], kSequence[1], 0x0080, kSequence[2], kSequence[3], kSequence[4], 0x0400}), 0,
       0x0601F978, {74}, 0},
      {"wholeSequence", true, 0,
       presses({kSequence[0], kSequence[1], kSequence[2], kSequence[3], kSequence[4], 0x0400}), 0, 0x0601F978,
       {74}, kExtraCarFlag},
      {"heldCode", true, 0, presses({kExtraCourseCode, 0x0400}), 0, 0x0601F978, {74}, kExtraCourseFlag},
      {"heldCodeWithAnotherButton", true, 0, presses({kExtraCourseCode | 0x0040, 0x0400}), 0, 0x0601F978, {74}, 0},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a fresh start the flag won by wholeSequence could still be set in heldCode, which
    // expects kExtraCourseFlag and nothing else.
    SetUp();
    const Result r = run(c.second_pad, c.kept_cursor, c.script);
    EXPECT_EQ(r.cursor, c.cursor);
    EXPECT_EQ(r.successor, c.successor);
    EXPECT_EQ(r.sounds, c.sounds);
    EXPECT_EQ(r.progress, c.progress);
    EXPECT_EQ(m.read16(MenuWork::kKeptCursor), uint32_t(c.cursor));
    // Entry 0 differs from the rest: its successor leaves the music on, and no screen set-up is
    // run for it.
    EXPECT_EQ(m.read8(kMusicOn), c.successor == 0x0601F978 ? 1u : 0u);
    EXPECT_EQ(setups_run, c.cursor == 0 ? 0 : 1);
    EXPECT_FALSE(m.read8(kSceneFlags) & kSceneEnd);
    EXPECT_EQ(m.read16(MenuWork::kConfirm), 0u);
  }
}

TEST_F(MainMenuTest, ConfirmSequenceScrollsToExactly224AndWaitsTenFrames) {
  m.pad_connected[1] = true;
  m.write16(MenuWork::kKeptCursor, 4);
  pad_script({{0, 0}});
  f_06022894();
  // Run the states one pass at a time after the confirm, as the loop does.
  m.write32(MenuWork::kState, 0x06022DD8);
  // The press is written straight into the pad word because the states are called here without the
  // loop. It is cleared after one call so that later states don't see it again.
  m.write16(kPadPressed1, 0x0400);
  call_guest(m.read32(MenuWork::kState));
  m.write16(kPadPressed1, 0);
  std::vector<uint32_t> states;
  int frames_after_pair = -1;
  // The bound of 400 passes ends the test even if a state never hands on; the check of kExit then
  // fails.
  for (int pass = 0; pass < 400 && m.read16(MenuWork::kExit) == 0; ++pass) {
    call_guest(m.read32(MenuWork::kState));
    states.push_back(m.read32(MenuWork::kState));
    // Counted before the test below, so the pass that installs 0x060233D4 is 0 and the next is 1.
    // The expected 10 means that kExit is set on the tenth pass after it.
    if (frames_after_pair >= 0) ++frames_after_pair;
    if (m.read32(MenuWork::kState) == 0x060233D4 && frames_after_pair < 0) frames_after_pair = 0;
  }
  EXPECT_EQ(m.read16(MenuWork::kExit), 1u);
  EXPECT_EQ(frames_after_pair, 10);
  // Both scroll words must stop on 224 itself; a step that overshot would show here.
  EXPECT_EQ(m.read16(0x060A8892), 224u);
  EXPECT_EQ(m.read16(0x060B9048), 224u);
  EXPECT_EQ(m.read16(MenuWork::kSliding), 0u);
  EXPECT_EQ(m.read16(MenuWork::kAnimating), 1u);
  EXPECT_EQ(m.read16(kPlaneEnableShadow), 31u);
  EXPECT_EQ(m.read16(kPagePicture), 0x0001u);  // the records page picture: its tile map
  EXPECT_EQ(m.read32(kPagePicture + 0x80), 0x00010001u);  // and its long copy of one long
  // The states are checked for having been reached, not for their order.
  for (uint32_t s : {0x0602302Cu, 0x0602308Cu, 0x060230B8u, 0x060231F0u, 0x06023266u, 0x060232EEu, 0x0602337Eu})
    EXPECT_NE(std::find(states.begin(), states.end(), s), states.end()) << std::hex << s;
}

TEST_F(MainMenuTest, SetUpSkipsTheOpeningFadeWhenAskedToLeaveToTheRace) {
  // A kExit of 2 on entry suppresses the fade. Set-up is then repeated with 0 in the same memory,
  // so this word alone accounts for the difference.
  m.write16(MenuWork::kExit, 2);
  pad_script({{0, 0}});
  f_06022894();
  EXPECT_FALSE(m.read8(kSceneFlags) & kSceneFade);
  m.write16(MenuWork::kExit, 0);
  f_06022894();
  EXPECT_TRUE(m.read8(kSceneFlags) & kSceneFade);
  EXPECT_EQ(m.read16(0x25F80050 + 14), 8u);
  // This is the second long that SetUp put at 0x06022B44, so set-up has copied the table and not
  // just its first entry.
  EXPECT_EQ(m.read32(MenuWork::kModelSprite2), 0x00300040u);
  EXPECT_EQ(m.read16(MenuWork::kCountdownSteps), 1000u);
  EXPECT_EQ(calls_to(0x060173AC).front(), (std::array<uint32_t, 4>{3, 70, 0, 0}));
}

}  // namespace
}  // namespace kelvarn::game
