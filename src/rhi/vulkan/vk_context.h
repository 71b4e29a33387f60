#pragma once
// What every part of the Vulkan back end shares: the handles of the device and the first device loss seen.
#include <vulkan/vulkan.h>

#include <atomic>
#include <cstdint>

#include "rhi/rhi_error.h"

namespace tovrel::rhi::vulkan {

class ShaderHeap;

struct VulkanContext {
  VkInstance instance = VK_NULL_HANDLE;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  VkQueue queue = VK_NULL_HANDLE;
  uint32_t queueFamily = 0;
  VkPhysicalDeviceProperties properties{};
  VkPhysicalDeviceMemoryProperties memory{};
  VkDeviceSize maxBufferSize = 0;
  uint32_t maxPushDescriptors = 0;
  bool depthClamp = false;
  bool multiDrawIndirect = false;     // an indirect execution of more than one command             // pipelines with depth clipping off clamp instead
  bool calibratedTimestamps = false;   // VK_EXT_calibrated_timestamps against CLOCK_MONOTONIC
  bool debugNames = false;  // resources carry debug names only with the debug layer
  std::atomic<int32_t> lostReason{0};
  ShaderHeap* heap = nullptr;  // resources clear their heap entries when they go

  // A failed call: keeps the first device loss, then throws its Error.
  [[noreturn]] void fail(VkResult result, const char* text, uint64_t bytes = 0,
                         CallPlace at = CallPlace::current());
  // Names an object for the debug layer, when it is on.
  void name(VkObjectType type, uint64_t handle, const char* name) const;
};

}  // namespace tovrel::rhi::vulkan

// Runs a Vulkan call and throws its Error, with the call's text, when it fails.
#define TOVREL_VK(context, call)                                      \
  do {                                                                \
    VkResult tovrel_result_ = (call);                                 \
    if (tovrel_result_ < 0) (context).fail(tovrel_result_, #call);    \
  } while (0)
