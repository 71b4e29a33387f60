/*
 * Translates the interface's pixel formats to Vulkan's through a single switch that keeps no
 * state.
 */
#include "rhi/vulkan/vk_formats.h"

namespace tovrel::rhi::vulkan {

VkFormat vulkanFormat(Format format) {
  switch (format) {
    case Format::R8Unorm: return VK_FORMAT_R8_UNORM;
    case Format::R32Float: return VK_FORMAT_R32_SFLOAT;
    case Format::RG16Float: return VK_FORMAT_R16G16_SFLOAT;
    case Format::RGBA8Unorm: return VK_FORMAT_R8G8B8A8_UNORM;
    case Format::RGBA16Float: return VK_FORMAT_R16G16B16A16_SFLOAT;
    case Format::D32: return VK_FORMAT_D32_SFLOAT;
    case Format::D32S8: return VK_FORMAT_D32_SFLOAT_S8_UINT;
    // The RGBA variant of BC1 keeps the block's one-bit alpha; the RGB variant would read every
    // texel as opaque.
    case Format::BC1: return VK_FORMAT_BC1_RGBA_UNORM_BLOCK;
    case Format::BC4: return VK_FORMAT_BC4_UNORM_BLOCK;
    case Format::BC7: return VK_FORMAT_BC7_UNORM_BLOCK;
    case Format::R16Uint: return VK_FORMAT_R16_UINT;
    case Format::R32Uint: return VK_FORMAT_R32_UINT;
    case Format::RGBA32Float: return VK_FORMAT_R32G32B32A32_SFLOAT;
    case Format::RGBA32Uint: return VK_FORMAT_R32G32B32A32_UINT;
    // The graphics pipeline refuses this result for a colour target but uses it for depth to mean
    // no attachment.
    default: return VK_FORMAT_UNDEFINED;
  }
}

}  // namespace tovrel::rhi::vulkan
