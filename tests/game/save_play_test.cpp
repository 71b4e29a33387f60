/*
 * Checks how play opens its saves and writes them back. open_play_saves() loads the save file if
 * there is one, else the baseline, else starts empty; after that, backup_changed() writes the
 * devices to the save file. An error on opening comes back as text and stops play, while dropped
 * saves and failed writes only print a message. Tests that prepare a file with written_image()
 * call reset() before opening, so that what is loaded can come only from disk.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "game/save_play.h"
#include "save_fixture.h"

namespace kelvarn::game::test {
namespace {

using PlaySaves = SaveFixture;

// EXPECT_FALSE records an unexpected success without ending the test, so the caller still goes on
// to compare the message.
std::string play_error(const std::string& save, const std::string& baseline) {
  std::string error;
  EXPECT_FALSE(open_play_saves(save, baseline, error));
  return error;
}

TEST_F(PlaySaves, WithoutASaveFileTheBaselineLoadsAndTheFirstChangeCreatesTheSaveFile) {
  const std::vector<uint8_t> baseline = written_image();
  write_bytes(path("baseline.bin"), baseline);
  reset();
  std::string error;
  ASSERT_TRUE(open_play_saves(path("kelvarn.sav"), path("baseline.bin"), error)) << error;
  EXPECT_EQ(save_devices()[kInternalDevice].saves.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(path("kelvarn.sav")));
  // No save was changed, so the new file must equal the baseline byte for byte.
  backup_changed();
  EXPECT_TRUE(file_bytes(path("kelvarn.sav")) == baseline);
  EXPECT_TRUE(file_bytes(path("baseline.bin")) == baseline);
}

TEST_F(PlaySaves, NeitherFilePresentStartsEmpty) {
  std::string error;
  ASSERT_TRUE(open_play_saves(path("kelvarn.sav"), path("baseline.bin"), error)) << error;
  EXPECT_TRUE(save_devices()[kInternalDevice].saves.empty());
  EXPECT_FALSE(save_devices()[kCartridgeDevice].present);
  // The side file's path is derived from the save path even when neither file exists.
  EXPECT_EQ(odd_pads_file(), path("kelvarn.pads"));
}

TEST_F(PlaySaves, AShortBaselineStopsPlayWithItsPath) {
  // A whole image takes 32768 + 524288 = 557056 bytes.
  write_bytes(path("baseline.bin"), std::vector<uint8_t>(1000, 0));
  EXPECT_EQ(play_error(path("kelvarn.sav"), path("baseline.bin")),
            path("baseline.bin") + ": shorter than a save-RAM image (32 KB + 512 KB)");
  EXPECT_TRUE(std::filesystem::exists(path("baseline.bin")));
}

TEST_F(PlaySaves, AnUnreadableSaveFileStopsPlayAndStaysWhereItIs) {
  // A directory exists at the path yet cannot be read as a file. That tells unreadable from
  // absent: only absence may lead to the baseline.
  std::filesystem::create_directory(path("kelvarn.sav"));
  write_bytes(path("baseline.bin"), written_image());
  reset();
  const std::string error = play_error(path("kelvarn.sav"), path("baseline.bin"));
  // rfind() from position 0 can match only at the start, so this checks the prefix.
  EXPECT_EQ(error.rfind(path("kelvarn.sav") + ": ", 0), 0u) << error;
  EXPECT_TRUE(std::filesystem::is_directory(path("kelvarn.sav")));
  EXPECT_TRUE(save_devices()[kInternalDevice].saves.empty());  // the baseline was not taken instead
  EXPECT_TRUE(odd_pads_file().empty());
}

TEST_F(PlaySaves, ARefusedSaveFileIsMovedAsideWhole) {
  std::vector<uint8_t> damaged = written_image();
  damaged[0] = 'b';  // the internal memory's format block
  // The second pass finds kelvarn.sav.bad taken by the first and must go on to kelvarn.sav.bad2.
  for (const char* kept_as : {"kelvarn.sav.bad", "kelvarn.sav.bad2"}) {
    reset();
    write_bytes(path("kelvarn.sav"), damaged);
    const std::string error = play_error(path("kelvarn.sav"), path("baseline.bin"));
    EXPECT_NE(error.find("the internal backup memory is not formatted"), std::string::npos) << error;
    EXPECT_NE(error.find("moved to " + path(kept_as)), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(path("kelvarn.sav")));
    EXPECT_TRUE(file_bytes(path(kept_as)) == damaged) << kept_as;
  }
  // With the refused file moved away and no baseline, the next start succeeds instead of failing
  // on the same bytes again.
  std::string error;
  EXPECT_TRUE(open_play_saves(path("kelvarn.sav"), path("baseline.bin"), error)) << "the next start";
}

// A damaged save costs only itself: the others load, one warning names it, and the first write keeps
// the file as it was beside it (never over an older copy) before it replaces the file.
TEST_F(PlaySaves, ADamagedSaveIsDroppedAndTheFileIsKeptAsideBeforeTheFirstWrite) {
  std::vector<uint8_t> damaged = written_image();
  // Block 2, past its 4-byte header, at the high byte of the size: offset 158. A size of 64
  // becomes 0xFF000040, the 4278190144 of the warning.
  damaged[2 * 64 + 4 + 26] = 0xFF;  // the internal OPTIONS save claims some 4 GB
  struct Case {
    bool older_copy;  // a kelvarn.sav.bad from an earlier start
    const char* kept_as;
  } cases[] = {{false, "kelvarn.sav.bad"}, {true, "kelvarn.sav.bad2"}};
  for (const Case& c : cases) {
    // Each case starts from an empty directory, since the copy made by the first would take a name
    // the second counts on.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    reset();
    write_bytes(path("kelvarn.sav"), damaged);
    if (c.older_copy) write_bytes(path("kelvarn.sav.bad"), {1, 2, 3});
    std::string error;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(open_play_saves(path("kelvarn.sav"), path("baseline.bin"), error)) << error;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "play: " + path("kelvarn.sav") +
                  ": the internal backup memory: the save \"OPTIONS\" at block 2 claims 4278190144 data bytes, "
                  "more than the device holds; it is dropped, the other saves load\n");
    EXPECT_EQ(save_devices()[kInternalDevice].saves.size(), 1u);
    EXPECT_EQ(save_devices()[kCartridgeDevice].saves.size(), 2u);
    EXPECT_TRUE(file_bytes(path("kelvarn.sav")) == damaged);  // nothing written before a change

    put_save(save_devices()[kInternalDevice], "NEW", 10);
    testing::internal::CaptureStderr();
    backup_changed();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "play: the save file as it was is kept as " + path(c.kept_as) + "\n");
    EXPECT_TRUE(file_bytes(path(c.kept_as)) == damaged) << c.kept_as;
    if (c.older_copy) EXPECT_EQ(file_bytes(path("kelvarn.sav.bad")), (std::vector<uint8_t>{1, 2, 3}));
    // The expected image is built from the devices in memory, which hold NEW but no longer
    // OPTIONS.
    std::vector<uint8_t> expected;
    ASSERT_TRUE(build_save_image(expected, error));
    EXPECT_TRUE(file_bytes(path("kelvarn.sav")) == expected);
    // Loading afresh shows that the rewritten file has nothing left to drop.
    reset();
    std::vector<std::string> dropped;
    ASSERT_TRUE(load_save_file(path("kelvarn.sav"), error, dropped)) << error;
    EXPECT_TRUE(dropped.empty());
    EXPECT_EQ(save_devices()[kInternalDevice].saves.count("NEW"), 1u);
    EXPECT_EQ(save_devices()[kInternalDevice].saves.count("OPTIONS"), 0u);

    // The copy is made once: later writes only replace the file.
    put_save(save_devices()[kInternalDevice], "LATER", 10);
    // With the hook cleared first, the write below can come only from the second open, which found
    // a whole file and so has no copy to make.
    set_backup_changed_hook({});
    ASSERT_TRUE(open_play_saves(path("kelvarn.sav"), path("baseline.bin"), error)) << error;
    backup_changed();
    EXPECT_FALSE(std::filesystem::exists(path(c.older_copy ? "kelvarn.sav.bad3" : "kelvarn.sav.bad2")));
  }
}

// While the copy cannot be made, the damaged file is not replaced.
TEST_F(PlaySaves, WithoutAFreeNameForTheCopyTheDamagedFileIsNotReplaced) {
  std::vector<uint8_t> damaged = written_image();
  damaged[2 * 64 + 4 + 26] = 0xFF;
  write_bytes(path("kelvarn.sav"), damaged);
  reset();
  std::string error;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(open_play_saves(path("kelvarn.sav"), path("baseline.bin"), error)) << error;
  testing::internal::GetCapturedStderr();
  // The names are taken after the open, which makes no copy itself; it is the first write that
  // looks for a free name. The series is bad, then bad2 to bad1000 with no bad1, so 1000 names in
  // all.
  write_bytes(path("kelvarn.sav.bad"), {});
  for (int n = 2; n <= 1000; ++n) write_bytes(path("kelvarn.sav.bad" + std::to_string(n)), {});
  testing::internal::CaptureStderr();
  backup_changed();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "play: saves not written: cannot keep a copy of " +
                                                        path("kelvarn.sav") + ": every name up to " +
                                                        path("kelvarn.sav.bad1000") + " is taken\n");
  EXPECT_TRUE(file_bytes(path("kelvarn.sav")) == damaged);
}

TEST_F(PlaySaves, AFailedWriteIsReportedAndKeepsTheOldSave) {
  const std::vector<uint8_t> old_save = written_image();
  write_bytes(path("kelvarn.sav"), old_save);
  reset();
  std::string error;
  ASSERT_TRUE(open_play_saves(path("kelvarn.sav"), path("baseline.bin"), error)) << error;
  // Each of these takes 88 blocks, so 12 need 1056 where the device has 510 for saves. The write
  // must give up before it touches the save file.
  for (int i = 0; i < 12; ++i) put_save(save_devices()[kInternalDevice], "FULL" + std::to_string(i), 5056);
  testing::internal::CaptureStderr();
  backup_changed();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "play: saves not written: the internal backup memory's saves do not fit\n");
  EXPECT_TRUE(file_bytes(path("kelvarn.sav")) == old_save);
}

// A run that died after writing the temporary file and before moving it over the save file.
TEST_F(PlaySaves, AWriteCutOffBeforeTheRenameLeavesTheOldSaveToLoad) {
  const std::vector<uint8_t> old_save = written_image();
  write_bytes(path("kelvarn.sav"), old_save);
  reset();
  std::string error;
  ASSERT_TRUE(open_play_saves(path("kelvarn.sav"), path("baseline.bin"), error)) << error;
  // newer is what a finished write would have left; only its first 4096 bytes go into the
  // temporary file.
  put_save(save_devices()[kInternalDevice], "NEWER", 300);
  std::vector<uint8_t> newer;
  ASSERT_TRUE(build_save_image(newer, error));
  write_bytes(path("kelvarn.sav.tmp"), std::vector<uint8_t>(newer.begin(), newer.begin() + 4096));

  reset();
  ASSERT_TRUE(open_play_saves(path("kelvarn.sav"), path("baseline.bin"), error)) << error;
  std::vector<uint8_t> loaded;
  ASSERT_TRUE(build_save_image(loaded, error));
  EXPECT_TRUE(loaded == old_save);
  // The same save put again must give the same bytes as newer, and the leftover temporary file
  // must not get in the way of the write.
  put_save(save_devices()[kInternalDevice], "NEWER", 300);
  backup_changed();  // the next change writes the save whole
  EXPECT_TRUE(file_bytes(path("kelvarn.sav")) == newer);
}

}  // namespace
}  // namespace kelvarn::game::test
