/*
 * Creates the Vulkan instance and answers questions about the physical devices behind it.
 * makeInstance first asks what the loader and the validation layer offer and requests only that,
 * so a missing optional extension or layer does not make creation fail. The instance it returns is
 * what physicalDevices enumerates, and that list feeds describeAdapters and the extension check.
 * Nothing is kept between calls, and the caller owns the instance.
 */
#include "rhi/vulkan/vk_instance.h"

#include <cstring>

#include "rhi/lost_report.h"

namespace tovrel::rhi::vulkan {
namespace {

constexpr const char* kValidationLayer = "VK_LAYER_KHRONOS_validation";

// Names are compared by content, since the same extension name may sit at different addresses. An
// empty list yields false.
bool offered(const std::vector<VkExtensionProperties>& list, const char* name) {
  for (const auto& e : list)
    if (std::strcmp(e.extensionName, name) == 0) return true;
  return false;
}

// A null layer asks for the extensions of the loader and drivers, a layer name for those the layer
// itself provides.
std::vector<VkExtensionProperties> instanceExtensions(const char* layer) {
  uint32_t count = 0;
  vkEnumerateInstanceExtensionProperties(layer, &count, nullptr);
  std::vector<VkExtensionProperties> list(count);
  vkEnumerateInstanceExtensionProperties(layer, &count, list.data());
  // The second call writes back how many entries it filled, which may be fewer than the first call
  // announced; the blank tail is cut off.
  list.resize(count);
  return list;
}

// Creating an instance with an absent layer fails with an error, so makeInstance asks here first.
bool layerInstalled(const char* name) {
  uint32_t count = 0;
  vkEnumerateInstanceLayerProperties(&count, nullptr);
  std::vector<VkLayerProperties> layers(count);
  vkEnumerateInstanceLayerProperties(&count, layers.data());
  for (uint32_t i = 0; i < count; ++i)
    if (std::strcmp(layers[i].layerName, name) == 0) return true;
  return false;
}

}  // namespace

// The structures chained into the create info are locals at function level, so that they are still
// alive when vkCreateInstance reads them.
InstanceChoice makeInstance(bool debugLayer, bool gpuValidation) {
  std::vector<VkExtensionProperties> available = instanceExtensions(nullptr);
  std::vector<const char*> extensions;
  // The platform surface names are spelled out because their macros come from headers that need
  // the window system's own. The list keeps bare pointers, which is fine for string literals.
  for (const char* name : {VK_KHR_SURFACE_EXTENSION_NAME, "VK_KHR_xlib_surface", "VK_KHR_xcb_surface",
                           "VK_KHR_wayland_surface", VK_EXT_DEBUG_UTILS_EXTENSION_NAME})
    if (offered(available, name)) extensions.push_back(name);

  InstanceChoice out;
  // Records what was really enabled: a request for the layer on a machine without it gives false
  // and an instance without validation.
  out.debugLayer = debugLayer && layerInstalled(kValidationLayer);
  VkValidationFeatureEnableEXT gpuAssisted = VK_VALIDATION_FEATURE_ENABLE_GPU_ASSISTED_EXT;
  VkValidationFeaturesEXT features{VK_STRUCTURE_TYPE_VALIDATION_FEATURES_EXT};
  features.enabledValidationFeatureCount = 1;
  features.pEnabledValidationFeatures = &gpuAssisted;

  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.pApplicationName = "Kelvarn";
  app.apiVersion = VK_API_VERSION_1_3;
  VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  info.pApplicationInfo = &app;
  if (out.debugLayer) {
    info.enabledLayerCount = 1;
    info.ppEnabledLayerNames = &kValidationLayer;
    // This extension is looked up in the layer's own list, because the validation layer implements
    // it. GPU validation without the debug layer never gets this far and is ignored.
    if (gpuValidation && offered(instanceExtensions(kValidationLayer), VK_EXT_VALIDATION_FEATURES_EXTENSION_NAME)) {
      extensions.push_back(VK_EXT_VALIDATION_FEATURES_EXTENSION_NAME);
      // The features structure may be chained only together with its extension, so both are added
      // in the same branch.
      info.pNext = &features;
    }
  }
  // Taken after the last push_back, which may have moved the array.
  info.enabledExtensionCount = uint32_t(extensions.size());
  info.ppEnabledExtensionNames = extensions.data();
  VkResult result = vkCreateInstance(&info, nullptr, &out.instance);
  // Errors are the negative codes; positive ones, such as VK_INCOMPLETE, are forms of success.
  if (result < 0) throwCall(int32_t(result), "vkCreateInstance(&info, nullptr, &out.instance)");
  return out;
}

// The handles belong to the instance: they need no destroying and are valid only as long as it
// exists.
std::vector<VkPhysicalDevice> physicalDevices(VkInstance instance) {
  uint32_t count = 0;
  VkResult result = vkEnumeratePhysicalDevices(instance, &count, nullptr);
  if (result < 0) throwCall(int32_t(result), "vkEnumeratePhysicalDevices(instance, &count, nullptr)");
  std::vector<VkPhysicalDevice> devices(count);
  result = vkEnumeratePhysicalDevices(instance, &count, devices.data());
  if (result < 0) throwCall(int32_t(result), "vkEnumeratePhysicalDevices(instance, &count, devices.data())");
  devices.resize(count);
  return devices;
}

// The result keeps the order of the input, so adapter i describes devices[i].
std::vector<AdapterInfo> describeAdapters(const std::vector<VkPhysicalDevice>& devices) {
  std::vector<AdapterInfo> adapters;
  for (VkPhysicalDevice device : devices) {
    VkPhysicalDeviceProperties props;
    vkGetPhysicalDeviceProperties(device, &props);
    // Stays in place for types not tested below, such as a virtual GPU.
    AdapterType type = AdapterType::OtherHardware;
    if (props.deviceType == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU) type = AdapterType::Discrete;
    if (props.deviceType == VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU) type = AdapterType::Integrated;
    if (props.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU) type = AdapterType::Cpu;
    adapters.push_back({props.deviceName, type});
  }
  return adapters;
}

// Passing null as the layer lists what the device's driver offers. If nothing is listed, the
// answer is false.
bool hasDeviceExtension(VkPhysicalDevice device, const char* name) {
  uint32_t count = 0;
  vkEnumerateDeviceExtensionProperties(device, nullptr, &count, nullptr);
  std::vector<VkExtensionProperties> list(count);
  vkEnumerateDeviceExtensionProperties(device, nullptr, &count, list.data());
  list.resize(count);
  return offered(list, name);
}

}  // namespace tovrel::rhi::vulkan
