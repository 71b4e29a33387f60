#pragma once
// Where each texture mip's rows sit in a buffer, computed on the CPU by one rule for every back end: rows start
// 256 bytes apart at least, and each mip starts on a multiple of 512 bytes.
#include <cstdint>
#include <span>

#include "rhi/rhi_types.h"

namespace tovrel::rhi {

inline constexpr uint32_t kRowPitchAlignment = 256;
inline constexpr uint64_t kPlacementAlignment = 512;

CopyLayout copyLayout(Format format, uint32_t width, uint32_t height, uint64_t base);
// The layouts of `mips` mips one after another; `out` must hold at least `mips` layouts.
void copyLayoutChain(Format format, uint32_t width, uint32_t height, uint32_t mips, uint64_t base,
                     std::span<CopyLayout> out);

// The number of mips of a full chain for a width and height.
uint32_t fullMipCount(uint32_t width, uint32_t height);

}  // namespace tovrel::rhi
