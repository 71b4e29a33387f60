#include "game/save_partition.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "game/save_bytes.h"
#include "machine/format_text.h"

namespace kelvarn::game {
namespace {

constexpr char kSignature[] = "BackUpRam Format";
constexpr size_t kSignatureSize = sizeof(kSignature) - 1;
constexpr uint8_t kFirstBlockMark = 0x80;  // header byte 0 of a save's first block
constexpr size_t kBlockHeader = 4;
constexpr size_t kListStart = 30;  // stream offset of the block list, after the directory bytes

// Stream byte j of a save lies in block list[j / (B - 4)] at byte 4 + j mod (B - 4).
class SaveStream {
 public:
  SaveStream(std::span<const uint8_t> image, size_t block_size, std::vector<uint32_t>& list)
      : image_(image), block_size_(block_size), list_(list) {}

  bool reachable(size_t j) const { return j / payload() < list_.size(); }
  uint8_t at(size_t j) const {
    return image_[list_[j / payload()] * block_size_ + kBlockHeader + j % payload()];
  }

 private:
  size_t payload() const { return block_size_ - kBlockHeader; }
  std::span<const uint8_t> image_;
  size_t block_size_;
  const std::vector<uint32_t>& list_;
};

// The save's name as its first block gives it, made safe to print.
std::string name_in_first_block(std::span<const uint8_t> image, size_t block_size, uint32_t first) {
  const uint8_t* dir = &image[first * block_size + kBlockHeader];
  return orv::printable_text(
      std::string(reinterpret_cast<const char*>(dir), std::find(dir, dir + kSaveNameMax, 0) - dir));
}

// Reads the save whose first block is `first` into entry; false with why when it cannot be real.
// `used` marks the blocks of the saves read so far: a save that lists one of them again (its own
// included) overlaps another and is damaged, which also bounds the whole scan to the device's blocks.
bool read_save(std::span<const uint8_t> image, const Device& d, uint32_t first, std::vector<bool>& used,
               std::string& name, SaveEntry& entry, std::string& why) {
  const uint32_t area = save_area_blocks(d);
  std::vector<uint32_t> list{first};
  SaveStream stream(image, size_t(d.block_size), list);
  size_t pos = kListStart;
  if (used[first]) {
    why = "lies in the blocks of another save";
    return false;
  }
  std::vector<bool> mine(used.size(), false);
  mine[first] = true;
  // Each listed block adds 2 list bytes and at least 60 stream bytes, so the list stays in reach.
  for (;;) {
    const uint32_t next = uint32_t(stream.at(pos)) << 8 | stream.at(pos + 1);
    if (next == 0) break;
    if (next < uint32_t(kReservedBlocks) || next >= uint32_t(d.block_count)) {
      why = "lists block " + std::to_string(next) + ", outside the device's save blocks";
      return false;
    }
    if (used[next] || mine[next]) {
      why = "lists block " + std::to_string(next) + " twice or shares it with another save";
      return false;
    }
    mine[next] = true;
    list.push_back(next);
    pos += 2;
  }
  uint8_t dir[kListStart];
  for (size_t j = 0; j < kListStart; ++j) dir[j] = stream.at(j);  // block 0 of the list holds them
  const uint32_t size = load_be32(dir + 26);
  const size_t data_start = pos + 2;
  if (save_blocks(size, d.block_size) > area) {
    why = "claims " + std::to_string(size) + " data bytes, more than the device holds";
    return false;
  }
  if (size > 0 && !stream.reachable(data_start + size - 1)) {
    why = "has fewer blocks than its " + std::to_string(size) + " data bytes need";
    return false;
  }
  for (const uint32_t k : list) used[k] = true;
  entry.record.assign(KetDirRecord::kBytes, 0);
  std::memcpy(&entry.record[KetDirRecord::kName], dir, kSaveNameMax);
  std::memcpy(&entry.record[KetDirRecord::kComment], dir + 12, 10);
  entry.record[KetDirRecord::kLanguage] = dir[11];
  std::memcpy(&entry.record[KetDirRecord::kDate], dir + 22, 8);
  store_be16(&entry.record[KetDirRecord::kBlocks], uint32_t(list.size()));
  entry.data.resize(size);
  for (uint32_t i = 0; i < size; ++i) entry.data[i] = stream.at(data_start + i);
  name.assign(reinterpret_cast<const char*>(dir), std::find(dir, dir + kSaveNameMax, 0) - dir);
  return true;
}

}  // namespace

PartitionLoad parse_partition(std::span<const uint8_t> image, Device& device, std::vector<std::string>& dropped) {
  const size_t block_size = size_t(device.block_size);
  if (image.size() < block_size * size_t(device.block_count) ||
      std::memcmp(image.data(), kSignature, kSignatureSize) != 0)
    return PartitionLoad::unformatted;
  std::map<std::string, SaveEntry> saves;
  std::vector<bool> used(size_t(device.block_count), false);
  for (uint32_t k = uint32_t(kReservedBlocks); k < uint32_t(device.block_count); ++k) {
    const uint8_t* header = &image[k * block_size];
    if (header[0] != kFirstBlockMark || header[1] != 0 || header[2] != 0 || header[3] != 0) continue;
    std::string name, why;
    SaveEntry entry;
    if (!read_save(image, device, k, used, name, entry, why)) {
      dropped.push_back("the save \"" + name_in_first_block(image, block_size, k) + "\" at block " +
                        std::to_string(k) + " " + why);
      continue;
    }
    saves[name] = std::move(entry);  // of two saves of one name, the later first block wins
  }
  device.saves = std::move(saves);
  device.kept_blocks.assign(image.begin(), image.begin() + 2 * block_size);
  return PartitionLoad::loaded;
}

bool render_partition(const Device& device, std::span<uint8_t> out) {
  std::fill(out.begin(), out.end(), 0);
  if (!device.present) return true;
  const size_t block_size = size_t(device.block_size);
  if (device.kept_blocks.size() == 2 * block_size) {
    std::copy(device.kept_blocks.begin(), device.kept_blocks.end(), out.begin());
  } else {
    for (size_t at = 0; at < block_size; at += kSignatureSize) std::memcpy(&out[at], kSignature, kSignatureSize);
  }
  const size_t payload = block_size - kBlockHeader;
  uint32_t next = uint32_t(kReservedBlocks);
  for (const auto& [name, save] : device.saves) {
    const uint32_t blocks = save_blocks(uint32_t(save.data.size()), device.block_size);
    if (uint64_t(next) + blocks > uint64_t(device.block_count)) return false;
    std::vector<uint8_t> stream(kListStart + 2 * size_t(blocks) + save.data.size(), 0);
    uint8_t record[KetDirRecord::kBytes] = {};
    std::copy_n(save.record.begin(), std::min(save.record.size(), sizeof record), record);
    std::memcpy(&stream[0], record + KetDirRecord::kName, kSaveNameMax);
    stream[11] = record[KetDirRecord::kLanguage];
    std::memcpy(&stream[12], record + KetDirRecord::kComment, 10);
    std::memcpy(&stream[22], record + KetDirRecord::kDate, 8);
    for (uint32_t i = 1; i < blocks; ++i) store_be16(&stream[kListStart + 2 * (i - 1)], next + i);
    std::copy(save.data.begin(), save.data.end(), stream.begin() + kListStart + 2 * blocks);
    for (size_t i = 0; i < stream.size(); ++i)
      out[(next + i / payload) * block_size + kBlockHeader + i % payload] = stream[i];
    out[next * block_size] = kFirstBlockMark;
    next += blocks;
  }
  return true;
}

}  // namespace kelvarn::game
