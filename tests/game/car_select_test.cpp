// The car select run from its set-up to its end: the item moves with and without the extra car,
// confirm by key and by the countdown, the hidden combination, a pad of kind 16, the successors
// and the model views at both rates.
#include <string>
#include <vector>

#include "game/held_codes.h"
#include "game/menu_memory.h"
#include "game/port/page_06020000.h"
#include "game/port/page_06021000.h"
#include "game/port/page_06022000.h"
#include "select_fixture.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kView0Kind = 0x060E405C, kView3Kind = 0x060E4C5C;
constexpr uint32_t kHandlerTable = 0x06020708, kBlinkKeyTable = 0x06020634, kPictureKeyTable = 0x06021D88;
constexpr uint32_t kItemLists[6] = {0x060207C4, 0x060208A8, 0x06020990, 0x06020A78, 0x06020B60, 0x06020C48};
constexpr uint32_t kBlinkKeys[6] = {0x060205DC, 0x06020584, 0x0602059A, 0x060205B0, 0x060205C6, 0x060205DC};
constexpr uint32_t kPictureKeys[6] = {0x06021A18, 0x06021A3C, 0x06021A58, 0x06021A74, 0x06021A90, 0x06021AAC};
constexpr uint32_t kPictureChain = 0x06021AE0, kPictureEnd = kPictureChain + 224;

using Script = std::vector<uint16_t>;

// The fields of the set-up's pad waits and the opening fade (two fields a pass at 30 Hz).
constexpr size_t kOpening = 40;

// One field of each word after the opening fade, each followed by a field with nothing held.
Script presses(std::initializer_list<uint16_t> words) {
  Script s(kOpening, 0);
  for (uint16_t w : words) {
    s.push_back(w);
    s.push_back(0);
  }
  return s;
}

class CarSelectTest : public SelectTest {
 protected:
  void SetUp() override {
    SelectTest::SetUp();
    write_longs(kHandlerTable, {0x06020720, 0x06020804, 0x060208E8, 0x060209D0, 0x06020AB8, 0x06020BA0});
    for (uint32_t i = 0; i < 6; ++i) {
      m.write32(kBlinkKeyTable + 4 * i, kBlinkKeys[i]);
      m.write32(kPictureKeyTable + 4 * i, kPictureKeys[i]);
      item_marks_[i] = mark_chain(kItemLists[i], {ListKind::border, ListKind::copy});
    }
    picture_head(kPictureChain);
    mark_chain(kPictureChain + 160, {ListKind::copy, ListKind::unpack, ListKind::tile32, ListKind::copy});
    extra_frame_ = mark_chain(kPictureEnd, {ListKind::tile32, ListKind::border, ListKind::copy});
    for (uint32_t offset : {80u, 144u, 208u, 272u}) frames_.push_back(mark_chain(kPictureEnd + offset, {ListKind::border, ListKind::copy}));
    cell_block(0x02412904 + kSelectOffset, 1, 1, 0x11, 4);
    cell_block(0x02411500 + kSelectOffset, 1, 1, 0x22, 4);
  }

  void enter(bool extra, int16_t item, uint16_t title_choice) {
    m.write8(kProgressFlags, extra ? kExtraCarFlag : 0);
    m.write16(MenuMemory::kTitleChoice, title_choice);
    m.write16(title_choice == 0 ? MenuMemory::kCarItemFirst : MenuMemory::kCarItemOther, uint16_t(item));
    f_06020010();
  }

  // The set-up, then the loop under the script; true when the loop ended by itself.
  bool run(bool extra, int16_t item, uint16_t title_choice, const Script& script) {
    std::vector<std::pair<uint16_t, uint16_t>> fields;
    for (uint16_t w : script) fields.push_back({w, 0});
    pad_script(fields);
    enter(extra, item, title_choice);
    EXPECT_EQ(m.read32(kModePointer), 0x0602015Cu);
    return run_screen(600, f_0602015c);
  }

  int16_t item() { return int16_t(m.read16(MenuMemory::kCarItem)); }

  std::vector<uint32_t> item_marks_[6];
  std::vector<uint32_t> extra_frame_;
  std::vector<std::vector<uint32_t>> frames_;
};

struct MoveCase {
  const char* name;
  bool extra;
  int16_t entry;
  uint16_t press;
  int16_t item;
  uint8_t car, transmission, view0, view3;
  bool drawn = true;  // the item's handler ran
};

