#pragma once
// The software Vulkan device the tests run on, whatever GPUs the machine has.
#include <gtest/gtest.h>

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

// A device with the validation layer: each test ends with the GPU idle and any message it collected a failure.
struct ValidatedDevice : ::testing::Test {
  std::unique_ptr<Device> device;
  void SetUp() override;
  void TearDown() override;
};

}  // namespace tovrel::rhi::test
