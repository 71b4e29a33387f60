// The game's backup layer over the native Ket library: operations by type code with their messages,
// retries and deletions, the power-on read and the two files' writing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/port/page_0602f000.h"
#include "game/port/page_06034000.h"
#include "game/port_registry.h"
#include "game/save_image.h"
#include "ket_fixture.h"
#include "machine/devices.h"

namespace kelvarn::game::test {
namespace {

// Puts the emulated save devices into a chosen state, calls one of the port's backup functions and
// compares its result, the messages shown and the files left behind. The tests share machine
// memory, where the names, images and clock record lie, the devices that set_device() rebuilds,
// and the list that message_stub() fills. SetUp() has to attach the devices, register the handlers
// and lay out the names before a test can call the port.
constexpr uint32_t kSaveName = 0x0603D97C, kRunName = 0x0603D988;

// The stub is a plain function with no fixture to write to, so the list is static and outlives a
// test; SetUp() and the loop over cases empty it before they compare.
std::vector<uint32_t>& messages() {
  static std::vector<uint32_t> shown;
  return shown;
}
uint32_t message_stub(uint32_t n, uint32_t, uint32_t, uint32_t) {
  messages().push_back(n);
  return 1;
}

// no_file is a present but empty device. damaged holds a file of the expected size made by
// put_save(), wrong_size one of 0x8000 bytes, and full has no file and no blocks beyond the
// reserved ones.
enum class State { absent, no_file, damaged, good, full, wrong_size };

class BackupLayer : public KetFixture {
 protected:
  void SetUp() override {
    KetFixture::SetUp();
    orv::attach_devices(m);
    register_port_handlers(m);
    ket_init(kLibraryArea, 0x06046A00, kDeviceTable);
    m.add_handler(0x0602FDEC, &message_stub, "stub");
    messages().clear();
    put_string(kSaveName, "SAVEDATA");
    put_string(0x0603D994, "RECORDS");
    put_string(kRunName, "RUNDATA");
    put_string(0x0603D9A0, "GHOSTS");
    // A clock record: 12:34 on 1997-05-06.
    m.write32(0x0603DA9C, 0x06070000);
    // The fields are BCD and run from small units to large: 0x34 is the minute, 0x12 the hour,
    // then day 6, month 5 and the year as 0x97, 0x19.
    put_bytes(0x06070000, {0x00, 0x34, 0x12, 0x06, 0x05, 0x97, 0x19});
  }
  void put_string(uint32_t at, const std::string& s) { put_bytes(at, std::vector<uint8_t>(s.begin(), s.end() + 1)); }

