/*
 * Stores register writes and answers a command within the same write.
 */
#include "machine/wenk_device.h"

#include "machine/machine.h"

namespace kelvarn::orv {

WenkDevice::WenkDevice(Machine& machine) : Device("WENK", kSize), machine_(&machine) {}

void WenkDevice::write(uint32_t offset, uint32_t size, uint32_t value) {
  store(offset, size, value);
  // Passes only when the write's last byte is the command register: 4 bytes at 0x1C end at 0x20,
  // leaving the command in value's low byte.
  if (uint64_t(offset) + size != kCommand + 1) return;
  const uint32_t command = value & 0xFF;
  store(kEcho, 1, command);
  store(kAnswer, 1, 0x40);
  store(kStatus, 1, 0);
  if (command == 6) machine_->sound.sound_driver_start();
  if (command == 7) machine_->sound.sound_driver_stop();
  ++commands;
}

}  // namespace kelvarn::orv
