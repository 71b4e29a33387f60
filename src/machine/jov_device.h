#pragma once
// Jov (system control unit) registers at 0x05FE0000 (208 bytes): three DMA levels, each run
// completely and at once through the bus when it starts.
// Level L has six 32-bit words at 0x20 * L:
//   +0x00 read address
//   +0x04 write address (indirect mode: address of the transfer table)
//   +0x08 count in bytes: level 0 the low 20 bits, levels 1 and 2 the low 12 bits; 0 the maximum
//   +0x0C add: bit 8 the read address advances; bits 0-2 index {0,2,4,8,16,32,64,128} for the write
//   +0x10 enable: bit 8 enabled, bit 0 start
//   +0x14 mode: bit 24 indirect; bits 0-2 start factor (0 V-Blank-IN, 1 V-Blank-OUT, 7 on start)
// 0x7C-0x7F is the DMA status, which always reads idle (0); 0xA0 the interrupt mask (storage).
// Indirect table entries are 12 bytes: count (0 means 0x100000), write address, read address
// in bits 0-30 with bit 31 set on the last entry.
#include <cstdint>

#include "machine/device.h"

namespace kelvarn::orv {

class Machine;

class JovDevice : public Device {
 public:
  static constexpr uint32_t kBase = 0x05FE0000;
  static constexpr uint32_t kSize = 208;
  static constexpr uint32_t kStatus = 0x7C;
  static constexpr uint32_t kInterruptMask = 0xA0;
  static constexpr uint32_t kFactorVblankIn = 0;
  static constexpr uint32_t kFactorVblankOut = 1;
  static constexpr uint32_t kFactorOnStart = 7;
  static constexpr uint32_t kMaxTableEntries = 4096;

  explicit JovDevice(Machine& machine);

  uint32_t read(uint32_t offset, int32_t size) override;
  void write(uint32_t offset, uint32_t size, uint32_t value) override;

  // Runs every enabled level whose start factor is the given one, level 0 first.
  void run_factor(uint32_t factor);
  // Runs one level now.
  void run_level(uint32_t level);

  uint64_t transfers = 0;
  Machine* machine;

 private:
  void transfer(uint32_t read, uint32_t write, uint32_t count, bool read_advances, uint32_t write_add);

  // One bit per level being transferred right now. A transfer may start another level, but a
  // start of a level that is already running is not run inside it: a table that restarts its
  // own level would never end. So transfers nest at most three deep.
  uint32_t running_ = 0;
};

}  // namespace kelvarn::orv
