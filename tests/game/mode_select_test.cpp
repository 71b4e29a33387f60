// The mode select screen: the stepped countdown and its digits, the choice by axis and by pad,
// cancel and confirm with their successors, and the blink of the chosen entry.
#include <vector>

#include "game/menu_work.h"
#include "game/port/page_0601f000.h"
#include "race_loop_fixture.h"

namespace kelvarn::game {
namespace {

// Screen data pointers are stored with this value subtracted, and adding it back wraps round 32
// bits. Digit 0's block at 0x06050000 is stored as 0x0820FE00, and 0x0820FE00 + 0xFDE40200 gives
// 0x06050000 again.
constexpr uint32_t kScreenBase = 0xFDE40200;
constexpr uint32_t kTens = 0x25E3A0CA, kOnes = 0x25E3A0D0;
constexpr uint32_t kChosen = 0x06040010;
constexpr uint32_t kChoiceState = 0x0601FB6E, kBlinkStart = 0x0601FEA4, kBlink = 0x0601FF0C, kFadeStep = 0x060225DC;
constexpr uint32_t kEffectCount = 0x060AAA24, kTemplateCount = 0x060AAA14;

// Fills the tables that the screen's states read with small, recognisable data, so that one memory
// word tells which digit or frame was drawn. The tests mostly call the state functions directly,
// one call standing for one field, so each must first write the state, timer and choice words its
// function reads.
class ModeSelectTest : public RaceLoopTest {
 protected:
  void SetUp() override {
    RaceLoopTest::SetUp();
    for (uint32_t a : {0x060215DCu, 0x0602169Cu}) m.add_handler(a, [](uint32_t, uint32_t, uint32_t, uint32_t) { return 0u; }, "stub");
    blank_in_state(0x0E, 0x06004D4C);
    // Digit d: a 3 x 3 block of 0 cells, so a drawn cell shows its cell base 0x2000 + 20d.
    for (uint32_t d = 0; d < 10; ++d) {
      const uint32_t block = 0x06050000 + 0x20 * d;
      m.write16(block, 3);
      m.write16(block + 2, 3);
      m.write32(0x0601F81C + 4 * d, block - kScreenBase);
    }
    // Each entry's cursor frame: a 1 x 1 border block, then a long-copy list of one long.
    for (const auto& [entry, mark] : {std::pair{0x0601FDA8u, 0xE0u}, std::pair{0x0601FE7Cu, 0xE1u}}) {
      // The low bit of the mark separates the two entries' data: 0xE0 takes the first block and
      // source long, 0xE1 the second. Both frames copy their mark to the same long, 0x06070000, so
      // its value tells which entry's frame was drawn last.
      m.write32(0x06052000 + 0x10 * (mark & 1), 0x00010001);
      m.write32(entry, 0x06052000 + 0x10 * (mark & 1) - kScreenBase);
      m.write32(entry + 4, 0x25E30000);
      m.write32(entry + 8, 0);
      m.write32(entry + 12, 1);
      m.write32(0x06052100 + 4 * (mark & 1), mark);
      m.write32(entry + 16, 0x06052100 + 4 * (mark & 1) - kScreenBase);
      m.write32(entry + 20, 0x06070000);
      m.write32(entry + 24, 1);
    }
    // One record pointer for each entry, entry 0 first. The blink set-up stops with a fatal error
    // on a pointer it does not know, so these must be exactly the expected addresses.
    m.write32(0x0601FD58, 0x0601FD20);
    m.write32(0x0601FD5C, 0x0601FD3C);
    const uint32_t steps[] = {0x0601FF88, 0x0601FF9C, 0x0601FFB0, 0x0601FFC4};
    // The blink's step table: four pointers, in two pairs. A later test replaces the third one, at
    // 0x0601FF7C, to reach the second pair.
    for (uint32_t i = 0; i < 4; ++i) m.write32(0x0601FF74 + 4 * i, steps[i]);
  }
  // The digit a name-table cell shows, -1 for a cleared cell.
  int shown(uint32_t cell) {
    // Reverses the cell base set up above: 0x2014 gives (0x2014 - 0x2000) / 20 = 1. Zero is tested
    // first because it marks a cleared cell and not the digit 0, whose cell is 0x2000.
    const uint16_t v = m.read16(cell);
    return v == 0 ? -1 : (v - 0x2000) / 20;
  }
  // A leading zero has to be drawn for this to work: 9 reads as 10 * 0 + 9, while a cleared tens
  // cell would give -10 + 9 = -1.
  int countdown_shown() { return 10 * shown(kTens) + shown(kOnes); }
  uint32_t effects() { return m.read8(kEffectCount); }
};

TEST_F(ModeSelectTest, TheCountdownShowsElevenToZeroThenExpiresOnceAPeriod) {
  f_0601f6e0(11, 60);
  EXPECT_EQ(countdown_shown(), 11);
  std::vector<int> steps_shown, expiries;
  // Thirteen periods of 60 fields: eleven bring the display from 11 to 0, the twelfth ends in the
  // first expiry at field 720, and the thirteenth shows that the timer is loaded again, with
  // another expiry at 780.
  for (int field = 1; field <= 13 * 60; ++field) {
    const int before = countdown_shown();
    if (f_0601f714() == 0xFFFFFFFF) expiries.push_back(field);
    if (countdown_shown() != before) steps_shown.push_back(countdown_shown());
    if (field % 60 == 0 && field <= 660) {
      EXPECT_EQ(countdown_shown(), 11 - field / 60) << field;
    }
  }
  EXPECT_EQ(steps_shown, (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(expiries, (std::vector<int>{720, 780}));
  EXPECT_EQ(m.read16(0x060A88C0), 0u);  // the ones digit
  // The second field of a halved step does nothing.
  m.write16(MenuWork::kTimer, 1);
  m.one_field = true;
  m.sub = true;
  // The steps are already used up and the timer is at 1, so a field that counted would expire and
  // return 0xFFFFFFFF. Zero together with an unchanged timer shows that the call returned before
  // counting.
  EXPECT_EQ(f_0601f714(), 0u);
  EXPECT_EQ(m.read16(MenuWork::kTimer), 1u);
}

TEST_F(ModeSelectTest, TheScreenStartResetsTheChoicesAndTheFadeInLeadsToTheCountdown) {
  for (uint32_t a : {0x06005560u, 0x06005310u, 0x0600460Cu, 0x06015E40u, 0x060173ACu, 0x060181B8u, 0x0600553Cu})
    m.add_handler(a, [](uint32_t, uint32_t, uint32_t, uint32_t) { return 0u; }, "stub");
  // The values up to the exit word all differ from what the screen start must leave, so a reset
  // that is skipped shows up. Both bytes of the choice are 1, and one of them is found again in
  // the kept choice.
  m.write16(kChosen, 0x0101);
  m.write16(kGameMode, 10);
  m.write16(kCourseNumber, 3);
  m.write8(0x060AA81B, 7);
  m.write8(0x060AA82E, 1);
  m.write16(MenuWork::kExit, 0xFFFF);
  f_0601f978();
  EXPECT_EQ(m.read32(kModePointer), 0x0601FAC4u);
  EXPECT_EQ(m.read16(0x25F800F8), 0x0306u);
  EXPECT_EQ(m.read16(0x25F800FC), 4u);
  EXPECT_EQ(countdown_shown(), 11);
  EXPECT_EQ(m.read16(MenuWork::kTimer), 60u);
  EXPECT_EQ(m.read16(MenuWork::kBlinks), 12u);
  EXPECT_EQ(m.read16(kGameMode), 0u);
  EXPECT_EQ(m.read16(kCourseNumber), 0u);
  EXPECT_EQ(m.read8(0x060AA81B), 2u);
  EXPECT_EQ(m.read8(0x060AA82E), 0u);
  EXPECT_EQ(m.read16(MenuWork::kExit), 0u);
  EXPECT_EQ(m.read8(0x060A88EE), 1u);  // the low byte of the kept choice
  EXPECT_TRUE(m.read8(kSceneFlags) & kSceneFade);
  // The fade-in state steps the fade until it has arrived, then starts the fade-out unstepped.
  m.write32(MenuWork::kState, 0x0601FB44);
  int frames = 0;
  // The limit of 100 frames turns a fade that does not arrive into a failed expectation instead of
  // an endless loop.
  while (m.read32(MenuWork::kState) == 0x0601FB44 && frames < 100) {
    f_0601fb44();
    ++frames;
  }
  EXPECT_GT(frames, 1);
  EXPECT_LT(frames, 100);
  EXPECT_EQ(m.read32(MenuWork::kState), kChoiceState);
  EXPECT_TRUE(m.read8(kSceneFlags) & kSceneFade);
}

TEST_F(ModeSelectTest, WhenTheCountdownEndsTheEntryBlinksAsIfConfirmed) {
  m.write32(MenuWork::kState, kChoiceState);
  m.write16(MenuWork::kCountdownSteps, 0);
  m.write16(MenuWork::kTimer, 1);
  m.write16(0x060A88BA, 60);  // the period
  // 0x8000 would move the cursor to entry 1, so the cursor still being 0 at the end shows that the
  // pad was passed over.
  m.write16(kPadPressed1, 0x8000);  // not looked at in the frame the countdown ends
  m.write16(kChosen, 1);
  f_0601fb6e();
  EXPECT_EQ(m.read32(MenuWork::kState), kBlinkStart);
  // The blink follows the chosen word, which is 1, and not the cursor, which is 0. Entry 0's blink
  // is copied to 0x060B8800 instead.
  EXPECT_EQ(m.read32(0x060A8860), 0x060B8A00u);  // entry 1's blink
  EXPECT_EQ(m.read32(0x060A8864), 45u);
  EXPECT_EQ(m.read32(0x060A886C), 0x02410E38u + 192);
  EXPECT_EQ(effects(), 1u);
  EXPECT_EQ(m.read8(kEffectCount + 1), 42u);
  EXPECT_EQ(m.read16(MenuWork::kCursor), 0u);
}

TEST_F(ModeSelectTest, AnAxisPadChoosesBeyondThirtyAndReselectsTheLastEntryAtTheCentre) {
  struct Case {
    uint8_t axis, last;
    uint16_t cursor_before, cursor;
  };
  // The distance is taken from 127: 158 is 31 above and chooses entry 1, 157 is 30 above and
  // chooses nothing; 96 is 31 below and chooses entry 0, 97 does not. Only exactly 127 brings back
  // the last entry, so 128 leaves the cursor at 0 although the last entry is 1.
  const Case cases[] = {{200, 0, 0, 1}, {158, 0, 0, 1}, {157, 0, 0, 0}, {96, 1, 1, 0},
                        {97, 1, 1, 1},  {127, 1, 0, 1}, {127, 0, 1, 0}, {128, 1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.axis));
    SetUp();
    m.write8(kSceneFlags, kScenePad1Axes);
    m.write32(MenuWork::kState, kChoiceState);
    m.write16(MenuWork::kTimer, 50);
    m.write16(MenuWork::kCursor, c.cursor_before);
    // A choice writes twice the entry number, 0 or 2, so a 9 that survives means that nothing was
    // chosen in this frame. The cursor alone cannot show that.
    m.write16(kGameMode, 9);
    m.write8(0x060AA99C, c.axis);
    m.write8(0x060A88EE, c.last);
    f_0601fb6e();
    EXPECT_EQ(m.read16(MenuWork::kCursor), c.cursor);
    const bool chose = c.cursor != c.cursor_before || c.axis == 127;
    EXPECT_EQ(m.read16(kGameMode), chose ? 2u * c.cursor : 9u);
    if (chose) {
      EXPECT_EQ(m.read16(kChosen), c.cursor);
      EXPECT_EQ(m.read32(0x06070000), 0xE0u + c.cursor);  // the entry's frame drawn
    }
    EXPECT_EQ(m.read32(MenuWork::kState), kChoiceState);
  }
  // With an axis pad a confirm in the frame of a choice is seen.
  m.write16(kPadPressed1, 0x0400);
  // The last case left the cursor at 0, so 200 makes a real choice of entry 1 in the same frame as
  // the confirm, and the state still moves on to the blink.
  m.write8(0x060AA99C, 200);
  f_0601fb6e();
  EXPECT_EQ(m.read32(MenuWork::kState), kBlinkStart);
}

TEST_F(ModeSelectTest, OnTheDigitalPadLeftOrRightHidesAConfirmOfTheSameFrame) {
  struct Case {
    uint16_t pressed, cursor;
    uint32_t state;
    uint32_t effects, templates;
  };
  // 0x8400 is right with a confirm: the cursor moves, but the state stays and no effect is
  // started. 0x0400 alone starts the blink with one effect. 0x0100 cancels: it skips the blink,
  // goes straight to the fade step and sets the exit word to -1.
  const Case cases[] = {
      {0x8400, 1, kChoiceState, 0, 0}, {0x4200, 0, kChoiceState, 0, 0}, {0x0400, 0, kBlinkStart, 1, 0},
      {0x0800, 0, kBlinkStart, 1, 0},  {0x0100, 0, kFadeStep, 0, 1},    {0x0000, 0, kChoiceState, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pressed);
    SetUp();
    m.write32(MenuWork::kState, kChoiceState);
    m.write16(MenuWork::kTimer, 50);
    m.write16(kPadPressed1, c.pressed);
    m.write16(kChosen, 0);
    f_0601fb6e();
    EXPECT_EQ(m.read16(MenuWork::kCursor), c.cursor);
    EXPECT_EQ(m.read32(MenuWork::kState), c.state);
    EXPECT_EQ(m.read32(MenuWork::kPad), uint32_t(int32_t(int16_t(c.pressed))));  // sign-extended
    EXPECT_EQ(effects(), c.effects);
    EXPECT_EQ(m.read8(kTemplateCount), c.templates);
    EXPECT_EQ(int16_t(m.read16(MenuWork::kExit)), c.templates ? -1 : 0);
    if (c.templates) {
      EXPECT_EQ(m.read8(0x060A1268 + 6 * 8 + 4), 48u);
    }
  }
}

// Ends the mode select's loop at once with an exit request.
uint32_t leaving_state(uint32_t, uint32_t, uint32_t, uint32_t) {
  // A handler receives four register values and no machine, so it has to fetch the instance
  // itself.
  orv::Machine& m = orv::Machine::instance();
  m.write8(kSceneFlags, 0);
  return 0;
}

TEST_F(ModeSelectTest, CancelLeadsToTheMainMenuAndConfirmToTheCarSelect) {
  struct Case {
    int16_t exit;
    uint16_t chosen, game_mode;
    uint32_t successor;
  };
  for (const Case& c : {Case{-1, 1, 7, 0x06022894}, Case{0, 0, 0, 0x06020010}, Case{0, 1, 2, 0x06020010}}) {
    SCOPED_TRACE(c.chosen);
    SetUp();
    // Takes the place of the fade-in state, so the loop ends without any choice being made and the
    // exit word and choice written below decide the successor.
    m.add_handler(0x0601FB44, leaving_state, "leaving");
    m.write16(MenuWork::kExit, uint16_t(c.exit));
    m.write16(kChosen, c.chosen);
    // Cancel leaves this 7 alone, while a confirm overwrites it with twice the chosen entry, 0 or
    // 2.
    m.write16(kGameMode, 7);
    m.tick = 60;
    f_0601fac4();
    EXPECT_EQ(m.read32(kModePointer), c.successor);
    EXPECT_EQ(m.read16(kGameMode), c.game_mode);
    EXPECT_EQ(m.read8(0x060AA80D), c.exit == -1 ? 1u : 0u);
    EXPECT_FALSE(m.one_field);
    EXPECT_FALSE(m.sub);
  }
}

TEST_F(ModeSelectTest, TheBlinkAlternatesItsStepsEveryTwoFieldsForTwelveSteps) {
  m.write16(kChosen, 0);
  // The sum wraps to 0x0024E154. The second step's picture starts 192 bytes, or 48 longs, after
  // the first, so the two fills meet without overlapping.
  const uint32_t a = 0x0240DF54 + kScreenBase, b = a + 192;
  for (uint32_t i = 0; i < 48; ++i) {
    m.write32(a + 4 * i, 0x11111111);
    m.write32(b + 4 * i, 0x22222222);
  }
  f_0601fc4e();
  EXPECT_EQ(m.read32(MenuWork::kState), kBlinkStart);
  m.write16(kTens, 0x2014);
  m.write16(MenuWork::kBlinks, 12);
  f_0601fea4();
  EXPECT_EQ(m.read16(kTens), 0u);  // the digits cleared
  EXPECT_EQ(m.read32(MenuWork::kState), kBlink);
  std::vector<uint32_t> first, last;
  for (int field = 1; field <= 24; ++field) {
    f_0601ff0c();
    first.push_back(m.read32(0x060B8800));
    last.push_back(m.read32(0x060B8800 + 4 * 47));
    if (field < 24) {
      EXPECT_EQ(m.read32(MenuWork::kState), kBlink) << field;
    }
  }
  constexpr uint32_t A = 0x11111111, B = 0x22222222;
  // The first copy comes on field 2 and shows the second picture; a new one follows on each even
  // field, alternating. The twelfth falls on field 24, shows the first picture and moves the state
  // on to the fade step.
  const std::vector<uint32_t> expected = {0, B, B, A, A, B, B, A, A, B, B, A, A, B, B, A, A, B, B, A, A, B, B, A};
  EXPECT_EQ(first, expected);
  EXPECT_EQ(last, expected);
  EXPECT_EQ(m.read32(0x060B8800 + 4 * 48), 0u);  // 48 words, not one more
  EXPECT_EQ(m.read32(MenuWork::kState), kFadeStep);
  // The second field of a halved step does nothing.
  m.write16(MenuWork::kTimer, 1);
  m.one_field = true;
  m.sub = true;
  f_0601ff0c();
  EXPECT_EQ(m.read16(MenuWork::kTimer), 1u);
}

TEST_F(ModeSelectTest, KeptDigitsUnknownBlinkRecordsAndStepsStopOrStay) {
  m.write16(kTens, 0x2014);
  // With this byte set, the blink start leaves the countdown's digits on the screen; the test
  // before this one has them cleared.
  m.write8(0x060A8902, 1);
  f_0601fea4();
  EXPECT_EQ(m.read16(kTens), 0x2014u);
  m.write32(0x0601FD58, 0x0601FD24);
  EXPECT_EQ(fatal_text([] { f_0601fc4e(); }), "reached unported function f_0601fd24 (field 0)");
  m.write16(MenuWork::kTimer, 1);
  m.write16(0x060A8878, 2);  // the second pair of steps
  m.write16(0x060A88C0, 0);
  // Index 2 + 0 selects the table's third long, 0x0601FF74 + 4 * 2 = 0x0601FF7C, which now holds
  // an address that is not one of the four steps.
  m.write32(0x0601FF7C, 0x0601FF90);
  EXPECT_EQ(fatal_text([] { f_0601ff0c(); }), "reached unported function f_0601ff90 (field 0)");
}

TEST_F(ModeSelectTest, ThePowerOnDefaultsOfTheFrontEndChoices) {
  // The 0x5A pattern tells a cell that was written with 0 from one that was not written, and
  // exposes a write that is too wide, because the neighbours must keep the pattern.
  for (uint32_t a = 0x06040010; a < 0x06040040; ++a) m.write8(a, 0x5A);
  for (uint32_t a = 0x060A8870; a < 0x060A8900; ++a) m.write8(a, 0x5A);
  f_0601f844();
  struct Cell {
    uint32_t address, bytes, value;
  };
  const Cell cells[] = {
      {0x060A88C0, 2, 0}, {0x06040012, 2, 1}, {0x06040014, 2, 1}, {0x06040016, 2, 1}, {0x060A887A, 2, 0},
      {0x0604001A, 2, 0}, {0x06040020, 2, 0}, {0x06040026, 2, 0}, {0x06040028, 2, 0}, {0x060A88EE, 1, 127},
      {0x060A88EF, 1, 127}, {0x060A88F0, 1, 127}, {0x0604002A, 1, 0}, {0x0604002D, 1, 0}, {0x0604003A, 1, 0},
      {0x0604003B, 1, 3}, {0x0604003C, 1, 0}, {0x0604003D, 1, 0},
      // untouched neighbours
      {0x06040010, 2, 0x5A5A}, {0x06040018, 2, 0x5A5A}, {0x0604002B, 2, 0x5A5A}, {0x0604003E, 1, 0x5A},
      {0x060A88F1, 1, 0x5A},
  };
  for (const Cell& c : cells)
    EXPECT_EQ(c.bytes == 1 ? m.read8(c.address) : m.read16(c.address), c.value) << std::hex << c.address;
}

}  // namespace
}  // namespace kelvarn::game
