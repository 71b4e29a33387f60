// The save image: packing and unpacking, its checks, the reset, the power-on read, the save and the
// stored time-attack runs, with the backup layer's routines recorded by stubs.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "game/port/page_0602f000.h"
#include "game/save_image.h"
#include "game/save_odd_pads.h"
#include "port_test_support.h"

namespace kelvarn::game {
namespace {

// One call into the backup layer: the routine's address and its first two arguments.
struct BackupCall {
  uint32_t address, r4, r5;
};
// Outlives the fixture object because the stubs are plain functions and cannot reach its members;
// SetUp empties it for each test.
std::vector<BackupCall>& backup_calls() {
  static std::vector<BackupCall> calls;
  return calls;
}
uint32_t read_result = 0;  // what the power-on read stub answers

// The address is a template parameter because a handler receives only the four argument registers;
// each instance thus knows which routine it stands in for.
template <uint32_t Address>
uint32_t backup_stub(uint32_t r4, uint32_t r5, uint32_t, uint32_t) {
  backup_calls().push_back({Address, r4, r5});
  return Address == 0x06034C04 ? read_result : 0;
}

// Runs the game's routines on emulated memory while the three backup routines (power-on read,
// image save, run save) only record their calls. Nothing reaches a device, so a test that needs
// data from a read has to place it in memory itself.
class SaveImage : public PortTest {
 protected:
  void SetUp() override {
    PortTest::SetUp();
    backup_calls().clear();
    odd_pads().clear();
    read_result = 0;
    m.add_handler(0x06034C04, &backup_stub<0x06034C04>, "stub");
    m.add_handler(0x06034D68, &backup_stub<0x06034D68>, "stub");
    m.add_handler(0x06034F40, &backup_stub<0x06034F40>, "stub");
  }
  void TearDown() override {
    odd_pads().clear();
    PortTest::TearDown();
  }
  // An entry is two words, time then info. The base is a parameter because the default table has
  // the same layout as the live one.
  void entry(uint32_t base, uint32_t k, uint32_t time, uint32_t info) {
    m.write32(base + 8 * k, time);
    m.write32(base + 8 * k + 4, info);
  }
  std::pair<uint32_t, uint32_t> entry_of(uint32_t k) {
    return {m.read32(kBestTimeEntries + 8 * k), m.read32(kBestTimeEntries + 8 * k + 4)};
  }
  std::vector<uint8_t> options() {
    std::vector<uint8_t> o;
    for (uint32_t i = 0; i < kStoredOptions; ++i) o.push_back(uint8_t(m.read8(kOptionBytes + i)));
    return o;
  }
  uint32_t block(uint32_t course) { return kRunBlocks + course * kRunBlockBytes; }
  // A time-attack race just finished on the course with this time.
  void finished_run(uint32_t course, uint32_t time) {
    // Mode 4 is the one in which f_0602fcb4 keeps a run; it also needs a time below the one
    // already in the course's block.
    m.write16(0x060AA860, 4);
    m.write16(0x060AA87E, course);
    m.write32(0x060B058C, time);
    for (uint32_t i = 0; i < 3; ++i) m.write32(0x060B0590 + 4 * i, 0x100 + i);
    m.write8(0x060AA809, 1);
    m.write8(0x060AA80A, 2);
    m.write8(0x060AA811, 1);
    for (uint32_t i = 0; i < 5; ++i) m.write8(0x060AA817 + i, 10 + i);
    for (uint32_t i = 0; i < 18; ++i) m.write32(0x060AA400 + 4 * i, 0x1000 * (i + 1));
    // Each halfword holds its own offset, so a shifted or shortened copy of the recording is
    // noticed.
    for (uint32_t i = 0; i < kRecordingBytes; i += 2) m.write16(kPadRecording + i, i);
  }
};

// In the info word bit 24 is the transmission, bits 28-29 the car and bits 30-31 the setup, of
// which only bit 30 is kept. So 0x6F in the top byte returns as 0x61, and 0xA0 as 0x20.
TEST_F(SaveImage, PackThenUnpackGivesEveryEntryBackWithoutTheBitsTheImageDoesNotKeep) {
  struct Case {
    uint32_t time, info, back;
  };
  const std::array<Case, 6> cases = {{
      {0x00012345, 0x011B1B1B, 0x011B1B1B},  // a new entry: letters 27, transmission 1
      {0x001F5999, 0x6F1F1F1F, 0x611F1F1F},  // setup 1, car 2, transmission bits 25-27 dropped
      {0x00000000, 0x00000000, 0x00000000},
      {0x00105999, 0xA0010203, 0x20010203},  // hidden variant (2) comes back as 0, bit 31 dropped
      {0x00023456, 0x10000000, 0x10000000},
      {0x00195999, 0x41000102, 0x41000102},
  }};
  // Adding k gives entries that share a case different times, so an entry unpacked into the wrong
  // place fails.
  for (uint32_t k = 0; k < kEntryCount; ++k) {
    const Case& c = cases[k % cases.size()];
    entry(kBestTimeEntries, k, c.time + k, c.info);
  }
  f_0602f404(kBestTimeEntries);
  // Overwrites the live table so that the values compared below can only come from the image.
  for (uint32_t k = 0; k < kEntryCount; ++k) entry(kBestTimeEntries, k, 0xDEAD, 0xBEEF);
  f_0602f4e4();
  for (uint32_t k = 0; k < kEntryCount; ++k) {
    const Case& c = cases[k % cases.size()];
    EXPECT_EQ(entry_of(k), std::make_pair(c.time + k, c.back)) << "entry " << k;
  }
  EXPECT_EQ(f_0602f5bc(), 0u);
}

// The first image byte holds time bits 20-16 in its low five bits. Bit 21 of this time lands one
// higher, at bit 5, which unpacking reads as the lowest car bit: time 0, car 1.
TEST_F(SaveImage, ATimeOfTwentyMinutesSpillsIntoTheCarBits) {
  entry(kBestTimeEntries, 0, 0x00200000, 0x00000000);
  f_0602f404(kBestTimeEntries);
  EXPECT_EQ(m.read8(kSaveImage), 0x20u);  // car bits 1, time bits 20-16 zero
  f_0602f4e4();
  EXPECT_EQ(entry_of(0), std::make_pair(0u, 0x10000000u));
}

// The sum has a constant 9 in it, so an image of zeros carries a checksum of 9 and not 0. The
// check answers 0 for a match and 99 for a mismatch.
TEST_F(SaveImage, AnAllZeroImageSumsToNineAndADamagedOneIsReported) {
  f_0602f404(kBestTimeEntries);
  EXPECT_EQ(m.read32(kImageChecksum), 9u);
  EXPECT_EQ(f_0602f5bc(), 0u);
  m.write8(kSaveImage + 0x13B8, 1);  // the unwritten word counts in the sum
  EXPECT_EQ(f_0602f5bc(), 99u);
}

// The reset changes the image but not its checksum, which still belongs to the pack before it. The
// live options and entries follow only with the unpack, and a new pack is needed before the image
// passes its check.
TEST_F(SaveImage, ResetWritesDefaultsWithAStaleChecksumUntilTheNextPack) {
  entry(0x0029EA98, 3, 0x00014000, 0x001B1B1B);
  m.write8(kProgressFlags, 0xFF);
  m.write8(kSetupArea, 0x03);
  // None of the defaults is 5, so an option the reset missed would stand out in the list below.
  for (uint32_t i = 0; i < kStoredOptions; ++i) m.write8(kOptionBytes + i, 5);
  m.write32(kImageSplits + 8, 0x1234);
  f_0602f404(kBestTimeEntries);
  f_0602fb8c();
  EXPECT_EQ(f_0602f5bc(), 99u);
  EXPECT_EQ(m.read32(kImageSplits + 8), 0u);
  EXPECT_EQ(m.read8(kProgressFlags), 0u);
  f_0602f4e4();
  EXPECT_EQ(entry_of(3), std::make_pair(0x00014000u, 0x001B1B1Bu));
  EXPECT_EQ(options(), (std::vector<uint8_t>{1, 1, 0, 1, 0, 0, 0, 0, 0, 6, 0, 1, 2, 3}));
  EXPECT_EQ(m.read8(kProgressFlags), 0x16u);  // the kept bits come back from the image
  EXPECT_EQ(m.read8(kSetupArea), 0x03u);
  f_0602f404(kBestTimeEntries);
  EXPECT_EQ(f_0602f5bc(), 0u);
}

TEST_F(SaveImage, ResetTakesTheSongSetFromSystemStatusBitNine) {
  // 0x1FF sets bits 0 to 8, everything below the one that counts, and must still give 0.
  for (uint32_t status : {0x0u, 0x200u, 0x1FFu}) {
    m.write32(0x060AA960, 0x060F0000);
    m.write32(0x060F0004, status);
    f_0602fb8c();
    EXPECT_EQ(m.read8(kSaveImage + 0x13B2), status == 0x200 ? 1u : 0u) << status;
  }
  m.write32(0x060AA960, 0);  // no status pointer: the default stands
  f_0602fb8c();
  EXPECT_EQ(m.read8(kSaveImage + 0x13B2), 0u);
}

// Bit 5 of the progress flags is derived from option 8 (image byte 0x13B2) at each unpack. The
// image's own bit 5 stays set through both passes and has no effect.
TEST_F(SaveImage, UnpackRebuildsTheSongSetBitFromItsOption) {
  f_0602f404(kBestTimeEntries);
  m.write8(kImageFlags, 0x20);
  m.write8(kSaveImage + 0x13B2, 1);
  f_0602f4e4();
  EXPECT_EQ(m.read8(kProgressFlags), 0x20u);
  m.write8(kSaveImage + 0x13B2, 0);
  f_0602f4e4();
  EXPECT_EQ(m.read8(kProgressFlags), 0u);  // a stored bit 5 is not kept
}

// The menus' own tables: value counts per option row, setting bounds per editor row.
TEST_F(SaveImage, ACraftedImageComesBackWithinWhatTheMenusCanSet) {
  // The two tables cover the fourteen options in order, and a value must be below its count. One
  // that is not becomes the reset default, not the nearest legal value: option 9 holds 8 with a
  // count of 8 and becomes 6, not 7. Option 6 has a count of 0 here and keeps its 9.
  const std::array<int8_t, 8> first = {3, 2, 2, 2, 2, 2, 0, 0};
  const std::array<int8_t, 6> second = {2, 8, 4, 4, 4, 4};
  for (uint32_t r = 0; r < first.size(); ++r) m.write8(0x060332C4 + r, uint8_t(first[r]));
  for (uint32_t r = 0; r < second.size(); ++r) m.write8(0x060334A0 + r, uint8_t(second[r]));
  for (uint32_t r = 0; r < 6; ++r) m.write16(0x06026EDC + 2 * r, r == 0 ? 1 : 4);
  f_0602f404(kBestTimeEntries);
  // Option 7 is treated by its digits: 0x3C keeps the 3 and loses the C, giving 0x30.
  const std::array<uint8_t, kStoredOptions> crafted = {2, 2, 0xFF, 1, 7, 1, 9, 0x3C, 1, 8, 3, 4, 0, 0x80};
  for (uint32_t i = 0; i < kStoredOptions; ++i) m.write8(kImageOptions + i, crafted[i]);
  // Of these flags only 0x16 is kept; option 8 is 1 and adds 0x20, which makes 0x36. The setup
  // mask keeps its low four bits, so 0xF7 becomes 0x07.
  m.write8(kImageFlags, 0xFF);
  m.write8(kImageFlags + 1, 0xF7);  // setup mask
  // Values at the bound stay, as the 4 in byte 1 does, while the 9 in byte 3 is replaced by 2.
  // Byte 7 is not checked and comes through as 0xAA.
  const std::array<uint8_t, 8> setup = {5, 4, 0, 9, 2, 3, 0xFF, 0xAA};
  for (uint32_t i = 0; i < 8; ++i) m.write8(kImageFlags + 3 + i, setup[i]);
  f_0602f4e4();
  EXPECT_EQ(options(), (std::vector<uint8_t>{2, 1, 0, 1, 0, 1, 9, 0x30, 1, 6, 3, 1, 0, 3}));
  EXPECT_EQ(m.read8(kProgressFlags), 0x36u);
  EXPECT_EQ(m.read8(kSetupArea), 0x07u);
  std::vector<uint8_t> slot0;
  for (uint32_t i = 0; i < 8; ++i) slot0.push_back(uint8_t(m.read8(kSetupSlots + i)));
  EXPECT_EQ(slot0, (std::vector<uint8_t>{1, 4, 0, 2, 0, 0, 2, 0xAA}));
}

TEST_F(SaveImage, AnImageTheGameWroteUnpacksUnchanged) {
  for (uint32_t r = 0; r < 8; ++r) m.write8(0x060332C4 + r, 2);
  for (uint32_t r = 0; r < 6; ++r) m.write8(0x060334A0 + r, 8);
  for (uint32_t r = 0; r < 6; ++r) m.write16(0x06026EDC + 2 * r, r == 0 ? 1 : 4);
  // Each value is legal under the tables above. The 0x32 of option 7 passes despite a count of 2
  // because that option is not held to its count.
  const std::array<uint8_t, kStoredOptions> good = {1, 0, 1, 1, 0, 1, 0, 0x32, 1, 7, 3, 2, 1, 0};
  for (uint32_t i = 0; i < kStoredOptions; ++i) m.write8(kOptionBytes + i, good[i]);
  m.write8(kProgressFlags, 0x16);
  m.write8(kSetupArea, 0x0F);
  for (uint32_t i = 0; i < 32; ++i) m.write8(kSetupArea + 1 + i, i % 2);
  f_0602f404(kBestTimeEntries);
  std::vector<uint8_t> before;
  for (uint32_t i = 0; i < 34; ++i) before.push_back(uint8_t(m.read8(kProgressFlags + i)));
  f_0602f4e4();
  EXPECT_EQ(options(), std::vector<uint8_t>(good.begin(), good.end()));
  before[0] = 0x36;  // option 0x06042A40 set: bit 5
  for (uint32_t i = 0; i < 34; ++i) EXPECT_EQ(m.read8(kProgressFlags + i), before[i]) << i;
}

// A read result of 0 means a good save, which is unpacked as it is; with 1 the defaults replace it
// first. The pointer tables and the eight cleared state bytes are the same in both cases.
TEST_F(SaveImage, PowerOnResetsOnlyWhenNoGoodSaveWasRead) {
  for (uint32_t result : {0u, 1u}) {
    read_result = result;
    backup_calls().clear();
    // Each table has 68 pointers, 0x110 bytes, so the copies at 0x06041000 and 0x06041110 lie back
    // to back. Checking entry 67 of each covers the end of both.
    for (uint32_t i = 0; i < 68; ++i) {
      m.write32(0x0029F698 + 4 * i, 0x06041220 + 8 * i);
      m.write32(0x0029F7A8 + 4 * i, 0x06041E20 + 4 * i);
    }
    entry(0x0029EA98, 0, 0x00013000, 0x001B1B1B);
    // What the read brought: one entry and an option off its default, checksummed.
    entry(kBestTimeEntries, 0, 0x00021000, 0x00010203);
    m.write8(kOptionBytes + 9, 3);
    f_0602f404(kBestTimeEntries);
    m.write32(0x06042A30, 0x01020304);
    m.write32(0x06042A34, 0x05060708);
    f_0602fbf8();
    ASSERT_EQ(backup_calls().size(), 1u);
    EXPECT_EQ(backup_calls()[0].r4, 0x06042A00u);
    EXPECT_EQ(backup_calls()[0].r5, 0x06046A00u);
    EXPECT_EQ(entry_of(0), result == 0 ? std::make_pair(0x00021000u, 0x00010203u)
                                       : std::make_pair(0x00013000u, 0x001B1B1Bu));
    EXPECT_EQ(m.read8(kOptionBytes + 9), result == 0 ? 3u : 6u);
    EXPECT_EQ(m.read32(0x06041000 + 4 * 67), 0x06041220u + 8 * 67);
    EXPECT_EQ(m.read32(0x06041110 + 4 * 67), 0x06041E20u + 4 * 67);
    EXPECT_EQ(m.read32(0x06042A30), 0u);
    EXPECT_EQ(m.read32(0x06042A34), 0u);
  }
}

// Modes 1 to 3 write; 0, 0xFF and the like must not call the backup layer at all.
TEST_F(SaveImage, SaveWritesTheImageOnlyWhenTheSaveModeAllows) {
  for (uint8_t mode : {0x00, 0xFF, 0x01, 0x02, 0x03}) {
    backup_calls().clear();
    m.write8(0x06042A33, mode);
    m.write8(0x06042A32, 1);
    // The mode forms the low byte of the time, which is packed into the third image byte. Finding
    // it there shows that the live data was packed in this pass before the write.
    entry(kBestTimeEntries, 0, 0x00020000 + mode, 0);
    f_0602fc40();
    const bool writes = mode >= 1 && mode <= 3;
    ASSERT_EQ(backup_calls().size(), writes ? 1u : 0u) << int(mode);
    if (!writes) continue;
    EXPECT_EQ(backup_calls()[0].address, 0x06034D68u);
    EXPECT_EQ(backup_calls()[0].r4, kSaveImage);
    EXPECT_EQ(backup_calls()[0].r5, 1u);
    EXPECT_EQ(m.read8(kSaveImage + 2), mode);
    EXPECT_EQ(f_0602f5bc(), 0u);
  }
}

// A zero first word marks a block as empty and its other bytes are not checked. Storing a run puts
// a nonzero sum there, and from then on one changed byte gives 99.
TEST_F(SaveImage, RunBlocksWithAZeroFirstWordAreEmptyAndOthersAreChecked) {
  m.write32(block(1) + 0x100, 0x55);  // garbage in an empty block
  EXPECT_EQ(f_0602f5e8(), 0u);
  m.write32(block(2) + 4, 0x00041000);
  finished_run(2, 0x00030000);
  f_0602fcb4();
  ASSERT_NE(m.read32(block(2)), 0u);
  EXPECT_EQ(f_0602f5e8(), 0u);
  m.write8(block(2) + kRunBlockBytes - 1, 1);
  EXPECT_EQ(f_0602f5e8(), 99u);
}

// The new time must be strictly lower. The equal one leaves the first word at 0 and makes no
// backup call.
TEST_F(SaveImage, AFasterRunReplacesTheStoredOneAndAnEqualOneKeepsIt) {
  m.write32(block(3) + 4, 0x00041000);  // a block the save check prepared
  m.write8(0x06042A33, 2);
  finished_run(3, 0x00041000);
  f_0602fcb4();
  EXPECT_EQ(m.read32(block(3)), 0u);
  EXPECT_TRUE(backup_calls().empty());

  // Odd pad entries are kept by address outside the emulated memory, so storing the run has to
  // carry this one over to the same offset in the block's recording.
  set_odd_pad(kPadRecording + 2, 0x30, 0x8000);
  finished_run(3, 0x00040999);
  f_0602fcb4();
  const uint32_t b = block(3);
  EXPECT_EQ(m.read32(b + 4), 0x00040999u);
  EXPECT_EQ(m.read32(b + 8), 0x100u);
  EXPECT_EQ(m.read32(b + 0x10), 0x102u);
  EXPECT_EQ(m.read8(b + 0x14), 2u);
  EXPECT_EQ(m.read8(b + 0x15), 1u);
  EXPECT_EQ(m.read8(b + 0x16), 1u);
  EXPECT_EQ(m.read8(b + 0x18), 10u);
  EXPECT_EQ(m.read8(b + 0x1C), 14u);
  EXPECT_EQ(m.read32(b + 0x20 + 4 * 17), 0x12000u);
  EXPECT_EQ(m.read16(b + kRunRecording + kRecordingBytes - 2), kRecordingBytes - 2);
  EXPECT_EQ(find_odd_pad(b + kRunRecording + 2), (OddPad{0x8000, 0x30, true}));
  EXPECT_EQ(f_0602f5e8(), 0u);
  ASSERT_EQ(backup_calls().size(), 1u);
  EXPECT_EQ(backup_calls()[0].address, 0x06034F40u);
  // The write starts at the first block, not at the block of the course that changed.
  EXPECT_EQ(backup_calls()[0].r4, kRunBlocks);
}

TEST_F(SaveImage, RunsAreKeptOnlyInTimeAttackAndWrittenOnlyInSaveModeTwo) {
  finished_run(0, 0x00010000);
  m.write16(0x060AA860, 6);
  f_0602fcb4();
  EXPECT_EQ(m.read32(block(0) + 4), 0u);
  m.write16(0x060AA860, 4);
  m.write32(block(0) + 4, 0x00020000);
  // In mode 1 the faster run still replaces the one in memory; only the backup write is left out.
  m.write8(0x06042A33, 1);
  f_0602fcb4();
  EXPECT_EQ(m.read32(block(0) + 4), 0x00010000u);
  EXPECT_TRUE(backup_calls().empty());
}

// Values 2 and 3 stand for devices 0 and 1 with a reset due, so 3 becomes 1. Other values, 0xFE
// included, stay as they are. Image byte 0x13B3 is option 9, whose default 6 shows that the reset
// ran.
TEST_F(SaveImage, DeviceBytesTwoAndThreeMeanAResetOnTheLowerDevice) {
  for (uint8_t device : {0, 1, 2, 3, 0xFE}) {
    m.write8(0x06042A32, device);
    m.write8(kSaveImage + 0x13B3, 0);
    f_0602fb7c();
    const bool reset = device == 2 || device == 3;
    EXPECT_EQ(m.read8(0x06042A32), reset ? device - 2u : device) << int(device);
    EXPECT_EQ(m.read8(kSaveImage + 0x13B3), reset ? 6u : 0u) << int(device);
  }
}

}  // namespace
}  // namespace kelvarn::game
