/*
 * Computes where texture rows and mips lie in a buffer, by arithmetic alone. Both entry points
 * first run checkFormat, then hand an aligned offset to placed, which relies on that check for a
 * known format and a size above 0. The chain version feeds the end of each mip into the offset of
 * the next.
 */
#include "rhi/copy_layout.h"

#include <string>

#include "rhi/format_table.h"
#include "rhi/rhi_error.h"

namespace tovrel::rhi {
namespace {

// Rounds up by division, so the alignment need not be a power of two, only nonzero: 784 with 512
// gives 1024.
uint64_t alignUp(uint64_t value, uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

void checkFormat(const char* who, Format format, uint32_t width, uint32_t height) {
  FormatInfo info = formatInfo(format);
  // Depth formats need their own test because their table entries have a nonzero dxgiFormat.
  if (info.depth) throwRule(std::string(who) + ": a depth format has no copy layout");
  if (info.dxgiFormat == 0) throwRule(std::string(who) + ": format " + std::to_string(int(format)) + " has no copy layout");
  if (width == 0 || height == 0) throwRule(std::string(who) + ": the size is 0");
}

// Works in blocks, rounding partial ones up. BC1 at 10 x 10: 3 blocks wide, 3 rows, 24 bytes a
// row, pitch 256, total 256 * 2 + 24 = 536, and a stored size of 12 x 12.
CopyLayout placed(Format format, uint32_t width, uint32_t height, uint64_t offset) {
  FormatInfo info = formatInfo(format);
  uint32_t side = info.blockSide;
  uint32_t blocksWide = (width + side - 1) / side;
  uint32_t rows = (height + side - 1) / side;
  uint64_t rowBytes = uint64_t(blocksWide) * info.blockBytes;
  CopyLayout l;
  l.offset = offset;
  l.rowPitch = uint32_t(alignUp(rowBytes, kRowPitchAlignment));
  l.rows = rows;
  // The last row counts without its padding, so a buffer may end right after its data.
  l.totalBytes = uint64_t(l.rowPitch) * (rows - 1) + rowBytes;
  l.dxgiFormat = info.dxgiFormat;
  l.width = blocksWide * side;
  l.height = rows * side;
  l.depth = 1;
  return l;
}

}  // namespace

// Counts halvings of the larger side, rounding down: 5 x 3 goes 5, 2, 1 and gives 3.
uint32_t fullMipCount(uint32_t width, uint32_t height) {
  uint32_t largest = width > height ? width : height;
  uint32_t mips = 1;
  while (largest > 1) {
    largest >>= 1;
    ++mips;
  }
  return mips;
}

CopyLayout copyLayout(Format format, uint32_t width, uint32_t height, uint64_t base) {
  checkFormat("copyLayout", format, width, height);
  return placed(format, width, height, alignUp(base, kPlacementAlignment));
}

void copyLayoutChain(Format format, uint32_t width, uint32_t height, uint32_t mips, uint64_t base,
                     std::span<CopyLayout> out) {
  checkFormat("copyLayoutChain", format, width, height);
  // The upper limit also keeps the shifts below under 32 bits.
  if (mips == 0 || mips > fullMipCount(width, height))
    throwRule("copyLayoutChain: " + std::to_string(mips) + " mips is not a chain of a " + std::to_string(width) +
              " x " + std::to_string(height) + " texture");
  if (out.size() < mips)
    throwRule("copyLayoutChain: " + std::to_string(mips) + " mips need " + std::to_string(mips) + " layouts, " +
              std::to_string(out.size()) + " given");
  uint64_t offset = alignUp(base, kPlacementAlignment);
  for (uint32_t i = 0; i < mips; ++i) {
    uint32_t w = width >> i, h = height >> i;
    // The smaller side reaches 0 before the larger one does, so it is held at 1.
    out[i] = placed(format, w ? w : 1, h ? h : 1, offset);
    offset = alignUp(out[i].offset + out[i].totalBytes, kPlacementAlignment);
  }
}

}  // namespace tovrel::rhi
