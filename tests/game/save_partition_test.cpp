/*
 * Checks how a backup device's saves turn into a raw block partition and back. Image builds
 * partitions by hand, so parse_partition() also meets bytes that render_partition() did not
 * produce, among them scattered, duplicate and damaged saves. The rendering tests go the other way
 * and look into the bytes block by block. Both sides rest on one layout: a save is a stream of
 * directory bytes, block list, end mark and data, cut into pieces that follow a 4-byte header in
 * each block.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "game/save_bytes.h"
#include "game/save_partition.h"
#include "save_fixture.h"

namespace kelvarn::game::test {
namespace {

constexpr char kSignature[] = "BackUpRam Format";

// A formatted partition image of a device, with saves written block by block as a test wants them.
struct Image {
  explicit Image(const Device& d) : device(d), bytes(size_t(d.block_size) * size_t(d.block_count), 0) {
    // One copy of the signature at the start is enough for parse_partition() to take the image as
    // formatted, though rendering repeats it through a 64-byte block.
    std::memcpy(bytes.data(), kSignature, 16);
  }
  uint8_t* block(uint32_t k) { return &bytes[size_t(k) * size_t(device.block_size)]; }
  // Writes a save's first-block header and its stream (directory bytes, list[1..], end mark, data)
  // over the blocks of list.
  void write_save(const std::vector<uint32_t>& list, const std::string& name, uint32_t size,
                  const std::vector<uint8_t>& data = {}) {
    // The 30 directory bytes hold the name from 0, cut at 11 bytes, and the size big-endian from
    // 26. The size is written as given, whatever the length of data, so a test can claim bytes
    // that are not there.
    std::vector<uint8_t> stream(30, 0);
    std::memcpy(stream.data(), name.data(), std::min<size_t>(name.size(), 11));
    for (int i = 0; i < 4; ++i) stream[26 + i] = uint8_t(size >> (24 - 8 * i));
    for (size_t i = 1; i < list.size(); ++i) stream.insert(stream.end(), {uint8_t(list[i] >> 8), uint8_t(list[i])});
    stream.insert(stream.end(), {0, 0});
    stream.insert(stream.end(), data.begin(), data.end());
    const size_t payload = size_t(device.block_size) - 4;
    // Each block carries block_size - 4 stream bytes, so with 64-byte blocks stream byte 60 is the
    // first in list[1]. The list must be long enough for the whole stream, and each block the
    // stream reaches must be on the device. A listed block past the stream's end is not touched,
    // which lets a test list block 512.
    for (size_t j = 0; j < stream.size(); ++j) block(list[j / payload])[4 + j % payload] = stream[j];
    // The high bit marks a save's first block; its other blocks keep the zero header the
    // constructor gave them.
    block(list[0])[0] = 0x80;
  }
  PartitionLoad parse(Device& into, std::vector<std::string>& dropped) { return parse_partition(bytes, into, dropped); }

  Device device;
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> render(const Device& d) {
  std::vector<uint8_t> out(size_t(d.block_size) * size_t(d.block_count));
  EXPECT_TRUE(render_partition(d, out));
  return out;
}

std::vector<uint32_t> blocks_from(uint32_t first, uint32_t last) {
  std::vector<uint32_t> list;
  for (uint32_t k = first; k <= last; ++k) list.push_back(k);
  return list;
}

TEST(SaveBlocks, CountsHeadersListAndEndMark) {
  struct Case {
    uint32_t size;
    int32_t block_size;
    uint32_t blocks;
  } cases[] = {
      {5056, 64, 88},   {5056, 512, 11},  {62464, 64, 1078}, {62464, 512, 124},
      {0, 64, 1},       {28, 64, 1},      {29, 64, 2},       {0xFFFFFFFFu, 64, 74051161},
  };
  // n blocks carry n * (block_size - 4) bytes, and the stream needs 30 + 2 * (n - 1) + 2 + size.
  // With 64-byte blocks that means 58 * n >= size + 30: 28 bytes fill one block exactly, 29 need
  // two and 5056 need 88. For 0xFFFFFFFF the sum passes 32 bits, so it has to be formed in a wider
  // type.
  for (const Case& c : cases)
    EXPECT_EQ(save_blocks(c.size, c.block_size), c.blocks) << c.size << " bytes, blocks of " << c.block_size;
}

TEST(SavePartition, RendersA5056ByteSaveOverBlocks2To89) {
  Device d = empty_device(kInternalDevice);
  put_save(d, "SAVEDATA", 5056);
  const std::vector<uint8_t> out = render(d);
  auto block = [&](uint32_t k) { return &out[k * 64]; };
  for (int i = 0; i < 4; ++i) EXPECT_EQ(std::memcmp(block(0) + 16 * i, kSignature, 16), 0);
  EXPECT_TRUE(std::all_of(block(1), block(2), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(load_be32(block(2)), 0x80000000u);
  EXPECT_EQ(std::memcmp(block(2) + 4, "SAVEDATA", 8), 0);
  // Stream byte j skips the 4-byte header of each block. The 87 list entries take bytes 30 to 203,
  // which puts the end mark at 204 and 205.
  auto stream = [&](size_t j) { return out[(2 + j / 60) * 64 + 4 + j % 60]; };
  for (uint32_t i = 0; i < 87; ++i) EXPECT_EQ(uint32_t(stream(30 + 2 * i)) << 8 | stream(31 + 2 * i), 3 + i);
  EXPECT_EQ(stream(204), 0);
  EXPECT_EQ(stream(205), 0);
  for (uint32_t k = 3; k <= 89; ++k) EXPECT_EQ(load_be32(block(k)), 0u) << "header of block " << k;
  EXPECT_TRUE(std::all_of(block(90), out.data() + out.size(), [](uint8_t b) { return b == 0; }));
}

TEST(SavePartition, RoundTripKeepsSavesInByteOrderAndRebuildsTheSameBytes) {
  for (uint32_t number : {kInternalDevice, kCartridgeDevice}) {
    Device d = empty_device(number);
    // An absent cartridge renders as zeros, so it must be present for the first image to hold its
    // saves.
    d.present = true;
    // The sizes include no data at all and 29, the first size that spills into a second 64-byte
    // block. The name that starts with 0xC1 must sort last, as bytes compare unsigned.
    put_save(d, "AB", 700, 1);
    put_save(d, "A", 0, 2);
    put_save(d, "\xC1NAME", 3000, 3);
    put_save(d, "ELEVENCHARS", 29, 4);
    const std::vector<uint8_t> first = render(d);

    Device loaded = empty_device(number);
    loaded.present = true;  // the save file's parse sets it for the cartridge
    std::vector<std::string> dropped;
    ASSERT_EQ(parse_partition(first, loaded, dropped), PartitionLoad::loaded);
    EXPECT_TRUE(dropped.empty());
    std::vector<std::string> names;
    for (const auto& [name, save] : loaded.saves) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "AB", "ELEVENCHARS", "\xC1NAME"}));
    for (const auto& [name, save] : d.saves) {
      const SaveEntry& got = loaded.saves.at(name);
      EXPECT_EQ(got.data, save.data) << name;
      EXPECT_TRUE(std::equal(save.record.begin(), save.record.begin() + 32, got.record.begin())) << name;
      EXPECT_EQ(load_be16(&got.record[KetDirRecord::kBlocks]), save_blocks(uint32_t(save.data.size()), d.block_size));
    }
    EXPECT_EQ(render(loaded), first) << device_label(number);
  }
}

TEST(SavePartition, KeepsLoadedBlocks0And1AndCompactsScatteredSaves) {
  Image image(empty_device(kInternalDevice));
  image.block(0)[40] = 0x5A;  // a byte of the format block beyond the signature
  image.block(1)[3] = 0x77;
  // The list runs from block 300 back to 7, so the data must be read in list order, not block
  // order. Rendering then starts the save at block 2 and leaves block 300 empty.
  image.write_save({300, 7, 8}, "LATE", 100, data_bytes(100, 9));
  Device d = empty_device(kInternalDevice);
  std::vector<std::string> dropped;
  ASSERT_EQ(image.parse(d, dropped), PartitionLoad::loaded);
  const std::vector<uint8_t> out = render(d);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 128, image.bytes.begin()));
  EXPECT_EQ(load_be32(&out[2 * 64]), 0x80000000u);
  EXPECT_EQ(std::memcmp(&out[2 * 64 + 4], "LATE", 4), 0);
  EXPECT_EQ(load_be32(&out[300 * 64]), 0u);
}

TEST(SavePartition, OfTwoSavesOfOneNameTheLaterFirstBlockWins) {
  Image image(empty_device(kInternalDevice));
  image.write_save({10}, "TWIN", 3, {1, 1, 1});
  image.write_save({20}, "TWIN", 3, {2, 2, 2});
  Device d = empty_device(kInternalDevice);
  std::vector<std::string> dropped;
  ASSERT_EQ(image.parse(d, dropped), PartitionLoad::loaded);
  ASSERT_EQ(d.saves.size(), 1u);
  EXPECT_EQ(d.saves.at("TWIN").data, (std::vector<uint8_t>{2, 2, 2}));
}

TEST(SavePartition, WithoutTheSignatureTheDeviceIsUntouched) {
  Device d = empty_device(kCartridgeDevice);
  put_save(d, "KEEP", 10);
  const std::vector<uint8_t> zeros(512 * 1024, 0);
  std::vector<std::string> dropped;
  // An unformatted image leaves earlier saves in place, while a formatted one replaces them even
  // when it holds no good save.
  EXPECT_EQ(parse_partition(zeros, d, dropped), PartitionLoad::unformatted);
  EXPECT_EQ(d.saves.size(), 1u);
}

TEST(SavePartition, AbsentDeviceRendersZerosAndSavesBeyondTheDeviceDoNotFit) {
  Device absent = empty_device(kCartridgeDevice);
  put_save(absent, "IGNORED", 10);
  const std::vector<uint8_t> out = render(absent);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0; }));

  // Each of the two saves fits alone, so the fit has to be judged over their sum.
  Device full = empty_device(kInternalDevice);
  put_save(full, "ONE", 5056 * 5);  // 436 blocks
  put_save(full, "TWO", 5056);      // 88 more: 524 of 510
  std::vector<uint8_t> image(0x8000);
  EXPECT_FALSE(render_partition(full, image));
}

// Saves that no console wrote: each costs only itself. The damaged save is dropped with one line
// naming it and the damage; good saves before and after it (and one in blocks it lists past its
// own) load, and the scan is bounded by the device's blocks whatever the lists say.
TEST(SavePartition, ADamagedSaveIsDroppedAndTheOthersLoad) {
  struct Case {
    const char* what;
    std::function<void(Image&)> damage;  // a save named BAD, first block 20
    const char* line;
  };
  const Case cases[] = {
      {"a block past the device", [](Image& im) { im.write_save({20, 512}, "BAD", 10); },
       "the save \"BAD\" at block 20 lists block 512, outside the device's save blocks"},
      {"a reserved block", [](Image& im) { im.write_save({20, 1}, "BAD", 10); },
       "the save \"BAD\" at block 20 lists block 1, outside the device's save blocks"},
      {"a size larger than the device", [](Image& im) { im.write_save({20}, "BAD", 0xFFFFFFF0u); },
       "the save \"BAD\" at block 20 claims 4294967280 data bytes, more than the device holds"},
      {"a list too short for the data", [](Image& im) { im.write_save({20, 21}, "BAD", 500); },
       "the save \"BAD\" at block 20 has fewer blocks than its 500 data bytes need"},
      {"a list that keeps pointing at one block",
       [](Image& im) {
         // From the list's start to the end of block 20, and through all of block 21, each
         // big-endian entry reads 21 and no end mark follows. A reader that only followed the list
         // would never leave block 21; meeting 21 a second time is what stops it.
         im.write_save({20}, "BAD", 0);
         for (size_t at = 4 + 30; at < 64; at += 2) im.block(20)[at + 1] = 21;
         for (size_t at = 4; at < 64; at += 2) im.block(21)[at + 1] = 21;
       },
       "the save \"BAD\" at block 20 lists block 21 twice or shares it with another save"},
      {"a list through the blocks of the save before it",
       [](Image& im) { im.write_save({20, 3, 21}, "BAD", 100); },
       "the save \"BAD\" at block 20 lists block 3 twice or shares it with another save"},
      {"a name with control bytes", [](Image& im) { im.write_save({20, 600}, "B\x1b[2J", 1); },
       "the save \"B\\x1b[2J\" at block 20 lists block 600, outside the device's save blocks"},
  };
  for (const Case& c : cases) {
    Image image(empty_device(kInternalDevice));
    // GOOD owns blocks 2 to 4 and has the lower first block, so when BAD lists block 3 the clash
    // counts against BAD.
    image.write_save({2, 3, 4}, "GOOD", 140, data_bytes(140, 5));
    c.damage(image);
    image.write_save({40, 41}, "AFTER", 70, data_bytes(70, 6));
    Device d = empty_device(kInternalDevice);
    std::vector<std::string> dropped;
    ASSERT_EQ(image.parse(d, dropped), PartitionLoad::loaded) << c.what;
    EXPECT_EQ(dropped, std::vector<std::string>{c.line}) << c.what;
    std::vector<std::string> names;
    for (const auto& [name, save] : d.saves) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"AFTER", "GOOD"})) << c.what;
    EXPECT_EQ(d.saves.at("GOOD").data, data_bytes(140, 5)) << c.what;
    EXPECT_EQ(d.saves.at("AFTER").data, data_bytes(70, 6)) << c.what;
    // 128 bytes are the two reserved 64-byte blocks, kept even when a save is dropped.
    EXPECT_EQ(d.kept_blocks.size(), 128u) << c.what;
  }

  // Alone on the device: nothing loads, the device is formatted and empty.
  Image alone(empty_device(kInternalDevice));
  alone.write_save({20, 512}, "BAD", 10);
  Device d = empty_device(kInternalDevice);
  put_save(d, "BEFORE", 4);
  std::vector<std::string> dropped;
  ASSERT_EQ(alone.parse(d, dropped), PartitionLoad::loaded);
  EXPECT_EQ(dropped.size(), 1u);
  EXPECT_TRUE(d.saves.empty());
}

}  // namespace
}  // namespace kelvarn::game::test