TEST_F(CarSelectTest, PadMovesTheItemWithinTheItemsThatExistAndConfirmEndsTheScreen) {
  const MoveCase cases[] = {
      {"rightAt3Stays", false, 3, kPadRight, 3, 1, 1, 0, 1},
      {"leftAt0Stays", false, 0, kPadLeft, 0, 0, 1, 0, 1},
      {"downAt0Stays", false, 0, kPadDown, 0, 0, 1, 0, 1},
      {"leftFrom0ToExtra", true, 0, kPadLeft, -1, 2, 0, 10, 1},
      {"rightFrom3ToExtra", true, 3, kPadRight, 4, 2, 1, 0, 10},
      {"downFrom0ToExtra", true, 0, kPadDown, -1, 2, 0, 10, 1},
      {"upFrom0", false, 0, kPadUp, 1, 0, 0, 0, 1},
      {"downFrom1", false, 1, kPadDown, 0, 0, 1, 0, 1},
      {"upAt1Stays", false, 1, kPadUp, 1, 0, 0, 0, 1, false},
      {"downFrom2", false, 2, kPadDown, 3, 1, 1, 0, 1},
      {"upFrom3", false, 3, kPadUp, 2, 1, 0, 0, 1},
      {"downFrom3ToExtra", true, 3, kPadDown, 4, 2, 1, 0, 10},
      {"upFrom4", true, 4, kPadUp, 3, 1, 1, 0, 1},
      {"upFromExtra", true, -1, kPadUp, 0, 0, 1, 0, 1},
      {"rightFrom1", false, 1, kPadRight, 2, 1, 0, 0, 1},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ASSERT_TRUE(run(c.extra, c.entry, 0, presses({c.press, 0x0400})));
    EXPECT_EQ(item(), c.item);
    EXPECT_EQ(m.read8(RaceChoices::kCar), c.car);
    EXPECT_EQ(m.read8(RaceChoices::kTransmission), c.transmission);
    EXPECT_EQ(m.read8(kView0Kind), c.view0);
    EXPECT_EQ(m.read8(kView3Kind), c.view3);
    EXPECT_EQ(int16_t(m.read16(MenuMemory::kCarItemFirst)), c.item);
    EXPECT_EQ(m.read16(MenuMemory::kCarItemOther), 0u);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{42});
    EXPECT_EQ(blinks_started(), 1);
    EXPECT_EQ(m.read32(kModePointer), 0x06015408u);
    EXPECT_EQ(marked(item_marks_[c.item + 1][0]), c.drawn);  // the chosen item's frame
    EXPECT_EQ(marked(item_marks_[c.item + 1][1]), c.drawn);
  }
}

