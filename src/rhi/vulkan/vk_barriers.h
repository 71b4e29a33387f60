#pragma once
// Resource states as Vulkan layouts, stages and accesses, and the one barrier call of a flush.
#include <vulkan/vulkan.h>

#include <span>

#include "rhi/state_tracker.h"

namespace tovrel::rhi::vulkan {

// A texture's state before its first use: the contents are undefined, whatever its initial use says.
inline constexpr ResourceState StateUndefined = 0x80000000;

struct VulkanUse {
  VkImageLayout layout;
  VkPipelineStageFlags2 stages;
  VkAccessFlags2 access;
};

// Storage is GENERAL; render target, depth, copy destination and copy source alone have their optimal layouts; other
// read sets are GENERAL, so that heap descriptors (always GENERAL) agree with them.
VulkanUse vulkanUse(ResourceState state);
// The present state of a swap-chain back buffer is its copy source: `present` copies it into the window's image.
VulkanUse vulkanUse(ResourceState state, bool swapchainBuffer);

// Records the barriers of one flush in one vkCmdPipelineBarrier2; the resources are BufferImpl or TextureImpl.
void recordBarriers(VkCommandBuffer buffer, std::span<const Barrier> barriers);

}  // namespace tovrel::rhi::vulkan
