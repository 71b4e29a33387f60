#include "rhi/vulkan/vk_memory.h"

#include <cstdio>

#include "rhi/lost_report.h"

namespace tovrel::rhi::vulkan {
namespace {

// The first type the resource may use that has every required flag, preferring one that also has `preferred`.
int32_t memoryType(const VkPhysicalDeviceMemoryProperties& props, uint32_t allowed, VkMemoryPropertyFlags required,
                   VkMemoryPropertyFlags preferred) {
  int32_t fallback = -1;
  for (uint32_t i = 0; i < props.memoryTypeCount; ++i) {
    if (!(allowed & (1u << i))) continue;
    VkMemoryPropertyFlags flags = props.memoryTypes[i].propertyFlags;
    if ((flags & required) != required) continue;
    if ((flags & preferred) == preferred) return int32_t(i);
    if (fallback < 0) fallback = int32_t(i);
  }
  return fallback;
}

}  // namespace

void throwOutOfMemory(VkResult result, const char* name, const char* unnamed, uint64_t bytes) {
  char text[400];
  std::snprintf(text, sizeof text, "%sallocating %s (%.1f MiB)", "out of memory ", name ? name : unnamed,
                double(bytes) / 1048576.0);
  throwCall(int32_t(result), text, bytes);
}

VkDeviceMemory allocateMemory(VulkanContext& context, const VkMemoryRequirements& needs, Memory memory,
                          const char* name, const char* unnamed, uint64_t reportedBytes) {
  VkMemoryPropertyFlags required = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, preferred = 0;
  if (memory == Memory::MemoryUpload) {
    required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
  } else if (memory == Memory::MemoryReadback) {
    // Coherent, so that what the GPU wrote is visible once the fence passed without an invalidation.
    required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    preferred = VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
  }
  int32_t type = memoryType(context.memory, needs.memoryTypeBits, required, preferred);
  if (type < 0) throwCall(VK_ERROR_FEATURE_NOT_PRESENT, "a memory type for the resource");
  const VkMemoryType& chosen = context.memory.memoryTypes[type];
  // More than the heap holds cannot succeed: refused here, before the driver tries to reserve it.
  if (needs.size > context.memory.memoryHeaps[chosen.heapIndex].size)
    throwOutOfMemory(VK_ERROR_OUT_OF_DEVICE_MEMORY, name, unnamed, reportedBytes);
  VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  info.allocationSize = needs.size;
  info.memoryTypeIndex = uint32_t(type);
  VkDeviceMemory out = VK_NULL_HANDLE;
  VkResult result = vkAllocateMemory(context.device, &info, nullptr, &out);
  if (result == VK_ERROR_OUT_OF_DEVICE_MEMORY || result == VK_ERROR_OUT_OF_HOST_MEMORY)
    throwOutOfMemory(result, name, unnamed, reportedBytes);
  if (result < 0) context.fail(result, "vkAllocateMemory(context.device, &info, nullptr, &out)");
  return out;
}

}  // namespace tovrel::rhi::vulkan