TEST_F(CarSelectTest, SuccessorsByTitleChoiceAndCancel) {
  struct Case {
    const char* name;
    uint16_t title_choice, press;
    uint32_t successor;
    uint8_t music_on;
    int blinks;
  };
  const Case cases[] = {
      {"raceOnCourse0", 0, 0x0400, 0x06015408, 1, 1},
      {"courseSelect", 1, 0x0200, 0x06020D34, 1, 1},
      {"cancel", 0, kPadCancel, 0x0601F978, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    m.write16(MenuMemory::kCourse, 2);
    m.write16(kCourseNumber, 2);
    m.write8(kRaceKind, 2);
    m.write8(kMusicOn, 1);
    ASSERT_TRUE(run(false, 2, c.title_choice, presses({c.press})));
    EXPECT_EQ(m.read32(kModePointer), c.successor);
    EXPECT_EQ(m.read8(kMusicOn), c.music_on);
    EXPECT_EQ(blinks_started(), c.blinks);
    const bool race = c.successor == 0x06015408;
    EXPECT_EQ(m.read16(MenuMemory::kCourse), race ? 0u : 2u);
    EXPECT_EQ(m.read16(kCourseNumber), race ? 0u : 2u);
    EXPECT_EQ(m.read8(kRaceKind), race ? 0u : 2u);
    EXPECT_EQ(m.read16(c.title_choice == 0 ? MenuMemory::kCarItemFirst : MenuMemory::kCarItemOther), 2u);
    EXPECT_FALSE(m.one_field || m.sub);
    EXPECT_FALSE(m.read8(kSceneFlags) & kSceneEnd);
  }
}

TEST_F(CarSelectTest, CountdownEndConfirmsTheCurrentItem) {
  select_countdown().ends_at = 40;
  ASSERT_TRUE(run(false, 3, 0, Script(1, 0)));
  EXPECT_EQ(sounds(), std::vector<uint32_t>{42});
  EXPECT_EQ(blinks_started(), 1);
  EXPECT_EQ(m.read32(MenuWork::kBase + 0x60), 0x060B8C00u);  // item 3's key
  EXPECT_EQ(m.read32(kModePointer), 0x06015408u);
}

// Each blink key picks the colour destination and the two sources; the count, offset and the
// state after the blink are the same for all.
TEST_F(CarSelectTest, ConfirmSetsTheBlinkOfTheItemsKey) {
  struct Case {
    uint32_t key, destination, shown, hidden;
  };
  const Case cases[] = {
      {0x06020584, 0x060B8600, 0x02411684, 0x0241221C}, {0x0602059A, 0x060B8800, 0x02412A88, 0x024122DC},
      {0x060205B0, 0x060B8A00, 0x02411684, 0x0241221C}, {0x060205C6, 0x060B8C00, 0x02411DB0, 0x0241227C},
      {0x060205DC, 0x060B8E00, 0x024131D4, 0x0241233C},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    m.write16(MenuMemory::kCarItem, 4);
    m.write32(kBlinkKeyTable + 20, c.key);
    f_0602051c();
    EXPECT_EQ(m.read32(MenuWork::kBase + 0x60), c.destination);
    EXPECT_EQ(m.read32(MenuWork::kBase + 0x64), 24u);
    EXPECT_EQ(m.read32(MenuWork::kBase + 0x68), c.shown);
    EXPECT_EQ(m.read32(MenuWork::kBase + 0x6C), c.hidden);
    EXPECT_EQ(m.read32(MenuWork::kBase + 0x70), kSelectOffset);
    EXPECT_EQ(m.read32(MenuWork::kBase + 0x74), 0x060225DCu);
    EXPECT_EQ(m.read32(MenuWork::kState), 0x0601FEA4u);
  }
  m.write16(MenuMemory::kCarItem, 0xFFFF);  // item -1 reads the long before the table
  m.write32(kBlinkKeyTable, 0x06020590);
  EXPECT_EQ(fatal_text([] { f_0602051c(); }), "reached unported function f_06020590 (field 0)");
}

TEST_F(CarSelectTest, HiddenCombinationOnTitleChoice0OffTheExtraCar) {
  struct Case {
    const char* name;
    bool extra;
    int16_t entry;
    uint16_t title_choice, held;
    bool set;
  };
  const Case cases[] = {
      {"set", false, 1, 0, kExtraCarCode, true},
      {"withAnotherButton", false, 1, 0, kExtraCarCode | 0x0040, false},
      {"otherTitleChoice", false, 1, 1, kExtraCarCode, false},
      {"extraCar", true, 4, 0, kExtraCarCode, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Script s(kOpening, 0);
    s.insert(s.end(), {c.held, c.held, 0, 0x0400, 0});
    ASSERT_TRUE(run(c.extra, c.entry, c.title_choice, s));
    EXPECT_EQ(m.read8(kProgressFlags) & 0x10, c.set ? 0x10 : 0);
    EXPECT_EQ(m.read8(RaceChoices::kSavedSetup), c.set ? 2u : 0u);
  }
}

// A pad of kind 16: each pass the axis offset applies to the item on entry; Left and Right do
// nothing; the clamp holds at both ends.
TEST_F(CarSelectTest, AxisPadSetsTheItemFromTheItemOnEntry) {
  const int8_t offsets[4] = {-3, -1, 0, 4};  // by a quarter of the axis range
  for (uint32_t i = 0; i < 16; ++i) m.write8(0x0602050C + i, uint8_t(offsets[i / 4]));
  enter(true, 1, 0);
  m.write8(kSceneFlags, m.read8(kSceneFlags) | kScenePad1Axes);
  struct Pass {
    uint8_t axis;
    uint16_t pressed;
    int16_t item;
  };
  const Pass passes[] = {
      {0x00, 0, -1}, {0x00, 0, -1}, {0x4F, 0, 0}, {0xFF, kPadRight, 4}, {0xC0, kPadLeft, 4}, {0x80, 0, 1},
  };
  for (const Pass& p : passes) {
    m.write8(0x060AA99C, p.axis);
    m.write16(kPadPressed1, p.pressed);
    f_06020336();
    EXPECT_EQ(item(), p.item) << int(p.axis);
    EXPECT_EQ(m.read8(MenuWork::kBase + 0xEF), 1u);
    EXPECT_EQ(m.read32(MenuWork::kPad), uint32_t(int16_t(p.pressed)));
  }
  m.write8(kProgressFlags, 0);  // without the extra car the axis stops at 0 and 3
  for (auto [axis, expected] : {std::pair{0x00, 0}, std::pair{0xFF, 3}}) {
    m.write8(0x060AA99C, uint32_t(axis));
    f_06020336();
    EXPECT_EQ(item(), expected);
  }
}

// Each pass turns the four views by a degree (91 + 91 at the 60 Hz rate) and marks the views
// whose car is not the current choice.
TEST_F(CarSelectTest, ModelViewsTurnByADegreeAPassAndMarkTheOtherCars) {
  const uint32_t views[4] = {0x060E4000, 0x060E4400, 0x060E4800, 0x060E4C00};
  const int32_t turns[4] = {-182, 182, -182, 182};
  const int32_t starts[4] = {0, 0x8000, 0, 0x8000};
  void (*const passes[4])() = {f_06022250, f_060222b0, f_06022310, f_06022370};
  struct Case {
    int16_t item;
    uint8_t not_chosen[4];
  };
  const Case cases[] = {{-1, {0, 1, 1, 1}}, {0, {0, 1, 1, 1}}, {1, {1, 0, 1, 1}}, {2, {1, 1, 0, 1}},
                        {3, {1, 1, 1, 0}}, {4, {1, 1, 1, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    m.write16(MenuMemory::kCarItem, uint16_t(c.item));
    f_06022198();
    EXPECT_EQ(m.read8(views[0] + 92), c.item == -1 ? 10u : 0u);
    EXPECT_EQ(m.read8(views[3] + 92), c.item == 4 ? 10u : 1u);
    for (uint32_t k = 0; k < 4; ++k) {
      passes[k]();
      EXPECT_EQ(int32_t(m.read32(views[k] + 16)), starts[k] + turns[k]);
      EXPECT_EQ(m.read8(views[k] + 94), c.not_chosen[k]);
    }
  }
  m.tick = 60;
  m.one_field = true;
  m.write16(MenuMemory::kCarItem, 0);
  f_06022198();
  for (bool sub : {false, true}) {
    m.sub = sub;
    for (auto pass : passes) pass();
    EXPECT_EQ(int32_t(m.read32(views[0] + 16)), sub ? -182 : -91);
    EXPECT_EQ(int32_t(m.read32(views[1] + 16)), 0x8000 + (sub ? 182 : 91));
  }
  const auto drawn = calls_to(0x060104FC);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back()[0], 0x060D1800u);  // views 2 and 3 on the second CPU's matrix stack
  EXPECT_EQ(drawn.back()[2], views[3]);
}

// The pictures set car and transmission from the item's key and draw its frame entry; an
// unknown key stops the run naming it.
TEST_F(CarSelectTest, PicturesDrawTheFrameOfTheItemsKey) {
  for (int16_t item = -1; item <= 4; ++item) {
    SCOPED_TRACE(item);
    SetUp();
    m.write16(MenuMemory::kCarItem, uint16_t(item));
    f_06021964();
    const uint8_t cars[6] = {2, 0, 0, 1, 1, 2}, transmissions[6] = {0, 1, 0, 0, 1, 1};
    EXPECT_EQ(m.read8(RaceChoices::kCar), cars[item + 1]);
    EXPECT_EQ(m.read8(RaceChoices::kTransmission), transmissions[item + 1]);
    EXPECT_EQ(marked(extra_frame_[1]), item == -1);
    for (size_t f = 0; f < 4; ++f) {
      const bool drawn = (item == 0 && f == 0) || (item == 1 && f == 1) || (item == 2 && f == 2) || (item >= 3 && f == 3);
      EXPECT_EQ(marked(frames_[f][0]), drawn) << f;
      EXPECT_EQ(marked(frames_[f][1]), drawn) << f;
    }
  }
  m.write32(kPictureKeyTable + 8, 0x06021A20);
  m.write16(MenuMemory::kCarItem, 1);
  EXPECT_EQ(fatal_text([] { f_06021964(); }), "reached unported function f_06021a20 (field 0)");
}

}  // namespace
}  // namespace kelvarn::game
