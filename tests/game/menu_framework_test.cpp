// The menu framework: the pad reader with auto-repeat, the wrap-around cursors, the fades, the
// cell writers and placement lists, and the select form of the screen loop.
#include <string>
#include <vector>

#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/port/page_06022000.h"
#include "game/port/page_06024000.h"
#include "game/port/page_0602d000.h"
#include "game/screen_loops.h"
#include "game/start_fade.h"
#include "screen_fixture.h"

namespace kelvarn::game {
namespace {

// Drives the menu code on an emulated machine: each test writes pad words, work fields or source
// blocks into memory, runs routines named after their guest addresses, then compares return values
// and memory. The pad reader turns held directions into steps and presses into a confirm value,
// the cursor routines apply such steps, and the fade stepper moves the colour offsets pass by
// pass. The two loop tests run a whole screen through a stubbed state that raises the ending
// condition itself. Those stubs are plain functions with global counters, which a test must reset
// before it starts its loop.
class MenuFrameworkTest : public ScreenTest {};

// One pass of the reader: the held and pressed words of player 1 and the expected result.
struct RepeatPass {
  // A pressed bit reaches the result in its own pass whatever the countdown says; held directions
  // reach it on an acting pass.
  uint16_t held, pressed;
  // The result is a sign-extended 16-bit word: Right alone, 0x8000, comes back as 0xFFFF8000,
  // while Left, 0x4000, keeps a zero upper half.
  uint32_t result;
};

// Right held from pass 1 acts on passes 1, 33, 42, 51 and 60; Up added on pass 61 joins only
// when the countdown runs out (pass 69); Left on pass 70 is a new direction and acts at once.
// A press of B in the middle acts in its pass only.
std::vector<RepeatPass> repeat_table() {
  std::vector<RepeatPass> t;
  for (int pass = 1; pass <= 60; ++pass) {
    // The first repeat comes 32 passes after the press, 1 + 32 = 33, and later ones 9 apart: 42,
    // 51, 60.
    const bool acts = pass == 1 || pass == 33 || pass == 42 || pass == 51 || pass == 60;
    const uint16_t pressed = pass == 20 ? 0x0100 : 0;
    // Pass 20 yields just 0x0100, and pass 33 still acts, so a button press neither waits for the
    // countdown nor restarts it.
    t.push_back({0x8000, pressed, (acts ? 0xFFFF8000u : 0u) | pressed});
  }
  // Pass 60 reloaded the countdown with 9, so it runs out on 60 + 9 = 69. Right stays held inside
  // 0x9000, which is why adding Up does not restart it and passes 61 to 68 give 0.
  for (int pass = 61; pass <= 69; ++pass) t.push_back({0x9000, 0, pass == 69 ? 0xFFFF9000u : 0u});
  // Left shares no bit with the 0x9000 held before, so it does not wait for the countdown reloaded
  // on pass 69.
  t.push_back({0x4000, 0, 0x00004000u});
  return t;
}

TEST_F(MenuFrameworkTest, AutoRepeatActsOnThePressThenAfter32ThenEvery9Passes) {
  f_0602d504();
  const std::vector<RepeatPass> table = repeat_table();
  ASSERT_EQ(table.size(), 70u);
  for (size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE("pass " + std::to_string(i + 1));
    m.write16(kPadHeld1, table[i].held);
    m.write16(kPadPressed1, table[i].pressed);
    EXPECT_EQ(uint32_t(f_0602d524(0)), table[i].result);
  }
}

TEST_F(MenuFrameworkTest, ReleaseActsAtOnceAndChangeRestartsTheFirstDelay) {
  f_0602d504();
  // The pressed words are left alone here, so a nonzero result comes from the reader's own
  // comparison with the last directions, not from a press word.
  auto read = [&](uint16_t held2, uint16_t held1 = 0) {
    m.write16(kPadHeld1, held1);
    m.write16(kPadHeld2, held2);
    return uint32_t(f_0602d524(1));
  };
  EXPECT_EQ(read(0x2000), 0x2000u);  // player 2's Down, pressed
  EXPECT_EQ(read(0x2000, 0x8000), 0u);  // player 1's words do not count
  EXPECT_EQ(read(0), 0u);
  EXPECT_EQ(read(0x2000), 0x2000u);  // after a one-pass release: at once
  EXPECT_EQ(read(0x1000), 0x1000u);  // Down to Up: a new direction
  // The change to Up reloads the long delay: 31 passes stay silent and the 32nd acts.
  for (int i = 0; i < 31; ++i) EXPECT_EQ(read(0x1000), 0u);
  EXPECT_EQ(read(0x1000), 0x1000u);  // the first delay of 32 again
  // The repeat that just acted swapped the first delay of 32 for the short one of 9.
  EXPECT_EQ(m.read16(PadRepeat::kPlayer2 + PadRepeat::kCountdown), 9u);
  EXPECT_EQ(m.read16(PadRepeat::kPlayer1 + PadRepeat::kLast), 0xFFFFu);  // player 1's record untouched
}

// `which` picks the first or second cursor of the chosen player; `expected` is both the return
// value and the stored cursor.
struct WrapCase {
  bool player2;
  uint32_t which;
  int16_t cursor, step;
  int32_t expected;
};

TEST_F(MenuFrameworkTest, CursorsWrapBetweenInclusiveBounds) {
  // With bounds 0 and 5, a step of -1 from 0 lands on 5 and a step of 1 from 5 lands on 0; 3 and 2
  // move without wrapping.
  for (const WrapCase& c : {WrapCase{false, 0, 0, -1, 5}, WrapCase{false, 0, 5, 1, 0}, WrapCase{false, 0, 3, 1, 4},
                            WrapCase{false, 1, 2, -1, 1}, WrapCase{true, 0, 0, -1, 5}, WrapCase{true, 1, 5, 1, 0}}) {
    SCOPED_TRACE(std::to_string(c.cursor) + " by " + std::to_string(c.step));
    const uint32_t cursor = c.player2 ? (c.which ? MenuWork::kSecondCursor2 : MenuWork::kCursor2)
                                      : (c.which ? MenuWork::kSecondCursor : MenuWork::kCursor);
    m.write16(cursor, uint16_t(c.cursor));
    m.write16(c.player2 ? MenuWork::kStep2 : MenuWork::kStep, uint16_t(c.step));
    // A routine that took the wrong player's step would move by 7 and miss the expected cursor.
    m.write16(c.player2 ? MenuWork::kStep : MenuWork::kStep2, 7);  // the other player's step
    // The upper bound goes before the lower one, and both ends are valid cursor values.
    EXPECT_EQ(c.player2 ? f_06022e92(c.which, 5, 0) : f_06022e7a(c.which, 5, 0), c.expected);
    EXPECT_EQ(int16_t(m.read16(cursor)), c.expected);
  }
}

// The menus' pad reading by kind: (kind, pad) to (vertical, horizontal, confirm).
struct KindCase {
  // Kind 0 gives a vertical step, kind 1 a horizontal one, and kind 2 gives both, with Right
  // counting as 2 instead of 1.
  uint32_t kind;
  uint16_t held, pressed;
  int16_t vertical, horizontal, confirm;
};

TEST_F(MenuFrameworkTest, PadReadingKindsGiveStepsAndConfirm) {
  // Opposite directions held together cancel: 0x3000 is Up with Down, 0xC000 is Left with Right.
  // In 0x0500 the confirming bit 0x0400 wins over 0x0100, which alone gives -1.
  for (const KindCase& c : {KindCase{0, 0x3000, 0, 0, 0, 0}, KindCase{0, 0x2000, 0, 1, 0, 0},
                            KindCase{0, 0xC000, 0, 0, 0, 0}, KindCase{1, 0x1000, 0, 0, 0, 0},
                            KindCase{1, 0x4000, 0, 0, -1, 0}, KindCase{1, 0xC000, 0, 0, 0, 0},
                            KindCase{2, 0xA000, 0, 1, 2, 0}, KindCase{0, 0, 0x0500, 0, 0, 1},
                            KindCase{0, 0, 0x0100, 0, 0, -1}}) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " held " + std::to_string(c.held));
    // With no remembered direction, whatever the case holds counts as new and acts at once, so the
    // repeat delay cannot hide a step.
    m.write16(PadRepeat::kPlayer1 + PadRepeat::kLast, 0);
    m.write16(kPadHeld1, c.held);
    m.write16(kPadPressed1, c.pressed);
    m.write16(MenuWork::kConfirm, 0);
    f_06024a60(c.kind);
    EXPECT_EQ(int16_t(m.read16(MenuWork::kStep)), c.vertical);
    EXPECT_EQ(int16_t(m.read16(MenuWork::kHorizontal)), c.horizontal);
    EXPECT_EQ(int16_t(m.read16(MenuWork::kConfirm)), c.confirm);
    // The low half of the pad word joins the acting directions and the presses, even for a
    // direction the kind ignores, such as Up under kind 1.
    EXPECT_EQ(m.read32(MenuWork::kPad) & 0xFFFF, uint32_t(c.held & 0xF000) | c.pressed);
  }
  m.write16(kPadHeld2, 0x1000);
  m.write16(kPadPressed2, 0x0800);
  f_06024aec(0);
  EXPECT_EQ(int16_t(m.read16(MenuWork::kStep2)), -1);
  EXPECT_EQ(int16_t(m.read16(MenuWork::kConfirm2)), 1);
}

