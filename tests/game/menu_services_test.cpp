// The shared menu services: entry counts, leaving states, the hidden course code, line-scroll
// steppers and slides, panel row steppers, sprite movers and the car model views.
#include <string>
#include <vector>

#include <algorithm>

#include "game/call_guest.h"
#include "game/frame_words.h"
#include "game/held_codes.h"
#include "game/menu_work.h"
#include "game/port/page_06022000.h"
#include "game/port/page_06024000.h"
#include "game/port/page_06026000.h"
#include "game/port/page_06027000.h"
#include "game/port/page_06029000.h"
#include "game/port/page_0602e000.h"
#include "screen_fixture.h"

namespace kelvarn::game {
namespace {

// Exercises the services the menu states share, by seeding work RAM or the line-scroll tables,
// calling a service and checking the values it leaves. The setup mask and unlock flags become
// entry counts; the line and sprite steppers move values to a limit and report arrival; the panel
// functions build on the line steppers and use their reports to set the pace of a slide. Leaving
// states run a fade to its end before they write the exit word. Later expectations in a test often
// start from values that earlier calls left in the tables, so the order of the calls matters.
class MenuServicesTest : public ScreenTest {
 protected:
  // Line-scroll entries are four bytes long, and the 16-bit read in `nbg1` takes the high half,
  // where the steppers keep the signed whole part.
  uint32_t line(uint32_t table, uint32_t entry) { return table + 4 * entry; }
  int16_t nbg1(uint32_t entry) { return int16_t(m.read16(line(kNbg1LineScroll, entry))); }
};

TEST_F(MenuServicesTest, SetupCountIsTheMaskBitLength) {
  // The count is the position of the highest set bit, not the number of set bits: 0x05 has two
  // bits set but gives 3, so a gap below the last setup still counts.
  for (auto [mask, count] : {std::pair{0, 0}, std::pair{0x05, 3}, std::pair{0x0F, 4}, std::pair{0x80, 8}}) {
    SCOPED_TRACE(mask);
    m.write8(0x06040063, mask);
    EXPECT_EQ(f_06024ba0(), mask != 0);
    EXPECT_EQ(m.read8(0x0604002A), uint32_t(count));
  }
}

TEST_F(MenuServicesTest, EntryCountsFollowTheUnlocksAndSetups) {
  m.write8(kProgressFlags, kExtraCarFlag | kExtraCourseFlag);
  m.write8(0x06040063, 0x03);
  f_06029a00();
  f_06029a28();
  f_06029a50();
  EXPECT_EQ(m.read8(MenuWork::kSetupsExist), 1u);
  EXPECT_EQ(m.read8(MenuWork::kExtraCar), 1u);
  EXPECT_EQ(m.read8(MenuWork::kLastCarEntry), 3u);
  // The last index is the count less one: mask 0x03 gives two setups, numbered 0 and 1.
  EXPECT_EQ(m.read8(MenuWork::kLastSetup), 1u);
  EXPECT_EQ(m.read8(MenuWork::kExtraCourse), 1u);
  EXPECT_EQ(m.read8(MenuWork::kLastCourseEntry), 3u);
  m.write8(kProgressFlags, 0);
  EXPECT_EQ(f_06024b7c(), 0u);
  EXPECT_EQ(f_06024b8e(), 0u);
  m.write8(0x06040065 + 8 * 2 + 5, 7);  // slot 2's car
  m.write8(0x060F0001, 2);
  // Choice 3 equals the setup entry, so the flag byte becomes 1 and the car is read from the slot
  // named at 0x060F0001. Choice 2 is a car already: it comes back unchanged and the flag is
  // cleared.
  EXPECT_EQ(pick_setup_entry(3, 3, 0x060F0000, 0x060F0001), 7u);
  EXPECT_EQ(m.read8(0x060F0000), 1u);
  EXPECT_EQ(pick_setup_entry(2, 3, 0x060F0000, 0x060F0001), 2u);
  EXPECT_EQ(m.read8(0x060F0000), 0u);
}

TEST_F(MenuServicesTest, LeavingStatesWaitForTheFadeThenAskToLeave) {
  f_06024994();
  EXPECT_EQ(m.read32(MenuWork::kState), 0x0602767Eu);
  EXPECT_EQ(call_guest(0x06026F74), 0u);  // the same body under its other addresses
  int passes = 0;
  // The bound of 40 makes a fade that does not end fail the test instead of hanging it.
  while (m.read16(MenuWork::kExit) == 0 && passes < 40) {
    f_0602767e();
    ++passes;
  }
  EXPECT_EQ(passes, 16);  // 15 steps of 17 to 255, then the step that finds it there
  EXPECT_EQ(m.read16(MenuWork::kExit), 1u);
  m.write16(MenuWork::kExit, 0);
  // A fade of a single step: the first call reaches 17, the second finds it there and writes the
  // exit word, this time 2.
  f_0602253c(0, 17, 17);
  f_0602769c();
  EXPECT_EQ(m.read16(MenuWork::kExit), 0u);
  f_0602769c();
  EXPECT_EQ(m.read16(MenuWork::kExit), 2u);
}

TEST_F(MenuServicesTest, HiddenCourseCodeNeedsExactlyItsTwoButtons) {
  // The whole held word must equal the code, so one additional button is enough to refuse it.
  m.write16(kPadHeld1, kMirrorCode | 0x0800);
  f_06024a48();
  EXPECT_EQ(m.read8(kMirrorFlag), 0u);
  m.write16(kPadHeld1, kMirrorCode);
  f_06024a48();
  EXPECT_EQ(m.read8(kMirrorFlag), 1u);
}

TEST_F(MenuServicesTest, LineSteppersStopAtTheLimit) {
  m.write16(line(kNbg1LineScroll, 5), 150);
  m.write16(line(kNbg1LineScroll, 4), 100);
  // Entries are stepped downward from the first, here 5 and then 4. Entry 5 would reach 175 and is
  // held at 160, but the result reports the last entry, which has come to 125.
  EXPECT_EQ(f_060267c6(5, 2, 25, 160), 0u);  // the last entry 125 is not there yet
  EXPECT_EQ(nbg1(5), 160);
  EXPECT_EQ(nbg1(4), 125);
  EXPECT_EQ(f_060267c6(4, 1, 25, 160), 0u);
  EXPECT_EQ(nbg1(4), 150);
  EXPECT_EQ(f_060267c6(4, 1, 25, 160), 1u);  // +25 from 150 stops at 160 and reports it
  EXPECT_EQ(nbg1(4), 160);
  m.write16(line(kNbg0LineScroll, 9), uint16_t(-10));
  // For a negative step the clamp works from below: -10 - 25 = -35 is raised to -20 and counts as
  // arrived.
  EXPECT_EQ(f_06026818(9, 1, uint32_t(-25), uint32_t(-20)), 1u);
  EXPECT_EQ(int16_t(m.read16(line(kNbg0LineScroll, 9))), -20);
  m.write16(line(kNbg0LineScroll, 9), 300);
  EXPECT_EQ(f_060267d8(9, 1, uint32_t(-25), 400), 0u);  // up toward a limit above: kept
  EXPECT_EQ(int16_t(m.read16(line(kNbg0LineScroll, 9))), 275);
  // The fill also runs downward, over entries 8, 7 and 6, so its neighbours 9 and 5 keep their
  // values.
  f_060267a8(8, 3, 0xFFF0);
  EXPECT_EQ(nbg1(6), -16);
  EXPECT_EQ(nbg1(9), 0);
  EXPECT_EQ(nbg1(5), 160);
  f_060267b4(2, 1, 5);
  EXPECT_EQ(m.read16(line(kNbg0LineScroll, 2)), 5u);
  EXPECT_EQ(fatal_text([&] { f_06026808(3, 0, 1, 1); }),
            "0x06026808: line-scroll entry count 0 (the SH-2 loop would run 2^32 times)");
}

TEST_F(MenuServicesTest, SpriteMoversClampX) {
  constexpr uint32_t kWord = 0x060F0000;
  m.write32(kWord, 0x0012FFE6);  // x 18, y -26
  EXPECT_EQ(f_0602686e(uint32_t(-48), kWord, 8), 1u);
  // The limit is placed in the high half and the sign-extended y is added to it, so a negative y
  // borrows one from x: 0x00080000 + 0xFFFFFFE6 = 0x0007FFE6.
  EXPECT_EQ(m.read32(kWord), 0x0007FFE6u);  // x 7, y -26: L - 1 with a negative y
  m.write32(kWord, 0x00100020);
  EXPECT_EQ(f_0602686e(uint32_t(-4), kWord, 8), 0u);
  EXPECT_EQ(m.read32(kWord), 0x000C0020u);
  EXPECT_EQ(f_06026848(10, kWord, 0x20), 0u);
  EXPECT_EQ(m.read32(kWord), 0x00160020u);
  // The move from 22 by 10 lands exactly on 0x20, and equality already counts as arrival.
  EXPECT_EQ(f_06026848(10, kWord, 0x20), 1u);
  EXPECT_EQ(m.read32(kWord), 0x00200020u);
}

TEST_F(MenuServicesTest, SlideWritesAlternatePairsAndSkipsOneLine) {
  constexpr uint32_t kFirst = 0x25E7FE08;
  sentinel(kFirst, 0x60);
  // The first entry carries the slide's current offset, so it must be set before the call; the
  // sentinel there would be taken as the starting point.
  m.write16(kFirst, 0);
  EXPECT_EQ(f_0602e70c(kFirst, 2, 10), 512u);
  const int16_t expected[] = {24, 24, 24, 24, int16_t(0xA5A5), -24, -24, 24, 24, -24};
  for (uint32_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(int16_t(m.read16(kFirst + 4 * i)), expected[i]);
    if (i != 4) {
      EXPECT_EQ(m.read16(kFirst + 4 * i + 2), 0xA5A5u);  // the low halves untouched
    }
  }
  m.write16(kFirst, 500);
  // 500 + 24 passes the end, so the offset is held at 512 and the return value drops to 0; lines
  // moving the other way get -512.
  EXPECT_EQ(f_0602e70c(kFirst, 2, 4), 0u);
  EXPECT_EQ(int16_t(m.read16(kFirst)), 512);
  EXPECT_EQ(int16_t(m.read16(kFirst + 12)), -512);
  EXPECT_EQ(int16_t(m.read16(kFirst + 16)), 512);
  EXPECT_EQ(fatal_text([&] { f_0602e70c(kFirst, 2, 0); }),
            "0x0602e70c: line-scroll pair count 0 (the SH-2 loop would run 2^32 times)");
}

TEST_F(MenuServicesTest, SlideStatesRunThroughTheStepTable) {
  // The step table is read from guest memory, so it has to be filled before the state routine
  // runs.
  write_longs(0x0602E668, {0x0602E688, 0x0602E68E, 0x0602E6A8, 0x0602E6C8, 0x0602E702});
  m.write32(0x25E7FE10, 0xDEADBEEF);
  f_0602e5f0();
  EXPECT_EQ(m.read32(0x25E7FE10), 0u);
  EXPECT_EQ(m.read16(0x25F8009A), 50u);
  EXPECT_EQ(m.read32(0x25F800A0), 0x12F3FF00u);
  std::vector<uint32_t> states;
  for (int field = 0; field < 200 && m.read8(0x060A8C10) < 3; ++field) {
    f_0602e638();
    states.push_back(m.read8(0x060A8C10));
  }
  // 22 calls reach 512 in steps of 24 from 0 (the last one leaves state 2); then the 120-field
  // wait with the blink, whose last call leaves state 3.
  EXPECT_EQ(states.front(), 1u);
  // 21 steps give 504 and leave state 1 in place; the 22nd reaches 512 and is recorded as state 2.
  // With 119 more waiting calls and the one that leaves, that makes 21 + 120 + 1 = 142.
  EXPECT_EQ(std::count(states.begin(), states.end(), 1u), 21);
  EXPECT_EQ(std::count(states.begin(), states.end(), 2u), 120);
  EXPECT_EQ(states.size(), 142u);
  EXPECT_EQ(m.read8(0x060AAAC6), 120u);
  EXPECT_EQ(m.read16(0x060A8C30), 0u);
}

TEST_F(MenuServicesTest, PanelRowsStepWithGrowingRowsAndSlowingStep) {
  m.write16(MenuWork::kActiveRows, 2);
  m.write16(MenuWork::kPanelStep, 10);
  m.write16(MenuWork::kRepeats, 2);
  // Row 1 moves by 10 + 5 = 15, so two repeats put it exactly on the limit of 30 while row 0 is at
  // 20. One row's arrival is enough for a nonzero result.
  const uint32_t r = step_menu_panel_rows(true, 30, 5);
  EXPECT_EQ(nbg1(13), 20);  // row 0: step 10 twice
  EXPECT_EQ(nbg1(12), 20);
  EXPECT_EQ(nbg1(15), 30);  // row 1: step 15 twice, clamped at 30
  EXPECT_EQ(r, 0x0101u);
  advance_panel_slide(r, true);
  EXPECT_EQ(m.read16(MenuWork::kPanelStep), 10u);  // a row arrived: the step keeps
  EXPECT_EQ(m.read16(MenuWork::kActiveRows), 3u);
  // With no arrival and more than two active rows the step drops by one, from 10 to 9, while the
  // row count grows in either case.
  advance_panel_slide(0, true);
  EXPECT_EQ(m.read16(MenuWork::kPanelStep), 9u);
  EXPECT_EQ(m.read16(MenuWork::kActiveRows), 4u);
  m.write16(MenuWork::kActiveRows, 1);
  advance_panel_slide(0, false);
  EXPECT_EQ(m.read16(MenuWork::kPanelStep), 9u);  // a count of 2 or less only grows
  EXPECT_EQ(m.read16(MenuWork::kActiveRows), 2u);
  // The new slide starts with one active row and the negated step, so it runs backwards at the
  // pace the last one had reached.
  start_panel_slide(0x06012345);
  EXPECT_EQ(m.read32(MenuWork::kState), 0x06012345u);
  EXPECT_EQ(int16_t(m.read16(MenuWork::kPanelStep)), -9);
  EXPECT_EQ(m.read16(MenuWork::kActiveRows), 1u);
  m.write16(MenuWork::kRepeats, 1);
  // With a step of -9 the head goes from 0 to its limit of -5, while row 0 goes from 20 to 11. The
  // high byte reports the head, the low byte the rows.
  EXPECT_EQ(step_menu_panel(false, -5, 0), 0x0100u);  // the head (10, 9) arrives, row 0 not
  EXPECT_EQ(nbg1(10), -5);
  EXPECT_EQ(nbg1(13), 11);
  EXPECT_EQ(step_panel_rows_from(f_060267c6, 3, 1, 0, 100), 0u);
  EXPECT_EQ(nbg1(10), -4);  // entries 12, 11, 10 of the one active row
  EXPECT_EQ(step_setting_panel_rows(true, 20, 4, 0, 100) & 0xFF, 0u);
  EXPECT_EQ(nbg1(19), 4);
  EXPECT_EQ(step_panel_row_pairs(f_060267c6, 30, 2, 1, 3, 2), 0x0101u);
  EXPECT_EQ(nbg1(29), 2);  // row 0: entries 30 and 29, step 2
  EXPECT_EQ(nbg1(31), 3);  // row 1: entries 32 and 31, step 3 = the limit
}

uint32_t bcr1_during_draw = 0;
// Logs the block and the view, the two arguments the test compares, and puts 0 in place of the
// others.
uint32_t draw_stub(uint32_t block, uint32_t, uint32_t view, uint32_t) {
  screen_calls().push_back({0x060104F4, {block, 0, view, 0}});
  bcr1_during_draw = orv::Machine::instance().read16(0xFFFFFFE2);
  return 0;
}

TEST_F(MenuServicesTest, CarModelViewsTurnAndDrawOnTheirProcessor) {
  stub(0x060104F4, draw_stub);
  // A leftover angle proves that the set-up writes the turn itself; player 2's view starts at
  // 0x8000.
  m.write32(CarModelView::kMenuPlayer1 + CarModelView::kTurn, 5);
  f_06026510();
  EXPECT_EQ(m.read32(CarModelView::kMenuPlayer1 + CarModelView::kTurn), 0u);
  EXPECT_EQ(m.read32(CarModelView::kMenuPlayer2 + CarModelView::kTurn), 0x8000u);
  EXPECT_EQ(m.read32(CarModelView::kMenuPlayer2 + CarModelView::kDistance), 0x78000u);
  m.write32(MenuWork::kModelSprite, 0x00100020);
  m.write32(0x060A883C, 0x00300040);
  f_0602674c();
  const auto draws = calls_to(0x060104F4);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0][0], 0x060D1000u);
  EXPECT_EQ(draws[1][0], 0x060D1800u);  // the second CPU's job
  EXPECT_EQ(draws[1][2], CarModelView::kMenuPlayer2);
  // Player 2's model turns by -128 a pass, whereas player 1's turns by +128.
  EXPECT_EQ(m.read32(CarModelView::kMenuPlayer2 + CarModelView::kTurn), 0x8000u - 128);
  EXPECT_EQ(calls_to(0x060186E4).back()[0], 0x00300040u);
  m.write8(0x060AA813, 10);
  f_06026734(CarModelView::kMenuPlayer2);
  EXPECT_EQ(m.read8(CarModelView::kMenuPlayer2 + CarModelView::kCar), 10u);
  init_model_view(0x060E4000, 10, 0x8000);
  EXPECT_EQ(m.read32(0x060E4000 + CarModelView::kHeight), 0xFFFC0000u);
  m.one_field = true;
  m.sub = false;
  // In one-field mode the step of -182 is halved to -91 for this pass. The false argument marks
  // the view as not chosen and sends the drawing to 0x060104FC instead of 0x060104F4.
  turn_model_view(0x060E4000, false, -182, 0xFFA1FFE7, 0x060D1000);
  EXPECT_EQ(m.read32(0x060E4000 + CarModelView::kTurn), 0x8000u - 91);
  EXPECT_EQ(m.read8(0x060E4000 + CarModelView::kNotChosen), 1u);
  EXPECT_EQ(calls_to(0x060104FC).back(), (std::array<uint32_t, 4>{0x060D1000, 0, 0x060E4000, 0}));
}

