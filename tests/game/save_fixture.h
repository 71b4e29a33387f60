#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/ket_device.h"
#include "game/save_file.h"
#include "game/save_odd_pads.h"
#include "game/save_side_file.h"
#include "support/temp_dir.h"

namespace kelvarn::game::test {

// Puts the backup library's process-wide state back to its start: devices empty, no trailer, no odd
// pads, no side file, no hook; and gives every test a fresh folder for its files.
class SaveFixture : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    save_devices() = {empty_device(kInternalDevice), empty_device(kCartridgeDevice)};
    save_trailer().fill(0);
    odd_pads().clear();
    save_sides().clear();
    open_odd_pads_file("");
    set_backup_changed_hook({});
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  kelvarn::test::TempDir folder_;
  const std::filesystem::path dir_ = folder_.path();
};

// A directory record as the game builds it: name, comment, date and size.
inline std::vector<uint8_t> dir_record(const std::string& name, uint32_t size, uint32_t date = 0) {
  std::vector<uint8_t> r(KetDirRecord::kBytes, 0);
  std::copy_n(name.begin(), std::min(name.size(), kSaveNameMax), r.begin());
  const std::string comment = "COMMENT";
  std::copy(comment.begin(), comment.end(), r.begin() + KetDirRecord::kComment);
  for (int i = 0; i < 4; ++i) {
    r[KetDirRecord::kDate + i] = uint8_t(date >> (24 - 8 * i));
    r[KetDirRecord::kSize + i] = uint8_t(size >> (24 - 8 * i));
  }
  return r;
}

// Data bytes that differ from save to save.
inline std::vector<uint8_t> data_bytes(size_t size, uint8_t seed) {
  std::vector<uint8_t> d(size);
  for (size_t i = 0; i < size; ++i) d[i] = uint8_t(seed + i * 7);
  return d;
}

// Stores a save in a device as KET_Write would (record blocks word as the game leaves it: 0).
inline void put_save(Device& d, const std::string& name, size_t size, uint8_t seed = 1) {
  d.saves[name] = {dir_record(name, uint32_t(size)), data_bytes(size, seed)};
}

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A save file as this program writes it, left loaded: saves on both devices and a trailer, with a byte
// of the internal format block that a console may have left there.
inline std::vector<uint8_t> written_image() {
  auto& devices = save_devices();
  put_save(devices[kInternalDevice], "RECORDS", 5056, 1);
  put_save(devices[kInternalDevice], "OPTIONS", 64, 2);
  devices[kCartridgeDevice].present = true;
  put_save(devices[kCartridgeDevice], "RUNS", 0xF400, 3);
  put_save(devices[kCartridgeDevice], "RECORDS", 5056, 4);
  for (uint8_t i = 0; i < kTrailerSize; ++i) save_trailer()[i] = uint8_t(0xA0 + i);
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(build_save_image(image, error)) << error;
  image[100] = 0x42;
  return image;
}

}  // namespace kelvarn::game::test
