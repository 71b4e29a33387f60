#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The two backup devices of the native backup library, held in host memory.
namespace kelvarn::game {

// One save: its directory record as the game gave it and its data bytes.
struct SaveEntry {
  std::vector<uint8_t> record;  // KetDirRecord, kDirRecordSize bytes
  std::vector<uint8_t> data;
  bool operator==(const SaveEntry&) const = default;
};

// One backup device. Save names are compared byte by byte (std::string compares as unsigned char).
struct Device {
  bool present = false;
  int32_t block_size = 0;
  int32_t block_count = 0;
  std::map<std::string, SaveEntry> saves;
  std::vector<uint8_t> kept_blocks;  // blocks 0 and 1 of the image the device was loaded from
  bool operator==(const Device&) const = default;
};

// The directory record of one save, as KET_Write receives it and the device stores it (34 bytes).
struct KetDirRecord {
  static constexpr uint32_t kName = 0;      // 11 bytes; the save's key is the bytes up to the first NUL
  static constexpr uint32_t kComment = 12;  // 10 bytes
  static constexpr uint32_t kLanguage = 23; // u8, kept unchanged
  static constexpr uint32_t kDate = 24;     // u32: minutes since 1980-01-01 00:00
  static constexpr uint32_t kSize = 28;     // u32: data size in bytes
  static constexpr uint32_t kBlocks = 32;   // u16: blocks the save takes on its device
  static constexpr uint32_t kBytes = 34;
};

constexpr uint32_t kInternalDevice = 0;
constexpr uint32_t kCartridgeDevice = 1;
constexpr size_t kSaveNameMax = 11;
// Blocks 0 and 1 of every device hold its format signature and are never given to saves.
constexpr int32_t kReservedBlocks = 2;

// The internal memory (device 0) and the cartridge (device 1), built on first use.
std::array<Device, 2>& save_devices();
// A device as it is before any save file is loaded: present and empty (internal) or absent (cartridge).
Device empty_device(uint32_t number);
// "the internal backup memory" or "the backup cartridge", for messages.
const char* device_label(uint32_t number);

// Blocks a save of data_size bytes takes on a device of block_size bytes a block: every block carries a
// 4-byte header, and the save's byte stream holds 30 directory bytes, a 2-byte number for each block
// after the first, a 2-byte end mark and the data.
uint32_t save_blocks(uint32_t data_size, int32_t block_size);
// Blocks a device can give to saves.
inline uint32_t save_area_blocks(const Device& d) { return uint32_t(d.block_count - kReservedBlocks); }
// Blocks the device's saves take, by each save's data length (64 bits: a restored state is not trusted).
uint64_t used_blocks(const Device& d);

}  // namespace kelvarn::game