TEST_F(MenuServicesTest, MainMenuModelsFollowThePanelWhileItSlides) {
  m.write16(MenuWork::kSliding, 1);
  m.write16(MenuWork::kPanelStep, 4);
  m.write32(MenuWork::kModelSprite, 0x00100020);
  m.write32(0x060A883C, 0x00300040);
  m.write16(MenuWork::kCursor, 1);
  f_06026574();
  // The panel step of 4 is taken from y in both sprite positions, so player 2's position keeps up
  // even on an entry where that car is not drawn.
  EXPECT_EQ(m.read32(MenuWork::kModelSprite), 0x0010001Cu);
  EXPECT_EQ(m.read32(0x060A883C), 0x0030003Cu);
  EXPECT_EQ(calls_to(0x060104F4).size(), 1u);  // player 2's car only on the two-player entry
  m.write16(MenuWork::kCursor, 2);
  m.write16(MenuWork::kSliding, 0);
  f_06026574();
  // The log was not cleared: one draw from the first pass and two from the second make three.
  EXPECT_EQ(calls_to(0x060104F4).size(), 3u);
  EXPECT_EQ(m.read32(MenuWork::kModelSprite), 0x0010001Cu);
  // Two passes of 128 each; player 1's model turns on both entries, whether the panel slides or
  // not.
  EXPECT_EQ(m.read32(CarModelView::kMenuPlayer1 + CarModelView::kTurn), 256u);
}

}  // namespace
}  // namespace kelvarn::game
