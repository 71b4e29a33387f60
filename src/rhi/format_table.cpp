/*
 * Holds the one table that maps a format to its DXGI number, block size and kind, plus the display
 * names of the back ends. The copy layout code takes its block arithmetic and its refusals from
 * these entries.
 */
#include "rhi/format_table.h"

namespace tovrel::rhi {

FormatInfo formatInfo(Format format) {
  switch (format) {
    case Format::R8Unorm: return {61, 1, 1, false};
    case Format::R32Float: return {41, 4, 1, false};
    case Format::RG16Float: return {34, 4, 1, false};
    case Format::RGBA8Unorm: return {28, 4, 1, false};
    case Format::RGBA16Float: return {10, 8, 1, false};
    case Format::D32: return {39, 4, 1, true};      // R32_TYPELESS
    case Format::D32S8: return {19, 8, 1, true};    // R32G8X24_TYPELESS
    case Format::BC1: return {71, 8, 4, false};
    case Format::BC4: return {80, 8, 4, false};
    case Format::BC7: return {98, 16, 4, false};
    // The fifth value sets `integer`; rows with four values leave it at its default, false.
    case Format::R16Uint: return {57, 2, 1, false, true};
    case Format::R32Uint: return {42, 4, 1, false, true};
    case Format::RGBA32Float: return {2, 16, 1, false};
    case Format::RGBA32Uint: return {3, 16, 1, false, true};
    // dxgiFormat 0 is what checkFormat tests to refuse a format; blockSide stays 1 so that
    // dividing by it is defined.
    default: return {0, 0, 1, false};
  }
}

const char* backendName(Backend backend) {
  switch (backend) {
    case Backend::Direct3D12: return "Direct3D 12";
    case Backend::Vulkan: return "Vulkan";
    default: return "?";
  }
}

}  // namespace tovrel::rhi
