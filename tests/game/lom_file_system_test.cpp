/*
 * Exercises the disc file calls against a small disc held in memory. Attaching a disc resets the
 * library's record, so initialising comes after it and sets the work area and open limit. From
 * there a name becomes an id, the id becomes a handle, and reads, queries and closing go by
 * handle. The handle's position lives in the host-side record, while the file bytes land in guest
 * memory, so the tests check both.
 */
#include <gtest/gtest.h>

#include "game/lom_fixture.h"
#include "game/lom_guest_io.h"
#include "game/port/page_06037000.h"
#include "machine/snapshot.h"

namespace kelvarn::game {
namespace {

using testing::counting_bytes;

constexpr uint32_t kDestination = 0x00200000;
constexpr uint32_t kOut = 0x06091000;  // where f_06037680 writes

class LomFileSystemTest : public LomTest {
 protected:
  // The result 6 is four files plus the directory's own two records, which take ids 0 and 1. The
  // files follow in disc order from id 2, so DATA.BIN is 3. The limit passed here allows two open
  // files.
  void SetUp() override {
    LomTest::SetUp();
    insert_disc({{"FIRST.BIN", counting_bytes(100, 1)},
                 {"DATA.BIN", data},
                 {"EMPTY.BIN", {}},
                 {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", counting_bytes(10, 3)}});
    EXPECT_EQ(f_06037094(2, kWorkArea), 6u);
  }

  // A name that isn't found gives 0xFFFFFFFF, which opens as 0, so a failed lookup shows up as
  // handle 0.
  uint32_t open(const std::string& file) { return f_060373ee(f_06037274(name(file))); }

  // 5000 bytes fill two sectors of 2048 and 904 bytes of a third, so reads can meet a partly
  // filled last sector.
  const std::vector<uint8_t> data = counting_bytes(5000, 9);
};

TEST_F(LomFileSystemTest, InitialiseNeedsADisc) {
  // Drops the disc that SetUp attached; initialising without one is fatal, not an error result.
  lom() = Lom{};
  EXPECT_EQ(fatal_text([] { f_06037094(1, kWorkArea); }), "LOM_Init before a disc was attached");
}

TEST_F(LomFileSystemTest, InitialiseForgetsOpenFilesAndKeepsTheRegisteredRoutine) {
  f_06037e74(0x0600EE88);
  EXPECT_NE(open("DATA.BIN"), 0u);
  EXPECT_EQ(f_06037094(1, 0x002A4000), 6u);
  EXPECT_TRUE(lom().handles.empty());
  EXPECT_EQ(lom().registered_routine, 0x0600EE88u);
  EXPECT_EQ(f_0603717c(), 6u);
  // The first handle is the work area plus 0x100, so moving the work area to 0x002A4000 moves it
  // to 0x002A4100.
  EXPECT_EQ(open("DATA.BIN"), 0x002A4100u);
}

TEST_F(LomFileSystemTest, AttachingADiscResetsTheRecord) {
  f_06037e74(0x0600EE88);
  open("DATA.BIN");
  // Unlike initialising, attaching also forgets the registered routine, even when the disc is the
  // same one.
  attach_disc(*disc, disc->iso());
  EXPECT_EQ(lom().work_area, 0u);
  EXPECT_EQ(lom().open_limit, 0);
  EXPECT_EQ(lom().registered_routine, 0u);
  EXPECT_TRUE(lom().handles.empty());
  EXPECT_EQ(lom().directory, &disc->iso());
}

TEST_F(LomFileSystemTest, NamesAreLookedUpExactlyAndCutAt32Bytes) {
  EXPECT_EQ(f_06037274(name("FIRST.BIN")), 2u);
  EXPECT_EQ(f_06037274(name("DATA.BIN")), 3u);
  EXPECT_EQ(f_06037274(name("data.bin")), 0xFFFFFFFFu);
  EXPECT_EQ(f_06037274(name("/DATA.BIN")), 0xFFFFFFFFu);
  EXPECT_EQ(f_06037274(name("DATA.BI")), 0xFFFFFFFFu);
  // The 32 bytes kept are exactly the last file's name, so the tail is ignored. Case, a leading
  // slash or a missing letter each make a lookup fail.
  EXPECT_EQ(f_06037274(name("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345 and more")), 5u);
}

TEST_F(LomFileSystemTest, HandlesCountFromTheWorkAreaUpToTheOpenLimit) {
  EXPECT_EQ(f_060373ee(3), 0x002A4200u);
  EXPECT_EQ(f_060373ee(2), 0x002A4300u);
  EXPECT_EQ(f_060373ee(2), 0u);  // both slots taken
  EXPECT_EQ(f_06037488(0x002A4200), 0u);
  EXPECT_EQ(f_06037488(0x002A4200), 0u);  // closing twice is ignored
  // The freed slot is used again, so an old handle value can come to stand for a different file.
  EXPECT_EQ(f_060373ee(4), 0x002A4200u);
  // Handles are keys only: nothing is written at them.
  EXPECT_EQ(guest_bytes(0x002A4200, 4), std::vector<uint8_t>(4, 0));
  // Ids 0 and 1 are directory records and 6 is one past the last file; these open nothing.
  for (uint32_t id : {0u, 1u, 6u, 0xFFFFFFFFu, 0x80000000u}) EXPECT_EQ(f_060373ee(id), 0u) << id;
}

TEST_F(LomFileSystemTest, AnOpenLimitOfZeroStillOpensOneFile) {
  f_06037094(0, kWorkArea);
  const uint32_t first = f_060373ee(3);
  EXPECT_EQ(first, 0x002A4200u);
  // SetUp allowed two files, so this refusal shows that the new limit took effect and counts as
  // one.
  EXPECT_EQ(f_060373ee(2), 0u);
  f_06037488(first);
  EXPECT_EQ(f_060373ee(2), 0x002A4200u);
}

TEST_F(LomFileSystemTest, ReadsMoveBySectorsAskedAndStopAtTheLastSector) {
  const uint32_t h = open("DATA.BIN");
  fill_guest(kDestination, 6000, 0xEE);
  EXPECT_EQ(f_060377b0(h, 1, kDestination, 0x10000), 2048u);
  EXPECT_EQ(find_lom_handle(h)->position, 1u);
  // Four sectors are asked for from position 1, but two remain: 2048 + 904 = 2952 bytes, and the
  // position stops at 3 instead of 5.
  EXPECT_EQ(f_060377b0(h, 4, kDestination + 2048, 0x10000), 2952u);
  EXPECT_EQ(find_lom_handle(h)->position, 3u);
  EXPECT_EQ(f_060377b0(h, 1, kDestination + 5000, 0x10000), 0u);
  EXPECT_EQ(guest_bytes(kDestination, 5000), data);
  EXPECT_EQ(guest_bytes(kDestination + 5000, 4), std::vector<uint8_t>(4, 0xEE));
}

TEST_F(LomFileSystemTest, ByteLimitCutsTheCopyButNotTheMove) {
  const uint32_t h = open("DATA.BIN");
  fill_guest(kDestination, 104, 0xEE);
  EXPECT_EQ(f_060377b0(h, 2, kDestination + 1, 100), 100u);  // odd destinations are fine
  EXPECT_EQ(find_lom_handle(h)->position, 2u);
  EXPECT_EQ(guest_bytes(kDestination + 1, 100), std::vector<uint8_t>(data.begin(), data.begin() + 100));
  EXPECT_EQ(guest_bytes(kDestination + 101, 3), std::vector<uint8_t>(3, 0xEE));
  // The cut read still moved two sectors, so this one starts at byte 4096 and finds the last 904
  // bytes.
  EXPECT_EQ(f_060377b0(h, 1, kDestination, 0x10000), 5000u - 4096u);
}

TEST_F(LomFileSystemTest, ReadsThatCopyNothing) {
  const uint32_t h = open("DATA.BIN");
  const uint32_t empty = open("EMPTY.BIN");
  fill_guest(kDestination, 4, 0xEE);
  // Zero, and values that are negative as signed 32-bit numbers, copy nothing whether given as
  // sector count or byte limit. They leave the position at 0 too, unlike a positive limit that
  // cuts a read short.
  EXPECT_EQ(f_060377b0(h, 0, kDestination, 100), 0u);
  EXPECT_EQ(f_060377b0(h, 0xFFFFFFFF, kDestination, 100), 0u);
  EXPECT_EQ(f_060377b0(h, 1, kDestination, 0), 0u);
  EXPECT_EQ(f_060377b0(h, 1, kDestination, 0x80000000), 0u);
  EXPECT_EQ(f_060377b0(0x002A4400, 1, kDestination, 100), 0u);  // not open
  EXPECT_EQ(f_060377b0(empty, 1, kDestination, 100), 0u);
  EXPECT_EQ(find_lom_handle(h)->position, 0u);
  EXPECT_EQ(guest_bytes(kDestination, 4), std::vector<uint8_t>(4, 0xEE));
}

TEST_F(LomFileSystemTest, SectorCountsWidenBeforeTheyWrap) {
  const uint32_t h = open("DATA.BIN");
  // 0x200000 sectors are 4 GB: in 32 bits the byte count would wrap to 0.
  EXPECT_EQ(f_060377b0(h, 0x00200000, kDestination, 0x10000), 5000u);
  EXPECT_EQ(find_lom_handle(h)->position, 3u);
  struct Case {
    uint32_t bytes, sectors;
  };
  // Bytes round up to whole sectors. For 0xFFFFFFFF, adding 2047 in 32 bits would wrap to 2046 and
  // give 0 sectors instead of 0x200000.
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2048, 1}, Case{2049, 2}, Case{0xFFFFFFFF, 0x200000}})
    EXPECT_EQ(f_060375d2(h, c.bytes), c.sectors) << c.bytes;
  EXPECT_EQ(f_060375d2(0x002A4400, 5000), 0u);
}

TEST_F(LomFileSystemTest, FileInfoGoesWhereThePointersAreNotZero) {
  const uint32_t h = open("DATA.BIN");
  fill_guest(kOut, 16, 0xEE);
  // Zero pointers are skipped, so just the third word changes: the file size, 0x1388 = 5000, high
  // byte first.
  f_06037680(h, 0, 0, kOut + 8, 0);
  EXPECT_EQ(guest_bytes(kOut, 16),
            (std::vector<uint8_t>{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0, 0, 0x13, 0x88, 0xEE, 0xEE, 0xEE, 0xEE}));
  f_06037680(h, kOut, kOut + 4, kOut + 8, kOut + 12);
  EXPECT_EQ(guest_bytes(kOut, 16), (std::vector<uint8_t>{0, 0, 0, 3, 0, 0, 8, 0, 0, 0, 0x13, 0x88, 0, 0, 0, 0}));
  fill_guest(kOut, 16, 0xEE);
  // A handle that isn't open writes nothing, so the caller's words keep their old contents.
  f_06037680(0x002A4400, kOut, kOut + 4, kOut + 8, kOut + 12);
  EXPECT_EQ(guest_bytes(kOut, 16), std::vector<uint8_t>(16, 0xEE));
}

TEST_F(LomFileSystemTest, ModeAndSettingReturnTheirPreviousValues) {
  const uint32_t h = open("DATA.BIN");
  // A new handle starts both values at 0, and they are kept apart: the second still reads 0 after
  // the first has been set. A handle that isn't open also answers 0, so that result alone doesn't
  // tell the two apart.
  EXPECT_EQ(f_06037c74(h, 3), 0u);
  EXPECT_EQ(f_06037c74(h, 0xFFFFFFFE), 3u);
  EXPECT_EQ(f_06037c74(h, 1), 0xFFFFFFFEu);
  EXPECT_EQ(f_06037d28(h, 1), 0u);
  EXPECT_EQ(f_06037d28(h, 7), 1u);
  EXPECT_EQ(f_06037c74(0x002A4400, 3), 0u);
  EXPECT_EQ(f_06037d28(0x002A4400, 3), 0u);
}

TEST_F(LomFileSystemTest, AFailingSectorStopsTheRun) {
  const uint32_t h = open("DATA.BIN");
  // Byte 2048 begins the file's second sector, so the first read succeeds and the next is fatal
  // instead of returning a short count.
  disc->fail_sector(disc->sector_of("DATA.BIN", 2048));
  EXPECT_EQ(f_060377b0(h, 1, kDestination, 0x10000), 2048u);
  EXPECT_EQ(fatal_text([&] { f_060377b0(h, 1, kDestination, 0x10000); }), "LOM: cannot read sector of DATA.BIN");
}

TEST_F(LomFileSystemTest, SnapshotsBringBackHandlesAndPositions) {
  // The handle table is host state outside guest memory, so it is registered before the snapshot
  // is taken.
  register_lom_state();
  const uint32_t h = open("DATA.BIN");
  f_060377b0(h, 1, kDestination, 0x10000);
  f_06037c74(h, 3);
  const orv::Snapshot snapshot = orv::capture_snapshot(m);
  // Move the position, close the file and open another, so that the restore has a changed handle
  // table to put right.
  f_060377b0(h, 2, kDestination, 0x10000);
  f_06037488(h);
  open("FIRST.BIN");
  orv::restore_snapshot(m, snapshot);
  ASSERT_EQ(lom().handles.size(), 1u);
  EXPECT_EQ(*find_lom_handle(h), (LomHandle{1, 3, 1, 3, 0}));
  // Cleared so that the bytes compared below must come from the read after the restore, which goes
  // on at byte 2048.
  fill_guest(kDestination, 2048, 0);
  EXPECT_EQ(f_060377b0(h, 1, kDestination, 0x10000), 2048u);
  EXPECT_EQ(guest_bytes(kDestination, 2048), std::vector<uint8_t>(data.begin() + 2048, data.begin() + 4096));
}

TEST_F(LomFileSystemTest, GuestStringsStopAtNulOrLimit) {
  put_guest_bytes(kNames, {'A', 'B', 'C', 0, 'D'});
  EXPECT_EQ(guest_string(kNames, 32), "ABC");
  EXPECT_EQ(guest_string(kNames, 2), "AB");
  EXPECT_EQ(guest_string(kNames, 0), "");
}

TEST_F(LomFileSystemTest, CopiesAcrossTwoRamImagesGoByteByByte) {
  // KEX1 video RAM ends where the frame buffer begins.
  copy_to_guest(0x05C7FFFE, std::vector<uint8_t>{1, 2, 3, 4}.data(), 4);
  EXPECT_EQ(guest_bytes(0x05C7FFFE, 4), (std::vector<uint8_t>{1, 2, 3, 4}));
  const std::vector<uint8_t> bytes(4, 9);
  // The range crosses 0x00300000 after two bytes, and this crossing is fatal, unlike the one
  // above. The check accepts whatever error text comes.
  EXPECT_NE(fatal_text([&] { copy_to_guest(0x002FFFFE, bytes.data(), 4); }), "<no fatal error>");
  EXPECT_EQ(fatal_text([&] { copy_to_guest(0xFFFFFFFE, bytes.data(), 4); }),
            "copy of 4 bytes to 0xFFFFFFFE runs past the end of the address space");
}

}  // namespace
}  // namespace kelvarn::game
