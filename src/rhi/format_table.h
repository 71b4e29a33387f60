#pragma once
// What the interface's formats are: their DXGI numbers (kept in copy layouts) and their block sizes.
#include <cstdint>

#include "rhi/rhi_types.h"

namespace tovrel::rhi {

struct FormatInfo {
  uint32_t dxgiFormat;   // 0 (unknown) for format 0 and values outside the table
  uint32_t blockBytes;   // bytes of one texel, or of one 4 x 4 block when compressed
  uint32_t blockSide;    // 1, or 4 for the block-compressed formats
  bool depth;
  bool integer = false;  // read as integers (uint) by shaders and cleared with integer values
};

FormatInfo formatInfo(Format format);

}  // namespace tovrel::rhi
