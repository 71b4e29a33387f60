#pragma once
// Brings a byte image up to date with another by 4 KB blocks, copying only the blocks that
// differ: comparing reads the bytes a copy would fetch anyway, and between a snapshot and the
// machine it came from most blocks of a memory image are unchanged.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvarn::orv {

inline constexpr size_t kCopyBlockBytes = 0x1000;

// Makes the n bytes at to equal the n bytes at from; whether any differed.
bool copy_changed_blocks(uint8_t* to, const uint8_t* from, size_t n);

// Makes to equal from, block by block when the sizes match (to's bytes stay where they are),
// else by a plain copy; whether anything differed.
bool copy_changed(std::vector<uint8_t>& to, const std::vector<uint8_t>& from);

}  // namespace kelvarn::orv