// Runs the fade stepper once per pass and keeps the register's value after each, so a period shows
// up as repeated values.
std::vector<uint16_t> fade_steps(orv::Machine& m, int passes, uint32_t reg) {
  std::vector<uint16_t> out;
  for (int i = 0; i < passes; ++i) {
    f_060225dc();
    out.push_back(uint16_t(m.read16(reg)));
  }
  return out;
}

// The arguments are start, target and signed step for the three channels alike. From 255 by -34
// the seventh step leaves 17, and the eighth would give -17 but is held at 0.
TEST_F(MenuFrameworkTest, FadeStopsExactlyAtItsTargetAndThenEnds) {
  f_0602253c(255, 0, uint16_t(-34));
  EXPECT_EQ(m.read16(kOffsetRgb), 255u);
  EXPECT_EQ(m.read16(kOffsetEnable), 0x7Fu);
  const std::vector<uint16_t> expected = {221, 187, 153, 119, 85, 51, 17, 0};
  EXPECT_EQ(fade_steps(m, 8, kOffsetRgb + 4), expected);
  // Reaching the target does not end the fade. The flag stays up for one more pass, and code that
  // waits on it must count that pass.
  EXPECT_TRUE(m.read8(kSceneFlags) & kSceneFade);
  EXPECT_EQ(f_060225dc(), 0u);  // the next step finds every channel there
  EXPECT_FALSE(m.read8(kSceneFlags) & kSceneFade);
  m.write16(kOffsetRgb, 99);
  EXPECT_EQ(f_060225dc(), 0u);  // no fade: nothing written
  EXPECT_EQ(m.read16(kOffsetRgb), 99u);
}

