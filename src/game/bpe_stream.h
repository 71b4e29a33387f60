#pragma once
// The streaming byte-pair decoder: unpacks a file's packed data while its sectors are read through
// the two sector buffers, one sector ahead of the decoder.
#include <cstdint>

namespace kelvarn::game {

// Thrown when the decoder needs a sector beyond the file's sectors.
struct StreamEnd {};

// The decoder's work words in high work RAM.
inline constexpr uint32_t kStreamStack = 0x060A8000;     // pending bytes, pushed upward
inline constexpr uint32_t kStreamCounter = 0x060A8060;   // u32: bytes left in the current buffer
// The stack may grow only up to the counter that follows it.
inline constexpr uint32_t kStreamStackBytes = kStreamCounter - kStreamStack;
// The decoder's accumulator starts with what the game's register held: only its low 16 bits
// reach guest memory, in the first word of an odd destination.
inline constexpr uint32_t kStreamAccumulatorStart = 0x0603D9AC;

// bpe_stream.cpp
// Unpacks from the open file's next sectors (sector_count of them) to the destination; throws
// StreamEnd when the data runs past them.
void expand_byte_pairs(uint32_t handle, uint32_t destination, uint16_t parameter, uint32_t sector_count);

}  // namespace kelvarn::game
