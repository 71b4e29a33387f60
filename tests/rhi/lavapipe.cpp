#include "rhi/lavapipe.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "rhi/rhi_error.h"

namespace tovrel::rhi::test {
namespace {

// Keeps the driver named by an ICD file loaded for the process's life. The loader unloads it with the last instance,
// and what the driver keeps in its globals (the draw code it compiles once) would then look leaked at exit.
void keepDriverLoaded(const std::filesystem::path& icd) {
  std::ifstream file(icd);
  std::stringstream text;
  text << file.rdbuf();
  std::string json = text.str();
  size_t key = json.find("\"library_path\"");
  size_t open = key == std::string::npos ? key : json.find('"', json.find(':', key));
  size_t close = open == std::string::npos ? open : json.find('"', open + 1);
  if (close == std::string::npos) return;
  dlopen(json.substr(open + 1, close - open - 1).c_str(), RTLD_NOW | RTLD_NODELETE);
}

}  // namespace

void useLavapipe() {
  if (std::getenv("VK_ICD_FILENAMES") || std::getenv("VK_DRIVER_FILES")) return;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/share/vulkan/icd.d", error)) {
    if (entry.path().filename().string().rfind("lvp_icd", 0) != 0) continue;
    setenv("VK_DRIVER_FILES", entry.path().c_str(), 1);
    setenv("VK_ICD_FILENAMES", entry.path().c_str(), 1);
    keepDriverLoaded(entry.path());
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
