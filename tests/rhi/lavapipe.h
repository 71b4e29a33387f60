#pragma once
// The software Vulkan device the tests run on, whatever GPUs the machine has.
#include <memory>

#include "rhi/rhi_device.h"

namespace tovrel::rhi::test {

// Points the Vulkan loader at the installed lavapipe driver alone (unless the environment already chose drivers).
void useLavapipe();

// A device on lavapipe with the given options.
std::unique_ptr<Device> makeDevice(DeviceOptions options = {});

}  // namespace tovrel::rhi::test
