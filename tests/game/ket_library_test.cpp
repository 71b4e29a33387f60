/*
 * Exercises the port's backup library from start-up to its fatal errors, partly by direct calls
 * and partly through the vector slots that the game uses. A typical test places a record and data
 * in work RAM, writes them to a device's save map, then reads them back at another address or
 * inspects the map. Saves, their odd-pad sides and the change hook are state outside the Machine,
 * so the tests check those as well as the return codes. The fixture starts with only the internal
 * device present, and a test that needs the cartridge marks it present itself.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "ket_fixture.h"

namespace kelvarn::game::test {
namespace {

using Ket = KetFixture;

TEST_F(Ket, InitPublishesTheVectorNamedEntriesAndTheDeviceTable) {
  // The vector lies 0x100 bytes into the library area and the entries it points to start at 0x200,
  // one 4-byte address per slot.
  EXPECT_EQ(m.read32(kKetVector), 0x06042B00u);
  const char* names[] = {"KET (none)", "KET_SelPart", "KET_Format", "KET_Stat",   "KET_Write",  "KET_Read",
                         "KET_Delete", "KET_Dir",     "KET_Verify", "KET_GetDate", "KET_SetDate"};
  for (uint32_t i = 0; i < 11; ++i) {
    const uint32_t entry = 0x06042C00 + 4 * i;
    EXPECT_EQ(m.read32(0x06042B00 + 4 * i), entry);
    EXPECT_EQ(ket_vector_entry(4 * i), entry);
    ASSERT_TRUE(m.handlers.count(entry)) << std::hex << entry;
    EXPECT_STREQ(m.handlers.at(entry).name, names[i]);
  }
  // The table has 4-byte rows, one per device, and an absent device leaves its row zero. It is
  // filled by ket_init, so the cartridge's row appears only after the second call.
  EXPECT_EQ(get_bytes(kDeviceTable, 12), (std::vector<uint8_t>{0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  save_devices()[kCartridgeDevice].present = true;
  ket_init(kLibraryArea, 0, kDeviceTable);
  EXPECT_EQ(get_bytes(kDeviceTable, 12), (std::vector<uint8_t>{0, 1, 0, 1, 0, 2, 0, 1, 0, 0, 0, 0}));
  // The library follows the vector word wherever the game points it.
  m.write32(kKetVector, 0x06042B08);
  // With the vector word moved on by 8 bytes, offset 4 reads the old word 3, at 0x06042B0C, which
  // holds 0x06042C0C.
  EXPECT_EQ(ket_vector_entry(4), 0x06042C0Cu);
}

TEST_F(Ket, EveryEntryButSetDateRefusesMissingDevices) {
  // Device 1 exists but is absent, 2 is past the last device, and the two large values would be
  // negative if the number were compared as signed.
  for (uint32_t device : {1u, 2u, 0x80000000u, 0xFFFFFFFFu}) {
    put_name("X");
    EXPECT_EQ(call_slot(1, device), kKetNoDevice) << device;
    EXPECT_EQ(call_slot(2, device), kKetNoDevice) << device;
    EXPECT_EQ(call_slot(3, device, 10, kDestination), kKetNoDevice) << device;
    EXPECT_EQ(write_save(device, "X", 4), kKetNoDevice) << device;
    EXPECT_EQ(call_slot(5, device, kName, kDestination), kKetNoDevice) << device;
    EXPECT_EQ(call_slot(6, device, kName), kKetNoDevice) << device;
  }
  EXPECT_EQ(m.read32(kDestination), 0u);  // KET_Stat wrote nothing
  EXPECT_EQ(call_slot(1, 0), kKetDone);
  save_devices()[kCartridgeDevice].present = true;
  // Setting the flag is enough here without another ket_init, so presence is looked up at the time
  // of the call.
  EXPECT_EQ(call_slot(1, 1), kKetDone);
}

TEST_F(Ket, StatOfTheEmptyInternalMemory) {
  EXPECT_EQ(call_slot(3, 0, 5056, kDestination), kKetDone);
  // The 512 blocks of 64 bytes make 32768, but only 510 are on offer, which gives 32640 free
  // bytes. A save of 5056 bytes takes 88 blocks, and 510 / 88 rounds down to 5.
  const uint32_t expected[] = {32768, 512, 64, 32640, 510, 5};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(m.read32(kDestination + 4 * i), expected[i]) << "word " << i;
  // Size 0 must overwrite the 5 left by the previous call with 0.
  call_slot(3, 0, 0, kDestination);
  EXPECT_EQ(m.read32(kDestination + KetStatus::kSavesThatFit), 0u);
}

TEST_F(Ket, StatNeverReportsNegativeFreeBlocks) {
  Device& d = save_devices()[kInternalDevice];
  // The saves are put in without ket_write, which would refuse the second. They need 436 + 88 =
  // 524 blocks, and 510 - 524 in unsigned arithmetic would wrap to a huge free count.
  put_save(d, "BIG", 5056 * 5);  // 436 blocks
  put_save(d, "MORE", 5056);     // 88: 14 more than the device has
  call_slot(3, 0, 5056, kDestination);
  EXPECT_EQ(m.read32(kDestination + KetStatus::kFreeBytes), 0u);
  EXPECT_EQ(m.read32(kDestination + KetStatus::kFreeBlocks), 0u);
  EXPECT_EQ(m.read32(kDestination + KetStatus::kSavesThatFit), 0u);
}

TEST_F(Ket, WriteStoresTheRecordAndDataThroughTheRegistry) {
  put_bytes(kRecord, dir_record("RECORDS", 5056, 0x01234567));
  put_bytes(kData, data_bytes(5056, 3));
  EXPECT_EQ(call_slot(4, 0, kRecord, kData, 0), kKetDone);
  const SaveEntry& save = save_devices()[kInternalDevice].saves.at("RECORDS");
  EXPECT_EQ(save.record, dir_record("RECORDS", 5056, 0x01234567));
  EXPECT_EQ(save.data, data_bytes(5056, 3));
}

TEST_F(Ket, WriteRefusesToOverwriteOnlyWhenAsked) {
  ASSERT_EQ(write_save(0, "GHOST", 100, 1), kKetDone);
  EXPECT_EQ(write_save(0, "GHOST", 200, 2, 1), kKetExists);
  // The two writes differ in size and seed, so the stored data shows which of them took effect.
  EXPECT_EQ(save_devices()[kInternalDevice].saves.at("GHOST").data, data_bytes(100, 1));
  EXPECT_EQ(write_save(0, "GHOST", 200, 2, 0), kKetDone);
  EXPECT_EQ(save_devices()[kInternalDevice].saves.at("GHOST").data, data_bytes(200, 2));
}

TEST_F(Ket, NamesAreCutToElevenBytes) {
  put_bytes(kRecord, dir_record("ELEVENCHARS", 4));
  // The name starts at the record's first byte, so offset 11 is the byte after its last allowed
  // character. The read below passes a 13-character name, which is cut the same way and finds the
  // same save.
  m.write8(kRecord + 11, 'X');  // no NUL after the eleventh character
  put_bytes(kData, data_bytes(4, 1));
  ASSERT_EQ(ket_write(0, kRecord, kData, 0), kKetDone);
  EXPECT_TRUE(save_devices()[kInternalDevice].saves.count("ELEVENCHARS"));
  put_bytes(kName, {'E', 'L', 'E', 'V', 'E', 'N', 'C', 'H', 'A', 'R', 'S', 'Y', 'Z', 0});
  EXPECT_EQ(ket_read(0, kName, kDestination), kKetDone);
}

TEST_F(Ket, WriteThatDoesNotFitChangesNothingAndReadsNoData) {
  ASSERT_EQ(write_save(0, "A", 5056 * 5), kKetDone);  // 436 of 510 blocks
  // This is a copy of the whole device, so the comparison below would catch a changed save as well
  // as an added or lost one. The refused write needs 436 + 88 = 524 blocks. The replacement at the
  // end would need 436 + 475 = 911 if the old blocks still counted.
  const Device before = save_devices()[kInternalDevice];
  int hook_calls = 0;
  set_backup_changed_hook([&] { ++hook_calls; });
  EXPECT_EQ(write_save(0, "B", 5056), kKetNoRoom);  // 88 more blocks
  // A size no device holds, with its data at an unmapped address: refused before a byte is read.
  put_bytes(kRecord, dir_record("HUGE", 0xFFFFFFFF));
  EXPECT_EQ(ket_write(0, kRecord, 0x10000000, 0), kKetNoRoom);
  EXPECT_EQ(save_devices()[kInternalDevice], before);
  EXPECT_EQ(hook_calls, 0);
  // Replacing a save frees its blocks first: its 436 blocks replaced by 475 fit.
  EXPECT_EQ(write_save(0, "A", 5056 * 5 + 2200), kKetDone);
}

TEST_F(Ket, ReadCopiesTheSaveAndReportsMissingNames) {
  ASSERT_EQ(write_save(0, "SAVE", 300, 5), kKetDone);
  put_name("SAVE");
  EXPECT_EQ(call_slot(5, 0, kName, kDestination), kKetDone);
  EXPECT_EQ(get_bytes(kDestination, 301), [] {
    auto d = data_bytes(300, 5);
    d.push_back(0);  // nothing beyond the save's length
    return d;
  }());
  // A name that is only the beginning of a stored one must not match.
  put_name("SAV");
  EXPECT_EQ(call_slot(5, 0, kName, kDestination), kKetNoSave);
}

TEST_F(Ket, ReadThatWouldRunPastGuestRamStopsBeforeWriting) {
  ASSERT_EQ(write_save(0, "SAVE", 300), kKetDone);
  put_name("SAVE");
  const uint32_t near_end = 0x060FFF00;  // 256 bytes before work RAM high ends
  try {
    ket_read(0, kName, near_end);
    FAIL() << "no fatal error";
  } catch (const orv::FatalError& e) {
    EXPECT_EQ(e.message, "KET_Read: save \"SAVE\" of 300 bytes does not fit guest RAM at 0x060FFF00");
  }
  // The first 256 of the 300 bytes would have fitted, so zeros here show that the range is checked
  // before the copy starts, not when it reaches the end of RAM.
  EXPECT_EQ(get_bytes(near_end, 256), std::vector<uint8_t>(256, 0));
}

TEST_F(Ket, OddPadsTravelWithTheSaveWhileItsDataIsUnchanged) {
  set_odd_pad(kData + 4, 0x30, 0x8000);
  settle_odd_pad(kData + 4, 0x4000);
  set_odd_pad(kData + 100, 0x10, 0x0400);  // beyond the save's data
  ASSERT_EQ(write_save(0, "GHOST", 50), kKetDone);
  const SaveSide& side = save_sides().at("0:GHOST");
  // Pads are kept by their offset from the start of the data, here 4, which lets the read put them
  // back at a different address. The key is the device number and the save's name, and the pad at
  // offset 100 is outside the 50 bytes.
  EXPECT_EQ(side.pad_entries, (std::vector<SidePad>{{4, {0x4000, 0x30, false}}}));

  set_odd_pad(kDestination + 2, 0, 0x1111);  // stale pad in the destination: erased by the read
  put_name("GHOST");
  ASSERT_EQ(ket_read(0, kName, kDestination), kKetDone);
  EXPECT_EQ(find_odd_pad(kDestination + 4), (OddPad{0x4000, 0x30, false}));
  EXPECT_FALSE(find_odd_pad(kDestination + 2));

  // With a hash that does not match, the read still copies the data but restores no pads. It also
  // erases those in the destination, including the one at offset 4 that the read before had put
  // there.
  save_sides().at("0:GHOST").hash ^= 1;  // the side no longer belongs to this data
  set_odd_pad(kDestination + 2, 0, 0x1111);
  ASSERT_EQ(ket_read(0, kName, kDestination), kKetDone);
  EXPECT_EQ(get_bytes(kDestination, 50), data_bytes(50, 1));
  EXPECT_FALSE(find_odd_pad(kDestination + 2));
  EXPECT_FALSE(find_odd_pad(kDestination + 4));
}

TEST_F(Ket, DeleteAndFormatRemoveSavesAndTheirSides) {
  save_devices()[kCartridgeDevice].present = true;
  // This pad lies inside the data of the three saves written below, so each of them gets a side
  // entry.
  set_odd_pad(kData, 0, 1);
  ASSERT_EQ(write_save(0, "A", 10), kKetDone);
  ASSERT_EQ(write_save(0, "B", 10), kKetDone);
  ASSERT_EQ(write_save(1, "A", 10), kKetDone);
  ASSERT_EQ(save_sides().size(), 3u);

  put_name("A");
  EXPECT_EQ(call_slot(6, 0, kName), kKetDone);
  EXPECT_EQ(call_slot(6, 0, kName), kKetNoSave);
  EXPECT_FALSE(save_sides().count("0:A"));
  EXPECT_TRUE(find_odd_pad(kData));  // guest memory keeps its pads

  EXPECT_EQ(call_slot(2, 0), kKetDone);
  EXPECT_TRUE(save_devices()[kInternalDevice].saves.empty());
  EXPECT_EQ(save_devices()[kCartridgeDevice].saves.size(), 1u);
  EXPECT_EQ(save_sides().size(), 1u);
  EXPECT_TRUE(save_sides().count("1:A"));
}

TEST_F(Ket, EachChangeCallsTheHookOnceAndNothingElseCallsIt) {
  int calls = 0;
  set_backup_changed_hook([&] { ++calls; });
  struct Step {
    const char* what;
    std::function<void()> run;
    int calls;
  };
  // The steps depend on their order: the second write needs the save of the first, and the second
  // delete needs it gone. The 40000 bytes exceed the device's 32768 even when it is empty.
  const Step steps[] = {
      {"write", [&] { write_save(0, "A", 10); }, 1},
      {"write over", [&] { write_save(0, "A", 20); }, 1},
      {"write refused over", [&] { write_save(0, "A", 20, 1, 1); }, 0},
      {"write without room", [&] { write_save(0, "B", 40000); }, 0},
      {"write to no device", [&] { write_save(1, "B", 10); }, 0},
      {"stat", [&] { ket_stat(0, 10, kDestination); }, 0},
      {"read", [&] { put_name("A"), ket_read(0, kName, kDestination); }, 0},
      {"delete", [&] { put_name("A"), ket_delete(0, kName); }, 1},
      {"delete of a missing save", [&] { put_name("A"), ket_delete(0, kName); }, 0},
      {"format", [&] { ket_format(0); }, 1},
      {"format of no device", [&] { ket_format(1); }, 0},
  };
  for (const Step& s : steps) {
    calls = 0;
    s.run();
    EXPECT_EQ(calls, s.calls) << s.what;
  }
}

TEST_F(Ket, WritesTheSideFileAfterTheHookAndRemovesItWithTheLastPads) {
  const std::string side_path = path("kelvarn.pads");
  open_odd_pads_file(side_path);
  // Starting from true makes the later check for false prove two things: that the hook ran, and
  // that the side file did not exist yet when it did.
  bool side_file_at_hook = true;
  set_backup_changed_hook([&] { side_file_at_hook = std::filesystem::exists(side_path); });
  set_odd_pad(kData, 0x10, 0x8000);
  ASSERT_EQ(write_save(0, "GHOST", 10), kKetDone);
  EXPECT_FALSE(side_file_at_hook);
  EXPECT_TRUE(std::filesystem::exists(side_path));
  erase_odd_pads(kData, 10);
  ASSERT_EQ(write_save(0, "GHOST", 10), kKetDone);  // the same save, now without pads
  EXPECT_FALSE(std::filesystem::exists(side_path));
}

TEST_F(Ket, SetDateCountsMinutesSince1980) {
  struct Case {
    uint8_t year, month, day, hour, minute;
    uint32_t minutes;
  } cases[] = {
      {0, 1, 1, 0, 0, 0},
      {1, 3, 1, 0, 0, 612000},        // (366 + 59) days
      {4, 3, 1, 12, 30, 2190990},     // (1461 + 59 + 1) days and 12:30
      {0, 0, 1, 0, 0, 0},             // month 0 adds nothing
      {0, 13, 1, 0, 0, 0},            // nor does month 13
      {0, 2, 0, 0, 5, 31 * 1440 + 5}, // day 0 counts as the first
      {255, 12, 31, 23, 59, 134645759},  // the last date the record can hold: 93503 days
  };
  // Slot 10 takes the address of the date bytes as its first argument, not a device number. The
  // last case is 256 years of 365 days plus 64 leap days, less one for the day itself: 93503 days,
  // times 1440, plus 1439 minutes.
  for (const Case& c : cases) {
    put_bytes(kRecord, {c.year, c.month, c.day, c.hour, c.minute});
    EXPECT_EQ(call_slot(10, kRecord), c.minutes) << int(c.year) << "-" << int(c.month) << "-" << int(c.day);
  }
}

TEST_F(Ket, UnprovidedEntriesStopTheRun) {
  // These slots have registered handlers, so the call reaches the library and stops there with one
  // shared message. The fixture turns fatal errors into exceptions, which lets the loop go on to
  // the next slot.
  for (uint32_t slot : {0u, 7u, 8u, 9u}) {
    try {
      call_slot(slot);
      FAIL() << "slot " << slot << " returned";
    } catch (const orv::FatalError& e) {
      EXPECT_EQ(e.message,
                "the game called a backup-library function the port does not provide yet (Dir, Verify or GetDate)");
    }
  }
}

}  // namespace
}  // namespace kelvarn::game::test