TEST_F(MenuFrameworkTest, FadePeriodAndHalfSteps) {
  // Each channel has its own start, target and step. A period of 3 moves them on passes 3 and 6,
  // so red goes 0, 40, 80 and green 10, 6, 2.
  start_fade(3, {0, 10, 0}, {100, 0, 0}, {40, uint16_t(-4), 0});
  EXPECT_EQ(fade_steps(m, 6, kOffsetRgb), (std::vector<uint16_t>{0, 0, 40, 40, 40, 80}));
  EXPECT_EQ(m.read16(kOffsetRgb + 2), 2u);
  f_0602253c(0, 255, 51);
  m.one_field = true;
  std::vector<uint16_t> seen;
  // In one-field mode two passes share a step of 51: the first adds the rounded-down half, 25, and
  // the second brings the sum to the full 51. Then 51 + 25 = 76 and 2 * 51 = 102, so no rounding
  // loss builds up.
  for (bool second : {false, true, false, true}) {
    m.sub = second;
    f_060225dc();
    seen.push_back(uint16_t(m.read16(kOffsetRgb + 2)));
  }
  EXPECT_EQ(seen, (std::vector<uint16_t>{25, 51, 76, 102}));
}

constexpr uint32_t kVram = 0x25E40000;
constexpr uint32_t kBlocks = 0x060F0000;

TEST_F(MenuFrameworkTest, PlacementListWithDiscBaseChangesExactlyTheListedCells) {
  // List words are added to this base modulo 2^32, so the block is listed as 0x060F0000 -
  // 0xFDE40200 = 0x082AFE00 and the sum wraps back to its address.
  constexpr uint32_t kBase = 0xFDE40200;
  cell_block(kBlocks, 2, 1, 0x0100, 2);
  cell_block(kBlocks + 0x20, 1, 2, 0x0200, 2);
  // An entry is block, destination and a value added to each cell: the first block's second cell,
  // 0x0101, becomes 0x1101 with 0x1000.
  placement_list(kBlocks + 0x100, {{kBlocks - kBase, kVram + 0x10, 0x1000}, {kBlocks + 0x20 - kBase, kVram + 0x200, 0}});
  sentinel(kVram, 0x400);
  // The return value is the address after the list: 4 bytes of count and two entries of 12 bytes
  // each.
  EXPECT_EQ(f_060227e4(kBlocks + 0x100, kBase), kBlocks + 0x100 + 4 + 24);
  EXPECT_EQ(changed_cells(kVram, 0x400, 2), (std::vector<uint32_t>{kVram + 0x10, kVram + 0x12, kVram + 0x200, kVram + 0x280}));
  EXPECT_EQ(m.read16(kVram + 0x12), 0x1101u);
  EXPECT_EQ(m.read16(kVram + 0x280), 0x0201u);
  EXPECT_EQ(f_06022800(kBlocks + 0x104, kBase), kBlocks + 0x110);
}

