/*
 * Turns a failed Vulkan result into a thrown error and gives objects debug names; naming is best
 * effort and returns quietly when it cannot be done.
 */
#include "rhi/vulkan/vk_context.h"

#include "rhi/lost_report.h"

namespace tovrel::rhi::vulkan {

void VulkanContext::fail(VkResult result, const char* text, uint64_t bytes, CallPlace at) {
  if (result == VK_ERROR_DEVICE_LOST) {
    int32_t none = 0;
    // The exchange succeeds only while the reason is still 0, so a later loss cannot replace the
    // first.
    lostReason.compare_exchange_strong(none, int32_t(result));
  }
  throwCall(int32_t(result), text, bytes, at);
}

void VulkanContext::name(VkObjectType type, uint64_t handle, const char* name) const {
  if (!debugNames || !name) return;
  auto setName = reinterpret_cast<PFN_vkSetDebugUtilsObjectNameEXT>(
      vkGetInstanceProcAddr(instance, "vkSetDebugUtilsObjectNameEXT"));
  if (!setName) return;
  VkDebugUtilsObjectNameInfoEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT};
  info.objectType = type;
  info.objectHandle = handle;
  info.pObjectName = name;
  setName(device, &info);
}

}  // namespace tovrel::rhi::vulkan
