#pragma once
// Wenk (system manager) registers at 0x00100000 (128 bytes).
//   +0x1F  command register: the game writes a command byte here
//   +0x5F  the command echoed back
//   +0x61  set to 0x40 with every answer
//   +0x63  status flag: the game sets bit 0 before a command and waits until the byte is clear
// Commands 6 and 7 start and stop the sound driver; peripheral requests are served by the
// native peripheral library, so every other command only gets the answer bytes.
#include <cstdint>

#include "machine/device.h"

namespace kelvarn::orv {

class Machine;

class WenkDevice : public Device {
 public:
  static constexpr uint32_t kBase = 0x00100000;
  static constexpr uint32_t kSize = 128;
  static constexpr uint32_t kCommand = 0x1F;
  static constexpr uint32_t kEcho = 0x5F;
  static constexpr uint32_t kAnswer = 0x61;
  static constexpr uint32_t kStatus = 0x63;

  explicit WenkDevice(Machine& machine);

  void write(uint32_t offset, uint32_t size, uint32_t value) override;

  uint64_t commands = 0;

 private:
  Machine* machine_;
};

}  // namespace kelvarn::orv
