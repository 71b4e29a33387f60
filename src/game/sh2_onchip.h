#pragma once
// SH-2 on-chip registers that the ported code touches (the "SH-2 on-chip" register block).

#include <cstdint>

#include "machine/devices.h"
#include "machine/machine.h"

namespace kelvarn::game {

inline constexpr uint32_t kCacheControl = 0xFFFFFE92;  // CCR, byte
inline constexpr uint8_t kCachePurgeEnable = 0x11;      // purge the cache and keep it enabled
inline constexpr uint32_t kBcr1 = 0xFFFFFFE2;           // BCR1, low 16 bits
inline constexpr uint16_t kBcr1Slave = 0x8000;          // reads 1 on the second CPU

// The on-chip block's registers as the bus reads and writes them: straight through its plain
// register bytes once it is mapped (the game touches BCR1 and CCR at every model and job), through
// the bus (and its unmapped error) before.
inline uint8_t* on_chip_bytes(uint32_t address) {
  orv::Device* block = orv::Machine::instance().on_chip;
  return block ? block->regs.data() + (address - orv::kOnChipBase) : nullptr;
}
inline uint32_t read_on_chip16(uint32_t address) {
  if (const uint8_t* p = on_chip_bytes(address)) [[likely]] return orv::load_be16(p);
  return orv::Machine::instance().read16(address);
}
inline void write_on_chip16(uint32_t address, uint32_t value) {
  if (uint8_t* p = on_chip_bytes(address)) [[likely]] return orv::store_be16(p, value);
  orv::Machine::instance().write16(address, value);
}
inline void write_on_chip8(uint32_t address, uint32_t value) {
  if (uint8_t* p = on_chip_bytes(address)) [[likely]] {
    *p = uint8_t(value);
    return;
  }
  orv::Machine::instance().write8(address, value);
}

inline uint32_t read_bcr1() { return read_on_chip16(kBcr1); }
// Whether the routine runs as the second CPU.
inline bool running_slave() { return (read_bcr1() & kBcr1Slave) != 0; }

// DMA channel 0 and the DMA operation register.
inline constexpr uint32_t kSar0 = 0xFFFFFF80;
inline constexpr uint32_t kDar0 = 0xFFFFFF84;
inline constexpr uint32_t kTcr0 = 0xFFFFFF88;
inline constexpr uint32_t kChcr0 = 0xFFFFFF8C;
inline constexpr uint32_t kDmaor = 0xFFFFFFB0;

// The cache purge the game does before reading what DMA or the other CPU wrote.
inline void purge_cache() { write_on_chip8(kCacheControl, kCachePurgeEnable); }

}  // namespace kelvarn::game
