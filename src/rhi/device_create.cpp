/*
 * Makes the device for the requested back end: Vulkan constructs a vulkan::DeviceImpl from the
 * options, and other values end in throwRule.
 */
#include <string>

#include "rhi/rhi_device.h"
#include "rhi/rhi_error.h"
#include "rhi/vulkan/vk_device.h"

namespace tovrel::rhi {

std::unique_ptr<Device> Device::create(Backend backend, const DeviceOptions& options) {
  if (backend != Backend::Vulkan)
    throwRule(std::string("Device::create: the ") + backendName(backend) + " backend is not built into this program");
  return std::make_unique<vulkan::DeviceImpl>(options);
}

}  // namespace tovrel::rhi
