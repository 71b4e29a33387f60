#pragma once
// The interface's formats as Vulkan formats.
#include <vulkan/vulkan.h>

#include "rhi/rhi_types.h"

namespace tovrel::rhi::vulkan {

// VK_FORMAT_UNDEFINED for format 0 and values outside the table.
VkFormat vulkanFormat(Format format);

}  // namespace tovrel::rhi::vulkan
