#pragma once
// The Vulkan instance and the physical devices it offers as adapters.
#include <vulkan/vulkan.h>

#include <string>
#include <vector>

#include "rhi/adapter_choice.h"

namespace tovrel::rhi::vulkan {

struct InstanceChoice {
  VkInstance instance = VK_NULL_HANDLE;
  bool debugLayer = false;  // the validation layer was found and enabled
};

// An instance of Vulkan 1.3 with the surface extensions offered and debug utilities; with `debugLayer`, the
// validation layer when installed, GPU-assisted when `gpuValidation` and the layer offers it.
InstanceChoice makeInstance(bool debugLayer, bool gpuValidation);

std::vector<VkPhysicalDevice> physicalDevices(VkInstance instance);
// Each physical device as an adapter: its name, and whether it is discrete, integrated, other hardware or the CPU.
std::vector<AdapterInfo> describeAdapters(const std::vector<VkPhysicalDevice>& devices);

bool hasDeviceExtension(VkPhysicalDevice device, const char* name);

}  // namespace tovrel::rhi::vulkan
