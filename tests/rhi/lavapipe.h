#pragma once
// The software Vulkan device the tests run on, whatever GPUs the machine has.
#include <functional>
#include <memory>
#include <string>

#include "rhi/rhi_device.h"

namespace tovrel::rhi::test {

// Points the Vulkan loader at the installed lavapipe driver alone (unless the environment already chose drivers).
void useLavapipe();

// A device on lavapipe with the given options.
std::unique_ptr<Device> makeDevice(DeviceOptions options = {});

// The message of the Error a call throws, or "(no error)".
std::string failure(const std::function<void()>& call);

}  // namespace tovrel::rhi::test
