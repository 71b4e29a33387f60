// The car-setting screen: the store with the first-free-slot rule and its save, the editor's
// confirms by row, leaving with and without a save, the slot row's model and the edit buffer.
#include <array>
#include <vector>

#include "game/call_guest.h"
#include "game/car_setting.h"
#include "game/menu_memory.h"
#include "game/port/page_06026000.h"
#include "game/port/page_06027000.h"
#include "game/save_image.h"
#include "select_fixture.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kWriteSave = 0x06034D68, kEditor = 0x06026D6E;
constexpr uint32_t kNullList = 0x06078000, kSlotRowBytes = 0x06027594;
constexpr uint8_t kMaskByCount[4] = {0x01, 0x03, 0x07, 0x0F};

// Each save write with the setup bytes its image carries then: the mask and the four slots.
std::vector<std::array<uint8_t, 33>>& saves() {
  static std::vector<std::array<uint8_t, 33>> s;
  return s;
}
uint32_t save_stub(uint32_t image, uint32_t, uint32_t, uint32_t) {
  std::array<uint8_t, 33> bytes{};
  for (uint32_t i = 0; i < 33; ++i) bytes[i] = uint8_t(orv::Machine::instance().read8(image + 0x1389 + i));
  saves().push_back(bytes);
  return 0;
}

class CarSettingTest : public SelectTest {
 protected:
  void SetUp() override {
    SelectTest::SetUp();
    m.write8(kSceneFlags, 0);
    source_offset_ = 0;
    stub(kWriteSave, save_stub);
    saves().clear();
    m.write8(kSaveMode, 1);
    for (uint32_t i = 0; i < 4; ++i) m.write8(0x06027655 + i, kMaskByCount[i]);
    // The editor's rows edit the buffer: transmission, five values, the slot; row 7 none.
    const uint32_t bytes[8] = {CarSetting::kTransmission, CarSetting::kValues, CarSetting::kValues + 1,
                               CarSetting::kValues + 2, CarSetting::kValues + 3, CarSetting::kFifthValue,
                               CarSetting::kSlot, 0x40000000};
    for (uint32_t r = 0; r < 8; ++r) m.write32(kSlotRowBytes + 4 * r, bytes[r]);
    for (uint32_t r = 0; r < 6; ++r) m.write16(0x06026EDC + 2 * r, r == 0 ? 1 : 4);
    // Every text list is one harmless entry.
    cell_block(0x06078080, 1, 1, 0x0101, 2);
    placement_list(kNullList, {{0x06078080, 0x25E70000, 0}});
    for (uint32_t i = 0; i < 3; ++i) {
      m.write32(0x06028194 + 4 * i, kNullList);
      m.write32(0x060281A0 + 4 * i, kNullList);
    }
    for (uint32_t i = 0; i < 7; ++i) {
      m.write32(0x06028550 + 4 * i, kNullList);
      m.write32(0x0602856C + 4 * i, kNullList);
    }
    for (uint32_t i = 0; i < 8; ++i) m.write32(0x06027D94 + 4 * i, kNullList);
  }

  void setups(uint8_t mask) {
    m.write8(CarSetup::kMask, mask);
    for (uint32_t s = 0; s < 4; ++s)
      for (uint32_t i = 0; i < 7; ++i) m.write8(CarSetup::slot(s) + i, uint8_t(0x10 * s + i));
  }

  // The editor on a row with the edit buffer filled for an entry of the slot list.
  void edit(uint8_t entry, uint16_t row) {
    m.write8(CarSetting::kEntry, entry);
    f_06027432();
    m.write16(CarSetting::kStage, 2);
    m.write16(MenuWork::kCursor, row);
    f_06027554();
    m.write32(MenuWork::kState, kEditor);
  }

  void pass(uint16_t pressed) {
    m.write16(kPadHeld1, pressed);
    m.write16(kPadPressed1, pressed);
    call_guest(m.read32(MenuWork::kState));
  }
};

