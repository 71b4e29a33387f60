// The records menu's pieces on their own: the line-scroll writers, the table panels, the category
// grid and the three item objects.
#include <vector>

#include "game/menu_work.h"
#include "game/port/page_0602d000.h"
#include "game/port/page_0602e000.h"
#include "game/port/page_0602f000.h"
#include "game/records_menu.h"
#include "screen_fixture.h"

namespace kelvarn::game {
namespace {

class RecordsMenuParts : public ScreenTest {
 protected:
  void choose(std::vector<uint8_t> k) {
    for (uint32_t r = 0; r < k.size(); ++r) m.write8(RecordsRows::kChoices + r, k[r]);
  }
  uint32_t position(uint32_t slot) { return m.read32(slot + RecordsItem::kPosition); }
  uint32_t state(uint32_t slot) { return m.read16(slot + RecordsItem::kState); }
  // The sprite draws since the last clear: {point, image, depth}.
  std::vector<std::array<uint32_t, 3>> sprites() {
    std::vector<std::array<uint32_t, 3>> out;
    for (const auto& a : calls_to(0x06018360)) out.push_back({a[0], a[1], a[2]});
    return out;
  }
};

// Offsets above 0 write the base alone, below -255 the base + 0xFF00, in 16-bit arithmetic.
TEST_F(RecordsMenuParts, RowPanelPairsClampTheirOffset) {
  f_0602d6fa(uint32_t(-200), 100, 0xFF84);
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {0x25E7FE30, 0xFF840000}, {0x25E7FE28, 0xFF840000 - (100u << 16)},
      {0x25E7FE20, 0xFE840000}, {0x25E7FE18, 0xFE840000}};
  for (const auto& [at, value] : expected) {
    EXPECT_EQ(m.read32(at), value) << std::hex << at;
    EXPECT_EQ(m.read32(at - 4), value) << std::hex << at;
  }
}

TEST_F(RecordsMenuParts, ColumnSlideShiftsNineWordsAndCountsItsSteps) {
  m.write32(0x25E7FE30, 0x00100000);
  m.write32(0x25E7FE10, 0x12345678);
  m.write8(RecordsWork::kSlideSteps, 6);
  m.write16(kRecordsRowPanelWord, 500);
  EXPECT_EQ(f_0602d75a(), 7u);
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(m.read32(0x25E7FE30 - 4 * i), 0x00100000u - (14u << 16)) << i;
  EXPECT_EQ(m.read32(0x25E7FE30 - 36), 0u);  // the tenth word stays
  EXPECT_EQ(m.read16(kRecordsRowPanelWord), 486u);
  EXPECT_EQ(f_0602d750(), 8u);
  EXPECT_EQ(m.read32(0x25E7FE14), 0x00100000u);
  EXPECT_EQ(m.read16(kRecordsRowPanelWord), 500u);
}

// The second table's negated rows follow only while row 0 shows the time attack choice (or
// slides), and always for the fourth row.
TEST_F(RecordsMenuParts, PanelRowsClampAndMirrorByRowZero) {
  for (const auto& [s0, mirrored] : {std::pair{4u, false}, {5u, true}, {11u, true}, {12u, true}, {2u, false}}) {
    sentinel(0x25E7FE40, 0x28);
    m.write8(RecordsRows::kStates, s0);
    f_0602e53c(uint32_t(-100), 300);
    EXPECT_EQ(m.read32(0x25E7FC64), 256u << 16);
    EXPECT_EQ(m.read32(0x25E7FC5C), 200u << 16);
    EXPECT_EQ(m.read32(0x25E7FC48), 0u);  // row 4: -100 clamped to 0
    EXPECT_EQ(m.read32(0x25E7FE64) == uint32_t(-256) << 16, mirrored) << s0;
    EXPECT_EQ(m.read32(0x25E7FE4C), 0u) << s0;  // the fourth row: 0 negated, always written
    EXPECT_EQ(m.read32(0x25E7FE48), 0u) << s0;
  }
}

TEST_F(RecordsMenuParts, PanelsSlideOutBuildTheViewSlideInAndReset) {
  choose({4, 5, 4, 6});
  m.write32(0x06041010 + 8, 0x06050000);
  m.write8(RecordsWork::kViewRequest, 1);
  m.write8(RecordsWork::kPanelState, 0);
  m.write32(RecordsWork::kPanelOffset, 0);
  m.write8(RecordsWork::kBlink, 9);
  uint32_t fields = 0;
  while (m.read8(RecordsWork::kViewRequest) != 0 && fields < 100) {
    f_0602e1f8();
    ++fields;
  }
  EXPECT_EQ(fields, 8u + 16u + 1u);  // 8 out past 287, 16 in from 608, the reset
  EXPECT_EQ(m.read32(RecordsWork::kKind), 1u);
  EXPECT_EQ(m.read32(RecordsWork::kOffset), 8u);
  EXPECT_EQ(m.read32(RecordsWork::kPanelOffset), uint32_t(-192));
  EXPECT_EQ(m.read8(RecordsWork::kBlink), 0u);
  EXPECT_EQ(m.read32(0x25E7FC6C), 0u);
  EXPECT_EQ(m.read32(0x25E7FE40), 0u);
  m.write8(RecordsWork::kViewRequest, 1);
  m.write8(RecordsWork::kPanelState, 3);
  m.write32(0x0602E5E4 + 12, 0x0602E5AA);
  EXPECT_EQ(fatal_text([] { f_0602e1f8(); }).rfind("reached unported function f_0602e5aa", 0), 0u);
}

// A locked group hides all its labels (kind 1) or its last (kind 2) until its progress bit is set;
// the row's active choice takes palette 4.
TEST_F(RecordsMenuParts, GridDrawsUnlockedLabelsWithTheActiveChoiceHighlighted) {
  choose({5});
  write_longs(0x0602E864, {3,
                           0x02030000, 0x01000000, 0x01100200,                // row 3, never locked
                           0x02040204, 0x01200400, 0x01300600,                // row 4, last locked by bit 2
                           0x01060108, 0x01400800});                          // row 6, locked by bit 3
  m.write8(RecordsRows::kStates + 3, 5);
  const uint16_t none = 0xA5A5;
  for (const auto& [flags, cells] :
       {std::pair{uint8_t(0x00), std::vector<uint16_t>{0x5100, 0x4110, 0x5120, none, none}},
        {uint8_t(0x0C), std::vector<uint16_t>{0x5100, 0x4110, 0x5120, 0x5130, 0x5140}}}) {
    sentinel(0x25E3C000, 0x1000);
    m.write8(kProgressFlags, flags);
    f_0602e754();
    std::vector<uint16_t> drawn;
    for (uint32_t offset = 0; offset <= 0x800; offset += 0x200) drawn.push_back(uint16_t(m.read16(0x25E3C000 + offset)));
    EXPECT_EQ(drawn, cells) << int(flags);
  }
}

// Object 1 slides in by 20 a field for 12 fields, and out and back in when the choice changes.
TEST_F(RecordsMenuParts, CarPictureSlidesInAndOutWithItsChoice) {
  choose({5, 4, 4, 4, 5});
  const uint32_t slot = kRecordsItem1;
  m.write16(slot + RecordsItem::kState, 0);
  write_longs(0x0602F140, {1, 0x06070000, 0x00050006});
  for (int i = 0; i < 13; ++i) f_0602f02c(0, slot);
  EXPECT_EQ(position(slot), 0x01080042u - (240u << 16));
  EXPECT_EQ(state(slot), 1u);
  ASSERT_FALSE(sprites().empty());
  EXPECT_EQ(sprites().back(), (std::array<uint32_t, 3>{(0x0108u - 240 + 5) << 16 | 0x48, 0x06070000, 0x10000}));
  choose({5, 4, 4, 4, 6});
  for (int i = 0; i < 13; ++i) f_0602f02c(0, slot);
  EXPECT_EQ(state(slot), 0u);  // back out, to come in with car 6's picture
  EXPECT_EQ(position(slot), 0x01080042u);
  m.write16(slot + RecordsItem::kState, 5);
  m.write32(0x0602F04C + 20, 0x0602F0AA);
  EXPECT_EQ(fatal_text([&] { f_0602f02c(0, slot); }).rfind("reached unported function f_0602f0aa", 0), 0u);
}

// Object 3: L or X held scrolls up, R or Z down, 16 units in eight fields, within 0 and the end.
TEST_F(RecordsMenuParts, TableScrollerMovesSixteenAPressWithinItsEnds) {
  choose({4, 5});
  const uint32_t slot = kRecordsItem3;
  m.write16(slot + RecordsItem::kState, 0);
  f_0602f2b4(0, slot);
  m.write16(kPadHeld1, 0x0080);  // R
  for (int i = 0; i < 8; ++i) f_0602f2b4(0, slot);
  EXPECT_EQ(position(slot), 16u);
  EXPECT_EQ(state(slot), 1u);
  EXPECT_EQ(m.read32(0x060AA870), 16u);
  for (int i = 0; i < 40; ++i) f_0602f2b4(0, slot);
  EXPECT_EQ(position(slot), 48u);  // the end of an 8-row table
  m.write16(kPadHeld1, 0x0040);    // X
  screen_calls().clear();
  for (int i = 0; i < 8; ++i) f_0602f2b4(0, slot);
  EXPECT_EQ(position(slot), 32u);
  ASSERT_EQ(sprites().size(), 8u);  // the moving up arrow each field
  EXPECT_EQ(sprites()[0], (std::array<uint32_t, 3>{0xFFACFFFE, 0x060485E8, 0x10000}));
  choose({5});
  m.write16(kPadHeld1, 0x0080);
  for (int i = 0; i < 8; ++i) f_0602f2b4(0, slot);
  EXPECT_EQ(position(slot), 32u);  // time attack tables do not scroll down
}

}  // namespace
}  // namespace kelvarn::game
