/*
 * Checks loading, parsing and building save files, using files in the fixture's temporary folder
 * and the process-wide devices and trailer. The usual path takes written_image(), alters its
 * bytes, loads or parses them, then looks at the devices, the error and the warnings. Making that
 * image also leaves its saves in the devices, so tests that load it from a file call reset()
 * first; without it, a load that did nothing could pass.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "game/save_file.h"
#include "save_fixture.h"

namespace kelvarn::game::test {
namespace {

using SaveFile = SaveFixture;

// Byte 100 was changed after the image was built, so equality at the end also shows that the load
// keeps the internal format block as found and the build writes it back.
TEST_F(SaveFile, LoadingAFileThisProgramWroteAndBuildingAgainGivesTheSameBytes) {
  const std::vector<uint8_t> image = written_image();
  write_bytes(path("kelvarn.sav"), image);
  reset();
  std::string error;
  std::vector<std::string> dropped;
  ASSERT_TRUE(load_save_file(path("kelvarn.sav"), error, dropped)) << error;
  EXPECT_TRUE(dropped.empty());
  EXPECT_TRUE(save_devices()[kCartridgeDevice].present);
  EXPECT_EQ(save_devices()[kCartridgeDevice].saves.size(), 2u);
  std::vector<uint8_t> rebuilt;
  ASSERT_TRUE(build_save_image(rebuilt, error)) << error;
  EXPECT_TRUE(rebuilt == image);
}

// The save RAM must be complete, the trailer need not be. At kSaveRamSize + 1 the file still
// carries trailer byte 0 (0xA0), while byte 11 comes back as 0; bytes past the trailer are
// ignored.
TEST_F(SaveFile, FileLengthsAroundTheImageSize) {
  const std::vector<uint8_t> image = written_image();
  struct Case {
    size_t length;
    bool loads;
    uint8_t trailer0;  // the first trailer byte after loading
  } cases[] = {
      {kSaveRamSize - 1, false, 0}, {kSaveRamSize, true, 0}, {kSaveRamSize + 1, true, 0xA0},
      {kSaveFileSize, true, 0xA0},  {kSaveFileSize + 100, true, 0xA0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = image;
    bytes.resize(c.length, 0xEE);
    write_bytes(path("kelvarn.sav"), bytes);
    reset();
    // Differs from both 0 and the file's bytes, so a trailer byte the load fails to set shows up.
    save_trailer().fill(0x55);
    std::string error;
    std::vector<std::string> dropped;
    EXPECT_EQ(load_save_file(path("kelvarn.sav"), error, dropped), c.loads) << c.length;
    if (!c.loads) {
      EXPECT_EQ(error, path("kelvarn.sav") + ": shorter than a save-RAM image (32 KB + 512 KB)");
      continue;
    }
    EXPECT_EQ(save_trailer()[0], c.trailer0) << c.length;
    EXPECT_EQ(save_trailer()[11], c.length >= kSaveFileSize ? 0xAB : 0) << c.length;
  }
}

// A missing file is a success that leaves the devices alone; a path that exists but cannot be read
// as a file has to be reported, or it would pass for an empty start.
TEST_F(SaveFile, OnlyAMissingFileMeansNoSave) {
  put_save(save_devices()[kInternalDevice], "KEPT", 10);
  std::string error;
  std::vector<std::string> dropped;
  EXPECT_TRUE(load_save_file(path("absent.sav"), error, dropped));
  EXPECT_EQ(save_devices()[kInternalDevice].saves.size(), 1u);  // loads nothing

  std::filesystem::create_directory(path("folder.sav"));
  SaveFileRead read;
  EXPECT_EQ(read_save_file(path("folder.sav"), error, read), SaveFileLoad::unreadable);
  EXPECT_EQ(error.rfind(path("folder.sav") + ": ", 0), 0u) << error;
  ASSERT_EQ(::mkfifo(path("pipe.sav").c_str(), 0600), 0);  // no writer: an open would wait for ever
  EXPECT_EQ(read_save_file(path("pipe.sav"), error, read), SaveFileLoad::unreadable);
  EXPECT_EQ(error, path("pipe.sav") + ": is not a regular file");
}

// There is no reset here: the cartridge is still present with two saves, so the parse itself has
// to clear both. The rebuild then writes zeros for it, not an empty formatted cartridge.
TEST_F(SaveFile, ACartridgeImageOfZerosLeavesTheCartridgeAbsent) {
  std::vector<uint8_t> image = written_image();
  std::fill(image.begin() + kInternalImageSize, image.begin() + kSaveRamSize, 0);
  std::string error;
  std::vector<std::string> dropped;
  ASSERT_TRUE(parse_save_image(image, error, dropped)) << error;
  EXPECT_FALSE(save_devices()[kCartridgeDevice].present);
  EXPECT_TRUE(save_devices()[kCartridgeDevice].saves.empty());
  std::vector<uint8_t> rebuilt;
  ASSERT_TRUE(build_save_image(rebuilt, error));
  EXPECT_TRUE(std::all_of(rebuilt.begin() + kInternalImageSize, rebuilt.begin() + kSaveRamSize,
                          [](uint8_t b) { return b == 0; }));
}

// One wrong byte in the format mark is enough. The saves left by written_image() must go too,
// although the parse fails.
TEST_F(SaveFile, AnUnformattedInternalMemoryIsRefusedAndLeavesBothDevicesEmpty) {
  std::vector<uint8_t> image = written_image();
  image[0] = 'b';
  std::string error;
  std::vector<std::string> dropped;
  EXPECT_FALSE(parse_save_image(image, error, dropped));
  EXPECT_EQ(error, "the internal backup memory is not formatted");
  EXPECT_TRUE(save_devices()[kInternalDevice].present);
  EXPECT_TRUE(save_devices()[kInternalDevice].saves.empty());
  EXPECT_TRUE(save_devices()[kCartridgeDevice].saves.empty());
}

// A damaged save on either device is dropped alone; the warning names the file, the device and the save.
TEST_F(SaveFile, ADamagedSaveOnEitherDeviceIsDroppedWithAWarning) {
  // Both offsets skip two blocks (64 or 512 bytes each) and a 4-byte block head. The first hits
  // the top byte of the size, turning 64 into 0xFF000040. The second hits the top byte of a listed
  // block number, making it at least 0x0700 = 1792, where 512 KB holds only 1024 blocks.
  struct Case {
    const char* what;
    size_t at;  // the byte damaged
    uint8_t value;
    const char* line;
    std::vector<size_t> saves;  // then on each device
  } cases[] = {
      {"internal: a size of some 4 GB", 2 * 64 + 4 + 26, 0xFF,
       ": the internal backup memory: the save \"OPTIONS\" at block 2 claims", {1, 2}},
      {"cartridge: a block far outside", kInternalImageSize + 2 * 512 + 4 + 30, 0x07,
       ": the backup cartridge: the save \"RECORDS\" at block 2 lists block", {2, 1}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = written_image();
    image[c.at] = c.value;
    write_bytes(path("kelvarn.sav"), image);
    reset();
    std::string error;
    SaveFileRead read;
    EXPECT_EQ(read_save_file(path("kelvarn.sav"), error, read), SaveFileLoad::loaded) << c.what;
    ASSERT_EQ(read.dropped.size(), 1u) << c.what;
    EXPECT_EQ(read.dropped[0].rfind(path("kelvarn.sav") + c.line, 0), 0u) << read.dropped[0];
    EXPECT_TRUE(read.dropped[0].ends_with("; it is dropped, the other saves load")) << read.dropped[0];
    EXPECT_TRUE(read.image == image) << c.what;
    EXPECT_EQ(save_devices()[kInternalDevice].saves.size(), c.saves[0]) << c.what;
    EXPECT_EQ(save_devices()[kCartridgeDevice].saves.size(), c.saves[1]) << c.what;
  }
}

// The data alone needs 25 * 50 = 1250 blocks, more than the 512 of the internal memory or the 1024
// of the cartridge.
TEST_F(SaveFile, BuildingSavesThatDoNotFitNamesTheDevice) {
  for (uint32_t number : {kInternalDevice, kCartridgeDevice}) {
    reset();
    Device& d = save_devices()[number];
    d.present = true;
    for (int i = 0; i < 25; ++i) put_save(d, "S" + std::to_string(i), size_t(d.block_size) * 50);
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_FALSE(build_save_image(image, error));
    EXPECT_EQ(error, std::string(number == kInternalDevice ? "the internal backup memory's" : "the backup cartridge's") +
                         " saves do not fit");
  }
}

}  // namespace
}  // namespace kelvarn::game::test