// A new setup with three slots used goes into slot 3 and takes it into the mask; an existing slot
// keeps count and mask. Both save, and the saved image carries the slot's bytes.
TEST_F(CarSettingTest, StoreTakesTheFirstFreeSlotAndSaves) {
  struct Case {
    const char* name;
    uint8_t mask, entry;
    uint8_t slot, count, mask_after;
  };
  const Case cases[] = {
      {"newIntoSlot3", 0x07, 0, 3, 4, 0x0F},
      {"newWithAllUsedOverwrites3", 0x0F, 0, 3, 4, 0x0F},
      {"existingSlot1", 0x07, 2, 1, 3, 0x07},
      {"newIntoEmpty", 0x00, 0, 0, 1, 0x01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    setups(c.mask);
    m.write8(RaceChoices::kCar, 1);
    edit(c.entry, CarSetting::kSlotRow);
    EXPECT_EQ(m.read16(CarSetting::kValue), c.slot);
    m.write8(CarSetting::kValues + 2, 3);  // an edit on the way
    pass(0x0400);
    const uint32_t slot = CarSetup::slot(c.slot);
    const uint8_t expected[7] = {uint8_t(c.entry ? 0x10 * c.slot : 1), uint8_t(c.entry ? 0x10 * c.slot + 1 : 2), 3,
                                 uint8_t(c.entry ? 0x10 * c.slot + 3 : 2), uint8_t(c.entry ? 0x10 * c.slot + 4 : 0),
                                 uint8_t(c.entry ? 0x10 * c.slot + 5 : 1), uint8_t(c.entry ? 0x10 * c.slot + 6 : 2)};
    for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(m.read8(slot + i), expected[i]) << i;
    EXPECT_EQ(m.read8(CarSetup::kCount), c.count);
    EXPECT_EQ(m.read8(CarSetup::kMask), c.mask_after);
    EXPECT_EQ(m.read8(0x0604002B), c.mask_after != c.mask ? 1u : 0u);
    ASSERT_EQ(saves().size(), 1u);
    EXPECT_EQ(saves()[0][0], c.mask_after);
    for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(saves()[0][2 + 8 * c.slot + i], expected[i]) << i;
    EXPECT_EQ(m.read32(MenuWork::kState), 0x0601FEA4u);
    EXPECT_EQ(m.read32(MenuWork::kBase + 0x74), 0x06026F22u);
    EXPECT_EQ(m.read8(CarSetting::kStoreBlink), 1u);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{73});
  }
}

// Rows 0 to 5 take their edits into the buffer at once but a confirm there does nothing; the
// exit row saves and leaves; a cancel slides the value column out.
TEST_F(CarSettingTest, ConfirmByEditorRow) {
  setups(0x03);
  for (uint16_t row = 0; row < 6; ++row) {
    SCOPED_TRACE(row);
    edit(1, row);
    const std::vector<uint8_t> before = [&] {
      std::vector<uint8_t> b;
      for (uint32_t i = 0; i < 32; ++i) b.push_back(uint8_t(m.read8(CarSetup::kFirst + i)));
      return b;
    }();
    screen_calls().clear();
    pass(0x0400);
    EXPECT_EQ(m.read32(MenuWork::kState), kEditor);
    EXPECT_TRUE(sounds().empty());
    EXPECT_TRUE(saves().empty());
    for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(m.read8(CarSetup::kFirst + i), before[i]) << i;
  }
  edit(1, 2);
  pass(kPadRight);
  EXPECT_EQ(m.read8(CarSetting::kValues + 1), 2u);  // slot 0's byte +1 moved by one
  EXPECT_EQ(m.read8(CarSetup::slot(0) + 1), 1u);    // the slot itself unchanged

  edit(1, CarSetting::kExitRow);
  screen_calls().clear();
  pass(0x0400);
  EXPECT_EQ(sounds(), std::vector<uint32_t>{78});
  EXPECT_EQ(m.read32(MenuWork::kState), 0x06026F54u);
  pass(0);
  EXPECT_EQ(saves().size(), 1u);
  EXPECT_EQ(m.read32(MenuWork::kState), 0x0602767Eu);

  edit(1, 3);
  pass(kPadCancel);
  EXPECT_EQ(m.read32(MenuWork::kState), 0x060271CEu);
  EXPECT_EQ(int16_t(m.read16(MenuWork::kPanelStep)), -25);
}

// The whole screen: cancel on the slot list fades out to the main menu without saving.
TEST_F(CarSettingTest, CancelFromTheSlotListLeavesWithoutSaving) {
  setups(0x01);
  std::vector<std::pair<uint16_t, uint16_t>> fields(10, {0, 0});
  fields.push_back({kPadCancel, 0});
  fields.push_back({0, 0});
  pad_script(fields);
  f_06005310();
  ASSERT_TRUE(run_screen(400, f_06026a30));
  EXPECT_EQ(m.read32(kModePointer), 0x06022894u);
  EXPECT_TRUE(saves().empty());
  EXPECT_EQ(sounds(), std::vector<uint32_t>{77});
  EXPECT_EQ(m.read16(MenuWork::kExit), 1u);
}