TEST_F(MenuFrameworkTest, BorderWritersSkipTheInsideWhileTheSourceAdvances) {
  // Nine four-byte cells numbered from 0x10 let a written value tell which source cell it came
  // from.
  cell_block(kBlocks, 3, 3, 0x10, 4);
  sentinel(kVram, 0x400);
  EXPECT_EQ(f_060226f6(kBlocks, kVram, 0x1000), 3u);
  // Rows are 256 bytes apart for four-byte cells; the centre, +0x104, is missing from the list.
  const std::vector<uint32_t> border = {kVram, kVram + 4, kVram + 8, kVram + 0x100, kVram + 0x108,
                                        kVram + 0x200, kVram + 0x204, kVram + 0x208};
  EXPECT_EQ(changed_cells(kVram, 0x400, 4), border);
  EXPECT_EQ(m.read32(kVram + 0x200), 0x1016u);  // bottom row: source cells 6-8
  EXPECT_EQ(m.read32(kVram + 0x208), 0x1018u);
  cell_block(kBlocks, 1, 3, 0x20, 4);
  placement_list(kBlocks + 0x100, {{kBlocks, kVram + 0x300, 0}});
  sentinel(kVram, 0x400);
  EXPECT_EQ(f_06022864(kBlocks + 0x104, 0), kBlocks + 0x110);
  EXPECT_EQ(changed_cells(kVram, 0x400, 4), (std::vector<uint32_t>{kVram + 0x300}));
  sentinel(kVram, 0x400);
  // The fill form packs the size into one word, width in the high half and height in the low half;
  // 3 x 3 less its centre leaves 8 cells.
  f_06022740(0x1234, kVram, 0x00030003);
  EXPECT_EQ(changed_cells(kVram, 0x400, 2).size(), 8u);
  EXPECT_EQ(m.read16(kVram + 0x82), 0xA5A5u);  // the centre, 128 bytes a row
  EXPECT_EQ(m.read16(kVram + 0x104), 0x1234u);
  sentinel(kVram, 0x400);
  f_06022784(7, kVram, 0x00010002);  // 1 x 2: written whole
  EXPECT_EQ(changed_cells(kVram, 0x400, 4), (std::vector<uint32_t>{kVram, kVram + 0x100}));
}

TEST_F(MenuFrameworkTest, ZeroCountsStopInsteadOfLoopingForEver) {
  m.write32(kBlocks, 0);
  EXPECT_EQ(fatal_text([&] { f_060227c8(kBlocks, 0); }),
            "0x060227c8: placement list count 0 (the SH-2 loop would run 2^32 times)");
  EXPECT_EQ(fatal_text([&] { f_06022832(kBlocks, 0); }),
            "0x06022832: placement list count 0 (the SH-2 loop would run 2^32 times)");
  // The height of 3 is valid, so the message has to come from the width in the high half.
  EXPECT_EQ(fatal_text([&] { f_06022784(0, kVram, 0x00000003); }),
            "0x06022784: block width 0 (the SH-2 loop would run 2^32 times)");
  cell_block(kBlocks, 2, 0, 0, 4);
  EXPECT_EQ(fatal_text([&] { f_060226f6(kBlocks, kVram, 0); }),
            "0x060226f6: block height 0 (the SH-2 loop would run 2^32 times)");
}

TEST_F(MenuFrameworkTest, LongCopyAndUnpackListsPassTheirArguments) {
  write_longs(kBlocks, {0x11111111, 0x22222222, 0x33333333});
  // Here the third word of an entry is a count of longs. The second source starts one long later,
  // so its second long is 0x33333333.
  placement_list(kBlocks + 0x100, {{kBlocks, 0x060F1000, 2}, {kBlocks + 4, 0x060F2000, 2}});
  EXPECT_EQ(f_06022832(kBlocks + 0x100, 0), kBlocks + 0x100 + 28);
  EXPECT_EQ(m.read32(0x060F1004), 0x22222222u);
  EXPECT_EQ(m.read32(0x060F2004), 0x33333333u);
  EXPECT_EQ(m.read32(0x060F1008), 0u);  // two longs only
}

