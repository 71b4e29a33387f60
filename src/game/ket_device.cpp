/*
 * Builds the two in-memory backup devices and does their block arithmetic: save_blocks sizes one
 * save, and used_blocks sums that over a device.
 */
#include "game/ket_device.h"

namespace kelvarn::game {

Device empty_device(uint32_t number) {
  Device d;
  d.present = number == kInternalDevice;
  d.block_size = number == kInternalDevice ? 64 : 512;
  d.block_count = number == kInternalDevice ? 512 : 1024;
  return d;
}

std::array<Device, 2>& save_devices() {
  static std::array<Device, 2> devices{empty_device(kInternalDevice), empty_device(kCartridgeDevice)};
  return devices;
}

const char* device_label(uint32_t number) {
  return number == kInternalDevice ? "the internal backup memory" : "the backup cartridge";
}

uint32_t save_blocks(uint32_t data_size, int32_t block_size) {
  // j blocks hold j * (B - 4) stream bytes and the stream needs n + 30 + 2j, so j * (B - 6) >= n + 30.
  const uint64_t per_block = uint64_t(block_size) - 6;
  // Rounds up: 100 data bytes on 64-byte blocks give (100 + 30 + 57) / 58 = 3 blocks.
  const uint64_t blocks = (uint64_t(data_size) + 30 + per_block - 1) / per_block;
  return uint32_t(blocks < 1 ? 1 : blocks);
}

uint64_t used_blocks(const Device& d) {
  uint64_t sum = 0;
  // Sized from the data actually held, not from the block count or size in the directory record.
  for (const auto& [name, save] : d.saves) sum += save_blocks(uint32_t(save.data.size()), d.block_size);
  return sum;
}

}  // namespace kelvarn::game
