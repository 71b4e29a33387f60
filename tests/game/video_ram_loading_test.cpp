// Graphics sets into KEX1 video RAM: grey tables, markers, the graphics-list walker, relocation,
// the two slot copies and the set loaders (with a fake load list that records its lists).
#include <gtest/gtest.h>

#include <vector>

#include "game/port/page_0601a000.h"
#include "game/port_test_support.h"
#include "support/guest_image.h"

namespace kelvarn::game {
namespace {

// Slots count in units of 8 bytes from here: slot 0x3000 is 0x25C18000, and 0xFFFF is the last 8
// bytes before 0x25C80000.
constexpr uint32_t kKex1 = 0x25C00000;

// Kept in a static because the fake handler is a plain function with no fixture to write to. It
// outlives a test, so SetUp empties it.
std::vector<uint32_t>& loaded_lists() {
  static std::vector<uint32_t> lists;
  return lists;
}

// Records the list address and loads nothing. Slots and markers seen after a set loader has run
// are therefore the loader's own doing, not the effect of a load.
uint32_t fake_load_list(uint32_t list, uint32_t, uint32_t, uint32_t) {
  loaded_lists().push_back(list);
  return uint32_t(-1);  // failed: the loaders go on regardless
}

// Tests drive the routines through guest memory: the two slots say where the next block goes, the
// markers say which set is in place, and loaded_lists() tells which loads really happened.
class VideoRamLoadingTest : public PortTest {
 protected:
  void SetUp() override {
    PortTest::SetUp();
    loaded_lists().clear();
    m.add_handler(kLoadList, fake_load_list, "fake load list");
    // Empty lists at these addresses, so that walking one of them relocates no table and copies no
    // block.
    for (uint32_t list : {0x0601AF8Cu, 0x0601ACACu, 0x0601ACECu, 0x0601AFFCu, 0x0601B00Cu, 0x0601B064u})
      test::write_graphics_list(list, {});
  }

