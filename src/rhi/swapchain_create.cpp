/*
 * Picks the swap chain implementation by the device's back end and returns it to the caller as
 * sole owner.
 */
#include "rhi/rhi_device.h"
#include "rhi/rhi_error.h"
#include "rhi/rhi_swapchain.h"
#include "rhi/vulkan/vk_swapchain.h"

namespace tovrel::rhi {

std::unique_ptr<Swapchain> Swapchain::create(Device& device, const SwapchainDesc& desc) {
  // The downcast below is unchecked, so a device of another back end must be turned away first.
  if (device.backend() != Backend::Vulkan)
    throwRule("Swapchain::create: the device's backend has no swap chain built into this program");
  return std::make_unique<vulkan::VulkanSwapchain>(static_cast<vulkan::DeviceImpl&>(device), desc);
}

}  // namespace tovrel::rhi