  // A whole save image of the live data, as the game writes it.
  std::vector<uint8_t> good_image(uint32_t seed) {
    // The seed goes into one best time so that images for different devices differ: seed 0 gives
    // 0x00010000 and seed 1 gives 0x00010001.
    m.write32(kBestTimeEntries, 0x00010000 + seed);
    f_0602f404(kBestTimeEntries);
    return get_bytes(kSaveImage, kSaveImageBytes);
  }
  std::vector<uint8_t> good_runs() {
    for (uint32_t b = 0; b < kRunBlockCount; ++b) m.write32(kRunBlocks + b * kRunBlockBytes, 0);
    return get_bytes(kRunBlocks, kRunFileBytes);
  }
  void set_device(uint32_t device, State s, bool runs = false) {
    Device& d = save_devices()[device];
    // Starting from an empty device drops the files and the block limit of an earlier case.
    // no_file needs only this and the present flag.
    d = empty_device(device);
    d.present = s != State::absent;
    const std::string name = runs ? "RUNDATA" : "SAVEDATA";
    const uint32_t size = runs ? kRunFileBytes : kSaveImageBytes;
    if (s == State::damaged || s == State::wrong_size) put_save(d, name, s == State::damaged ? size : 0x8000, 3);
    if (s == State::good) d.saves[name] = {dir_record(name, size), runs ? good_runs() : good_image(device)};
    if (s == State::full) d.block_count = kReservedBlocks;
  }
  bool has_file(uint32_t device, const std::string& name) { return save_devices()[device].saves.count(name) != 0; }
};

TEST_F(BackupLayer, ReadTypesGiveTheirResultMessagesAndDeletions) {
  struct Case {
    uint32_t type;
    State state;
    int result;
    std::vector<uint32_t> shown;
    bool deleted;
  };
  // The same state can give different results by type: a damaged file is 3 for types 20, 21, 31
  // and 41 but 2 for type 40, and a missing file is 2 for type 20 but 1 for the others. Files of
  // damaged contents or wrong size are deleted.
  const std::vector<Case> cases = {
      {20, State::good, 0, {}, false},        {20, State::absent, 1, {}, false},
      {20, State::no_file, 2, {}, false},     {20, State::damaged, 3, {16}, true},
      {20, State::wrong_size, 3, {16}, true}, {21, State::good, 0, {}, false},
      {21, State::no_file, 1, {}, false},     {21, State::full, 2, {9}, false},
      {21, State::damaged, 3, {8}, true},     {31, State::good, 0, {11}, false},
      {31, State::no_file, 1, {11}, false},   {31, State::full, 2, {12}, false},
      {31, State::damaged, 3, {8}, true},     {40, State::good, 0, {}, false},
      {40, State::no_file, 1, {}, false},     {40, State::damaged, 2, {8}, true},
      {41, State::good, 0, {}, false},        {41, State::no_file, 1, {}, false},
      {41, State::full, 2, {14}, false},      {41, State::damaged, 3, {17}, true},
      {41, State::absent, 1, {}, false},      {41, State::wrong_size, 3, {17}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " state " << int(c.state));
    const uint32_t device = c.type == 20 || c.type == 41 ? kCartridgeDevice : kInternalDevice;
    const bool runs = c.type == 41;
    set_device(device, c.state, runs);
    // Copied before the call, because a deletion would take the data away. begin() is the right
    // file since set_device() leaves at most one on the device.
    const std::vector<uint8_t> stored =
        has_file(device, runs ? "RUNDATA" : "SAVEDATA") ? save_devices()[device].saves.begin()->second.data
                                                        : std::vector<uint8_t>{};
    const uint32_t destination = runs ? kRunBlocks : kSaveImage;
    // A sentinel past the destination: nothing is read beyond the file's own size.
    put_bytes(destination + (runs ? kRunFileBytes : kSaveImageBytes), {0x5A, 0x5A, 0x5A, 0x5A});
    messages().clear();
    EXPECT_EQ(f_06034614(destination, 0x100 | c.type), c.result);
    EXPECT_EQ(messages(), c.shown);
    EXPECT_EQ(has_file(device, runs ? "RUNDATA" : "SAVEDATA"), !c.deleted && !stored.empty());
    if (c.result == 0) EXPECT_EQ(get_bytes(destination, stored.size()), stored);
    EXPECT_EQ(m.read32(destination + (runs ? kRunFileBytes : kSaveImageBytes)), 0x5A5A5A5Au);
  }
}

TEST_F(BackupLayer, FormatStatAndRoomTypes) {
  set_device(kCartridgeDevice, State::absent);
  EXPECT_EQ(f_06034614(0, 0), 0);  // the internal memory is always formatted here
  EXPECT_EQ(f_06034614(0, 10), 0);
  EXPECT_EQ(f_06034614(0, 1), 0);
  EXPECT_EQ(f_06034614(0, 11), 1);  // no cartridge: three failures
  // The list was not emptied between the calls above, so this also shows that the earlier ones,
  // which succeeded, gave no message.
  EXPECT_EQ(messages(), (std::vector<uint32_t>{3, 7}));
  EXPECT_EQ(f_06034614(0, 30), 1);
  set_device(kCartridgeDevice, State::no_file);
  EXPECT_EQ(f_06034614(0, 30), 0);
  set_device(kCartridgeDevice, State::full);
  EXPECT_EQ(f_06034614(0, 30), 1);
  // These two codes come back as the result, read as a signed byte: 0x63 stays 0x63 and 0xFF
  // becomes -1.
  EXPECT_EQ(f_06034614(0, 0x63), 0x63);
  EXPECT_EQ(f_06034614(0, 0xFF), -1);
}

TEST_F(BackupLayer, PowerOnReadPrefersTheCartridgeAndRetriesThreeTimesADevice) {
  set_device(kInternalDevice, State::good);
  const std::vector<uint8_t> internal = save_devices()[0].saves["SAVEDATA"].data;
  set_device(kCartridgeDevice, State::good);
  const std::vector<uint8_t> cartridge = save_devices()[1].saves["SAVEDATA"].data;
  EXPECT_EQ(f_06034c04(kLibraryArea, 0x06046A00, kSaveImage), 0u);
  EXPECT_EQ(get_bytes(kSaveImage, kSaveImageBytes), cartridge);

  // With the cartridge's file unusable the read falls back to the internal memory and still
  // reports 0; it gives 1 only once both files are bad, as below.
  set_device(kCartridgeDevice, State::damaged);
  EXPECT_EQ(f_06034c04(kLibraryArea, 0x06046A00, kSaveImage), 0u);
  EXPECT_EQ(get_bytes(kSaveImage, kSaveImageBytes), internal);
  EXPECT_TRUE(has_file(kCartridgeDevice, "SAVEDATA"));  // the power-on read deletes nothing

  set_device(kInternalDevice, State::wrong_size);
  put_bytes(kSaveImage + kSaveImageBytes, {0x5A, 0x5A, 0x5A, 0x5A});
  EXPECT_EQ(f_06034c04(kLibraryArea, 0x06046A00, kSaveImage), 1u);
  EXPECT_EQ(m.read32(kSaveImage + kSaveImageBytes), 0x5A5A5A5Au);
}

TEST_F(BackupLayer, WritesCarryNameCommentDateAndSize) {
  save_devices()[1] = empty_device(kCartridgeDevice);
  save_devices()[1].present = true;
  // With its terminator this takes 17 bytes from 0x0603D97C and so runs past 0x0603D988. The file
  // is expected under the first 11 characters, and the comment below is likewise cut to 10.
  put_string(kSaveName, "ABCDEFGHIJKLMNOP");  // longer than its field
  put_string(0x0603D994, "0123456789XYZ");
  good_image(0);
  f_06034d68(kSaveImage, kCartridgeDevice);
  ASSERT_TRUE(has_file(kCartridgeDevice, "ABCDEFGHIJK"));
  const SaveEntry& e = save_devices()[1].saves["ABCDEFGHIJK"];
  EXPECT_EQ(e.data, get_bytes(kSaveImage, kSaveImageBytes));
  EXPECT_EQ(std::string(e.record.begin() + KetDirRecord::kComment, e.record.begin() + KetDirRecord::kComment + 10),
            "0123456789");
  EXPECT_EQ(e.record[KetDirRecord::kComment + 10], 0);
  // Size and date are big-endian longs in the directory record, at bytes 28 and 24.
  const uint32_t size = uint32_t(e.record[28]) << 24 | e.record[29] << 16 | e.record[30] << 8 | e.record[31];
  EXPECT_EQ(size, kSaveImageBytes);
  const uint32_t date = uint32_t(e.record[24]) << 24 | e.record[25] << 16 | e.record[26] << 8 | e.record[27];
  // The same moment as the clock record in SetUp(), but in plain binary and with the year counted
  // from 1980: 1997 is 17.
  put_bytes(0x06050200, {17, 5, 6, 12, 34, 0, 0, 0});
  EXPECT_EQ(date, ket_set_date(0x06050200));

  put_string(kRunName, "RUNDATA");  // the long name ran into it
  f_06034f40(kRunBlocks);
  EXPECT_EQ(save_devices()[1].saves["RUNDATA"].data.size(), kRunFileBytes);
  // Port code keeps its locals on the machine's stack, so a pointer back at the top shows that the
  // calls gave back what they took.
  EXPECT_EQ(m.port_stack_pointer, orv::kPortStackTop);
}

}  // namespace
}  // namespace kelvarn::game::test