// A whole visit: a slot chosen, the slides into the editor, down to the slot row with the value
// column sliding at each row, the store with its blink, the exit row, and the save on leaving.
TEST_F(CarSettingTest, AWholeVisitStoresAndLeavesFromTheExitRow) {
  setups(0x07);
  const uint8_t slot0[7] = {1, 2, 3, 0, 1, 1, 2};  // values within their rows' bounds
  for (uint32_t i = 0; i < 7; ++i) m.write8(CarSetup::slot(0) + i, slot0[i]);
  for (uint32_t list : {0x060279CCu, 0x060279DCu, 0x06027AC8u, 0x06027BF8u, 0x06027CB8u, 0x0602848Cu, 0x060283A8u})
    placement_list(list, {{0x06078080, 0x25E70000, 0}});
  mark_chain(0x06027A10, {ListKind::copy});
  for (uint32_t i = 0; i < 2; ++i) write_longs(0x06027940 + 8 * i, {0x06078080, 0x25E70040 + 4 * i});
  std::vector<uint16_t> presses = {kPadDown, 0x0400};
  presses.insert(presses.end(), 6, kPadDown);
  presses.insert(presses.end(), {0x0400, 0x0400});
  std::vector<std::pair<uint16_t, uint16_t>> fields(10, {0, 0});
  for (uint16_t p : presses) {
    fields.push_back({p, 0});
    fields.insert(fields.end(), 40, {0, 0});
  }
  pad_script(fields);
  f_06005310();
  ASSERT_TRUE(run_screen(1200, f_06026a30)) << std::hex << m.read32(MenuWork::kState);
  std::vector<uint32_t> expected = {72, 73};
  expected.insert(expected.end(), 6, 72);
  expected.insert(expected.end(), {73, 78});
  EXPECT_EQ(sounds(), expected);
  ASSERT_EQ(saves().size(), 2u);  // the store and the exit row
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(m.read8(CarSetup::slot(0) + i), slot0[i]) << i;
  EXPECT_EQ(m.read8(CarSetup::kCount), 3u);
  EXPECT_EQ(m.read8(CarSetup::kMask), 0x07u);
  EXPECT_EQ(m.read32(kModePointer), 0x06022894u);
  EXPECT_EQ(m.read16(MenuWork::kCursor), CarSetting::kExitRow);
}

// On the slot row the model is the pointed slot's car; on the new-slot value none is drawn.
// A first state that puts the screen in the editor on the slot row for one frame.
uint32_t editor_on_slot_row(uint32_t, uint32_t, uint32_t, uint32_t) {
  orv::Machine& m = orv::Machine::instance();
  m.write16(CarSetting::kStage, 2);
  m.write16(MenuWork::kCursor, CarSetting::kSlotRow);
  m.write16(MenuWork::kExit, 1);
  return 0;
}

TEST_F(CarSettingTest, SlotRowShowsThePointedSlotsCar) {
  for (uint16_t value : {1, 2}) {  // slot 1, then the value equal to the count: a new slot
    SCOPED_TRACE(value);
    SetUp();
    setups(0x01);  // one slot used: 0
    m.write8(CarSetup::slot(1) + CarSetup::kCar, 1);
    stub(0x06026894, editor_on_slot_row);
    m.write16(CarSetting::kValue, value == 2 ? 1 : value);
    m.write8(CarSetup::kMask, value == 2 ? 0x01 : 0x03);
    pad_script({{0, 0}});
    ASSERT_TRUE(run_screen(20, f_06026a30));
    const auto cars = calls_to(0x060104F4);
    if (value == 2) {
      EXPECT_TRUE(cars.empty());
    } else {
      ASSERT_EQ(cars.size(), 1u);
      EXPECT_EQ(cars[0][2], CarModelView::kMenuPlayer1);
      EXPECT_EQ(m.read8(0x060AA813), 1u);
      EXPECT_EQ(m.read8(CarModelView::kMenuPlayer1 + CarModelView::kCar), 1u);
    }
    EXPECT_TRUE(calls_to(0x060189B8).empty());  // no row model on the slot row
  }
}

// The edit buffer: a slot's values and car, or a new setup's defaults with the first free slot.
TEST_F(CarSettingTest, EditBufferFromASlotOrTheDefaults) {
  setups(0x0F);
  m.write8(CarSetting::kEntry, 3);
  f_06027432();
  const uint8_t slot2[6] = {0x24, 0x20, 0x21, 0x22, 0x23, 0x26};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(m.read8(CarSetting::kTransmission + i), slot2[i]) << i;
  EXPECT_EQ(m.read8(RaceChoices::kCar), 0x25u);
  EXPECT_EQ(m.read8(CarSetting::kSlot), 2u);
  for (auto [mask, slot] : {std::pair{0x0F, 3}, std::pair{0x03, 2}, std::pair{0x00, 0}}) {
    m.write8(CarSetup::kMask, uint32_t(mask));
    m.write8(CarSetting::kEntry, 0);
    f_06027432();
    const uint8_t defaults[6] = {0, 1, 2, 2, 2, 2};
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(m.read8(CarSetting::kTransmission + i), defaults[i]) << i;
    EXPECT_EQ(m.read8(CarSetting::kSlot), uint32_t(slot)) << mask;
  }
}

}  // namespace
}  // namespace kelvarn::game
