#pragma once
// SH-2 on-chip registers that the ported code touches (the "SH-2 on-chip" register block).

#include <cstdint>

#include "machine/machine.h"

namespace kelvarn::game {

inline constexpr uint32_t kCacheControl = 0xFFFFFE92;  // CCR, byte
inline constexpr uint8_t kCachePurgeEnable = 0x11;      // purge the cache and keep it enabled
inline constexpr uint32_t kBcr1 = 0xFFFFFFE2;           // BCR1, low 16 bits
inline constexpr uint16_t kBcr1Slave = 0x8000;          // reads 1 on the second CPU

// DMA channel 0 and the DMA operation register.
inline constexpr uint32_t kSar0 = 0xFFFFFF80;
inline constexpr uint32_t kDar0 = 0xFFFFFF84;
inline constexpr uint32_t kTcr0 = 0xFFFFFF88;
inline constexpr uint32_t kChcr0 = 0xFFFFFF8C;
inline constexpr uint32_t kDmaor = 0xFFFFFFB0;

// The cache purge the game does before reading what DMA or the other CPU wrote.
inline void purge_cache() { orv::Machine::instance().write8(kCacheControl, kCachePurgeEnable); }

}  // namespace kelvarn::game