  // One long sets both slots, the texture slot in the upper half and the colour slot in the lower:
  // 0x3000 and 0x2100 are stored as 0x30002100.
  void set_slots(uint16_t texture, uint16_t colour) { m.write32(kTextureSlot, uint32_t(texture) << 16 | colour); }
  uint16_t texture_slot() { return uint16_t(m.read16(kTextureSlot)); }
  uint16_t colour_slot() { return uint16_t(m.read16(kColourSlot)); }
};

// Table k is four words of k * 0x0421, which puts the level k in each of three 5-bit fields (1 +
// 0x20 + 0x400). Level 31 gives 0x7FFF. The 32 tables of 8 bytes end at 0x25C10100, which must
// stay 0.
TEST_F(VideoRamLoadingTest, GreyTables) {
  f_0601a7d4();
  for (uint32_t k = 0; k < 32; ++k)
    for (uint32_t i = 0; i < 4; ++i) ASSERT_EQ(m.read16(0x25C10000 + 8 * k + 2 * i), k * 0x0421) << k;
  EXPECT_EQ(m.read16(0x25C10000 + 8 * 16), 0x4210u);  // level 0: table 0x2010
  EXPECT_EQ(m.read16(0x25C10000 + 8 * 31 + 6), 0x7FFFu);
  EXPECT_EQ(m.read32(0x25C10100), 0u);
}

TEST_F(VideoRamLoadingTest, ClearingTheMarkersTouchesOnlyTheirFourLongs) {
  // Six longs are filled, one more on each side than the routine may clear.
  for (uint32_t a = 0x060D0088; a < 0x060D00A0; a += 4) m.write32(a, 0x11111111);
  f_0601a7f4();
  EXPECT_EQ(m.read32(0x060D0088), 0x11111111u);
  for (uint32_t a = 0x060D008C; a < 0x060D009C; a += 4) EXPECT_EQ(m.read32(a), 0u);
  EXPECT_EQ(m.read32(0x060D009C), 0x11111111u);
}

// The table's header remembers the bases last applied, texture at +4 and colour at +6, and
// relocation takes them off before adding the new ones. With 0x3000 the first entry's texture goes
// from 0xF000 to 0x2000; moving to 0x7600 gives 0x2000 - 0x3000 + 0x7600 = 0x6600, the same as
// relocating the original.
TEST_F(VideoRamLoadingTest, RelocationReplacesTheBasesAppliedBefore) {
  constexpr uint32_t kTable = 0x06070000;
  test::write_texture_table(kTable, {{0x0080, 0x0010, 0xF000, 0x0420}, {0x0081, 0xFFF0, 0x0008, 0x0810}});
  set_slots(0x3000, 0x2100);
  f_0601a836(kTable);
  // Works from the entries' original values each time, so bases that pile up over repeated calls
  // fail here.
  auto expect_entries = [&](uint16_t texture, uint16_t colour) {
    EXPECT_EQ(m.read16(kTable + 4), texture);
    EXPECT_EQ(m.read16(kTable + 6), colour);
    EXPECT_EQ(m.read16(kTable + 8 + 4), uint16_t(0xF000 + texture));  // 16-bit: wraps
    EXPECT_EQ(m.read16(kTable + 8 + 2), uint16_t(0x0010 + colour));
    EXPECT_EQ(m.read16(kTable + 16 + 4), uint16_t(0x0008 + texture));
    EXPECT_EQ(m.read16(kTable + 16 + 2), uint16_t(0xFFF0 + colour));
    EXPECT_EQ(m.read16(kTable + 8), 0x0080u);  // draw mode and size untouched
    EXPECT_EQ(m.read16(kTable + 16 + 6), 0x0810u);
  };
  expect_entries(0x3000, 0x2100);
  f_0601a836(kTable);  // the same slots again: no change
  expect_entries(0x3000, 0x2100);
  set_slots(0x7600, 0x2A00);
  f_0601a836(kTable);
  expect_entries(0x7600, 0x2A00);
}

TEST_F(VideoRamLoadingTest, BlockCopiesAdvanceTheirSlots) {
  // Added to the block's address before it is read: 0x06060000 is read at 0x06070000.
  constexpr uint32_t kBias = 0x00010000;
  const std::vector<uint8_t> twelve = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  test::write_block(0x06060000 + kBias, twelve);
  test::write_block(0x06060100 + kBias, {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9});  // 9: two longs
  set_slots(0x3000, 0x2100);
  // The slot moves on by whole units of 8 bytes while the copy goes by whole longs: 12 bytes fill
  // 0x25C18000 to 0x25C1800B, but the slot advances by just 1, to 0x25C18008.
  EXPECT_EQ(f_0601a894(0x06060000, kBias), 0x3001u);  // 12 / 8 rounded down
  EXPECT_EQ(texture_slot(), 0x3001);
  EXPECT_EQ(m.read32(0xFFFFFF84), 0x25C1800Cu);  // the DMA destination ends after the block
  EXPECT_EQ(f_0601a894(0x06060100, kBias), 0x3002u);
  // The second block starts on the first's last long.
  EXPECT_EQ(m.read32(kKex1 + 8 * 0x3000), 0x01020304u);
  EXPECT_EQ(m.read32(kKex1 + 8 * 0x3000 + 4), 0x05060708u);
  EXPECT_EQ(m.read32(kKex1 + 8 * 0x3001), 0xA1A2A3A4u);
  EXPECT_EQ(m.read32(kKex1 + 8 * 0x3001 + 4), 0xA5A6A7A8u);
  EXPECT_EQ(m.read8(kKex1 + 8 * 0x3001 + 8), 0u);  // the odd byte is not copied
  EXPECT_EQ(colour_slot(), 0x2100);

  EXPECT_EQ(f_0601a8c6(0x06060000, kBias), 0x2101u);
  EXPECT_EQ(colour_slot(), 0x2101);
  // Nothing follows this block, so its third long survives, unlike that of the first texture
  // block.
  EXPECT_EQ(m.read32(kKex1 + 8 * 0x2100 + 8), 0x090A0B0Cu);
  EXPECT_EQ(texture_slot(), 0x3002);
}

TEST_F(VideoRamLoadingTest, ShortAndOverlongBlocks) {
  test::write_block(0x06060000, {1, 2, 3});
  set_slots(0x3000, 0x2100);
  // A known value in the DMA destination register: if it is still there afterwards, no transfer
  // was set up.
  m.write32(0xFFFFFF84, 0x12345678);
  EXPECT_EQ(f_0601a894(0x06060000, 0), 0x3000u);  // under 4 bytes: nothing
  EXPECT_EQ(texture_slot(), 0x3000);
  EXPECT_EQ(m.read32(kKex1 + 8 * 0x3000), 0u);
  EXPECT_EQ(m.read32(0xFFFFFF84), 0x12345678u);

  test::write_block(0x06060000, std::vector<uint8_t>(16, 0xEE));
  // Slot 0xFFFE leaves exactly 16 bytes of video RAM. The returned slot is not cut to 16 bits,
  // hence 0x10000. The texture copy leaves the colour slot at 0xFFFF, ready for the failing call
  // below.
  set_slots(0xFFFE, 0xFFFF);  // 0x25C7FFF0 and 0x25C7FFF8
  EXPECT_EQ(f_0601a894(0x06060000, 0), 0x10000u);  // exactly to the end
  EXPECT_EQ(m.read32(0x25C7FFFC), 0xEEEEEEEEu);
  // Wiped so the checks at the end can tell a refused block from one copied in part: from slot
  // 0xFFFF the first 8 of the 16 bytes would still fit.
  m.write32(0x25C7FFF8, 0);
  m.write32(0x25C7FFFC, 0);
  EXPECT_EQ(fatal_text([] { f_0601a8c6(0x06060000, 0); }),
            "0x0601a8c6: block of 16 bytes past the end of KEX1 video RAM");
  set_slots(0xFFFF, 0);
  EXPECT_EQ(fatal_text([] { f_0601a894(0x06060000, 0); }),
            "0x0601a894: block of 16 bytes past the end of KEX1 video RAM");
  EXPECT_EQ(m.read32(0x25C7FFF8), 0u);  // nothing copied
  EXPECT_EQ(m.read32(0x25C7FFFC), 0u);
}

TEST_F(VideoRamLoadingTest, TheWalkerRelocatesWithTheSlotsOfItsPlaceInTheList) {
  constexpr uint32_t kBias = 0xFFFF0000;  // wraps the entries' addresses down by 0x10000
  test::write_texture_table(0x06070000, {{0, 0, 0, 0}});
  test::write_texture_table(0x06070100, {{0, 0, 0, 0}});
  test::write_block(0x06050000, std::vector<uint8_t>(32, 0x11));
  test::write_block(0x06050100, std::vector<uint8_t>(8, 0x22));
  // The low two bits of an entry are its kind: 0 a texture table, 1 a texture block, 2 a colour
  // block. The bias applies to the blocks, read at 0x06050000 and 0x06050100, but not to the
  // tables.
  test::write_graphics_list(0x06071000, {0x06070000, 0x06060000 | 1, 0x06060100 | 2, 0x06070100});
  set_slots(0x3000, 0x2100);
  f_0601a808(0x06071000, kBias);
  EXPECT_EQ(m.read32(0x06070004), 0x30002100u);
  // Four slots on for the 32-byte texture block and one for the 8-byte colour block. A table takes
  // the slots as they stand when the walk reaches it, so the order of the list matters.
  EXPECT_EQ(m.read32(0x06070104), 0x30042101u);
  EXPECT_EQ(m.read32(kKex1 + 8 * 0x3003 + 4), 0x11111111u);
  EXPECT_EQ(m.read32(kKex1 + 8 * 0x2100 + 4), 0x22222222u);

  test::write_graphics_list(0x06071000, {0x06070000, 0x06060003});
  EXPECT_EQ(fatal_text([] { f_0601a808(0x06071000, 0); }), "0x0601a808: graphics list entry of kind 3");
}

TEST_F(VideoRamLoadingTest, ScreenSetsLoadOnlyWhenTheirMarkerIsAbsent) {
  f_0601add8();
  f_0601add8();
  EXPECT_EQ(loaded_lists(), (std::vector<uint32_t>{0x0601AE30}));
  EXPECT_EQ(m.read32(kSet2Marker), 0x53454C45u);  // a failed load keeps its marker
  EXPECT_EQ(m.read32(kTextureSlot), 0x76002A00u);
  // This set uses the same marker, so loading it makes the screen set before it absent and the
  // next call loads that one again.
  f_0601ae4c();
  f_0601add8();
  EXPECT_EQ(loaded_lists(), (std::vector<uint32_t>{0x0601AE30, 0x0601AF70, 0x0601AE30}));

  set_slots(0x1111, 0x2222);
  f_0601ad84();
  f_0601ad84();
  EXPECT_EQ(loaded_lists().back(), 0x0601ADBCu);
  EXPECT_EQ(loaded_lists().size(), 4u);
  EXPECT_EQ(m.read32(kSet2Marker), 0x4E414D45u);
  EXPECT_EQ(m.read32(kTextureSlot), 0x11112222u);  // the name set places nothing
}

// The two object sets share one marker. The first checks it before loading, the second just sets
// it, so either can displace the other.
TEST_F(VideoRamLoadingTest, ObjectSets) {
  f_0601aba2();
  f_0601aba2();
  EXPECT_EQ(loaded_lists(), (std::vector<uint32_t>{0x0601ABFC}));
  EXPECT_EQ(m.read32(kSet1Marker), 0x4F424A20u);
  EXPECT_EQ(m.read32(kTextureSlot), 0x30002100u);
  f_0601ac18();
  f_0601ac18();  // always loaded
  EXPECT_EQ(loaded_lists(), (std::vector<uint32_t>{0x0601ABFC, 0x0601AC90, 0x0601AC90}));
  EXPECT_EQ(m.read32(kSet1Marker), 0x4F424A32u);
  f_0601aba2();  // "OBJ2" was there: "OBJ " loads again
  EXPECT_EQ(loaded_lists().back(), 0x0601ABFCu);
}

TEST_F(VideoRamLoadingTest, CourseSets) {
  // A byte offset into tables of longs: 4 picks the second entry of each, course 1. The markers
  // and load lists below are written at those entries.
  m.write16(kCourseOffset, 4);
  m.write32(0x0601A974, 0x43525331);  // the first tables' marker and load list of course 1
  m.write32(0x0601A99C, 0x06071100);
  m.write32(0x0601AA94, 0x43525332);  // the second tables'
  m.write32(0x0601AAF0, 0x06071200);
  f_0601a8f8();
  f_0601a8f8();
  EXPECT_EQ(m.read32(kSet2Marker), 0x43525331u);
  f_0601aa18();
  EXPECT_EQ(loaded_lists(), (std::vector<uint32_t>{0x06071100, 0x06071200}));
  EXPECT_EQ(m.read32(kSet2Marker), 0x43525332u);

  // With course word 3 this loader does nothing; with 0 it loads on every call and places the
  // slots.
  m.write16(kCourseWord, 3);
  f_0601ad14();
  EXPECT_EQ(loaded_lists().size(), 2u);
  m.write16(kCourseWord, 0);
  f_0601ad14();
  f_0601ad14();  // no marker: every call loads
  EXPECT_EQ(loaded_lists().back(), 0x0601AD68u);
  EXPECT_EQ(loaded_lists().size(), 4u);
  EXPECT_EQ(m.read32(kTextureSlot), 0xF8002EC0u);
}

// Mode 10 takes the second course tables and then the second object set. Mode 4 takes the first
// object set, then the first course tables, then the extra set if the course word allows it.
TEST_F(VideoRamLoadingTest, SetsForTheGameMode) {
  m.write16(kCourseOffset, 0);
  m.write32(0x0601A970, 0x43525330);
  m.write32(0x0601A998, 0x06071100);
  m.write32(0x0601AA90, 0x43525331);
  m.write32(0x0601AAEC, 0x06071200);
  m.write16(kGameMode, 10);
  f_0601ab6c();
  EXPECT_EQ(loaded_lists(), (std::vector<uint32_t>{0x06071200, 0x0601AC90}));
  // Empties the record only; the markers in guest memory stay, and the later steps depend on them.
  loaded_lists().clear();
  m.write16(kGameMode, 4);
  m.write16(kCourseWord, 0);
  f_0601ab6c();
  EXPECT_EQ(loaded_lists(), (std::vector<uint32_t>{0x0601ABFC, 0x06071100, 0x0601AD68}));
  loaded_lists().clear();
  // A course word for which the extra set is not loaded, leaving just the two sets guarded by
  // markers.
  m.write16(kCourseWord, 2);
  f_0601ab6c();  // both sets loaded already
  EXPECT_TRUE(loaded_lists().empty());
}

}  // namespace
}  // namespace kelvarn::game
