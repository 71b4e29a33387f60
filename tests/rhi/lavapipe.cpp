#include "rhi/lavapipe.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "rhi/rhi_error.h"

namespace tovrel::rhi::test {

void useLavapipe() {
  if (std::getenv("VK_ICD_FILENAMES") || std::getenv("VK_DRIVER_FILES")) return;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/share/vulkan/icd.d", error)) {
    if (entry.path().filename().string().rfind("lvp_icd", 0) != 0) continue;
    setenv("VK_DRIVER_FILES", entry.path().c_str(), 1);
    setenv("VK_ICD_FILENAMES", entry.path().c_str(), 1);
    break;
  }
  // The driver's shader cache would write under the user's home folder.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
}

std::unique_ptr<Device> makeDevice(DeviceOptions options) {
  useLavapipe();
  return Device::create(Backend::Vulkan, options);
}

std::string failure(const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

void ValidatedDevice::SetUp() {
  DeviceOptions options;
  options.debugLayer = true;
  options.maxAnisotropy = 8;
  device = makeDevice(options);
  ASSERT_TRUE(device->debugLayerOn()) << "the validation layer is not installed";
}

void ValidatedDevice::TearDown() {
  device->waitIdle();
  for (const DebugMessage& m : device->debugMessages()) ADD_FAILURE() << m.text;
}

}  // namespace tovrel::rhi::test
