#pragma once
// One VkDeviceMemory per resource, of the memory type its kind of memory asks for.
#include <vulkan/vulkan.h>

#include <cstdint>

#include "rhi/rhi_types.h"
#include "rhi/vulkan/vk_context.h"

namespace tovrel::rhi::vulkan {

// Allocates memory for a resource's requirements; failing for lack of memory (either code, or more than the memory
// heap holds) throws the out-of-memory Error naming the resource, with the size asked for.
VkDeviceMemory allocateMemory(VulkanContext& context, const VkMemoryRequirements& needs, Memory memory,
                          const char* name, const char* unnamed, uint64_t reportedBytes);

// "out of memory allocating NAME (%.1f MiB)".
[[noreturn]] void throwOutOfMemory(VkResult result, const char* name, const char* unnamed, uint64_t bytes);

}  // namespace tovrel::rhi::vulkan