int passes_seen = 0;
// Stands in for a screen state and drops the fade flag on its third pass, which is what lets the
// select loop finish.
uint32_t fade_for_three_passes(uint32_t, uint32_t, uint32_t, uint32_t) {
  orv::Machine& m = orv::Machine::instance();
  if (++passes_seen == 3) m.write8(kSceneFlags, m.read8(kSceneFlags) & ~kSceneFade);
  return 0;
}

TEST_F(MenuFrameworkTest, SelectFormStepsAt60HzAndEndsAtTheFirstPassWithoutAFade) {
  stub(0x060F8000, fade_for_three_passes);
  passes_seen = 0;
  m.tick = 60;
  m.write8(kSceneFlags, kSceneFade);
  std::vector<bool> subs;
  // The hook runs once per field and notes which half of a frame the loop is in.
  m.per_field_hook = [&](orv::Machine& mm) { subs.push_back(mm.sub); };
  const uint64_t field = m.field;
  SelectLoop loop;
  loop.first_state = 0x060F8000;
  EXPECT_EQ(fatal_text([&] { run_select_loop(loop); }), "<no fatal error>");
  EXPECT_EQ(passes_seen, 3);
  EXPECT_EQ(m.field - field, 3u);
  // The halves alternate from pass to pass. Three passes stop in mid-frame, yet both timing flags
  // must be false again once the loop returns.
  EXPECT_EQ(subs, (std::vector<bool>{true, false, true}));
  EXPECT_FALSE(m.one_field);
  EXPECT_FALSE(m.sub);
  EXPECT_FALSE(m.read8(kSceneFlags) & kSceneEnd);
  EXPECT_EQ(m.read32(MenuWork::kState), 0x060F8000u);
}

int menu_passes = 0;
// Logs the pressed word it sees under its own address, so the order check and the press check
// share one log.
uint32_t exit_on_second_pass(uint32_t, uint32_t, uint32_t, uint32_t) {
  orv::Machine& m = orv::Machine::instance();
  screen_calls().push_back({0x060F8100, {m.read16(kPadPressed1), 0, 0, 0}});
  if (++menu_passes == 2) m.write16(MenuWork::kExit, 1);
  m.write16(MenuWork::kAnimating, 1);  // the colour cycle stops from the next pass
  return 0;
}

std::vector<uint32_t> pressed_at_draw;
void draw_step() { pressed_at_draw.push_back(orv::Machine::instance().read16(kPadPressed1)); }

TEST_F(MenuFrameworkTest, MenuFormRunsItsStepsInOrderOncePerFrame) {
  stub(0x060F8100, exit_on_second_pass);
  menu_passes = 0;
  pressed_at_draw.clear();
  m.write16(MenuWork::kExit, 2);  // only 1 ends the main menu's form
  m.write16(kPadPressed1, 0x0400);
  MenuLoop loop;
  loop.first_state = 0x060F8100;
  loop.second_cpu_jobs = true;
  loop.colour_cycle = 0x060E5980;
  loop.draw = draw_step;
  const uint64_t field = m.field;
  EXPECT_EQ(fatal_text([&] { run_menu_loop(loop); }), "<no fatal error>");
  EXPECT_EQ(menu_passes, 2);
  EXPECT_EQ(m.field - field, 2u);
  std::vector<uint32_t> order;
  for (const ScreenCall& c : screen_calls()) order.push_back(c.address);
  // The second pass lacks 0x0602EF68, because the state set the animating word during the first
  // pass.
  EXPECT_EQ(order, (std::vector<uint32_t>{0x06018634, 0x0601864A, 0x0602EF68, 0x060F8100, 0x06017580, 0x0601B284,
                                          0x06018634, 0x0601864A, 0x060F8100, 0x06017580, 0x0601B284}));
  EXPECT_EQ(calls_to(0x0602EF68).front()[0], 0x060E5980u);
  EXPECT_EQ(calls_to(0x060F8100).front()[0], 0x0400u);  // the state sees the press
  EXPECT_EQ(pressed_at_draw, (std::vector<uint32_t>{0, 0}));  // cleared before the drawing
  EXPECT_FALSE(m.read8(kSceneFlags) & kSceneEnd);
}

}  // namespace
}  // namespace kelvarn::game
