/*
 * Brings up a Vulkan device on a chosen adapter, creates resources and pipelines on it, and runs
 * command lists through a single queue. A list goes from beginCommandList through recording to
 * submit, which returns a queue value. That value dates what the GPU may still be using: heap
 * versions and timing scopes are stamped with it, and callers pass such values to retire and wait.
 * Failures are thrown, and errors from the debug layer surface after a submit or a wait.
 */
#include "rhi/vulkan/vk_device.h"

#include <chrono>
#include <cstring>
#include <vector>

#include "rhi/copy_layout.h"
#include "rhi/rhi_error.h"
#include "rhi/vulkan/vk_descriptor_set.h"
#include "rhi/vulkan/vk_formats.h"
#include "rhi/vulkan/vk_instance.h"
#include "rhi/vulkan/vk_resources.h"
#include "rhi/vulkan/vk_timestamps.h"

namespace tovrel::rhi::vulkan {
namespace {

// The shaders are compiled for this level: shader model 6.5 in the interface's numbering.
constexpr int32_t kShaderModel = 0x65;

// A steady clock cannot be set back, so the difference of two readings is never negative. The
// retire queue gets this function as its clock, and wait measures with it.
uint64_t steadyNs() {
  return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

}  // namespace

DeviceImpl::DeviceImpl(const DeviceOptions& options) : options_(options), retired_(options.releaseBudgetMs, steadyNs) {
  try {
    InstanceChoice instance = makeInstance(options.debugLayer, options.gpuValidation);
    context_.instance = instance.instance;
    context_.debugNames = instance.debugLayer;
    // The sink is made even when the debug layer is off, so debugCheck and debugMessages can use
    // it without a null test; it then simply stays empty. It starts before the device is made, so
    // messages about device creation are caught too.
    sink_ = std::make_unique<DebugSink>();
    if (instance.debugLayer) sink_->start(context_.instance, !options.keepGoing);
    choosePhysicalDevice();
    makeLogicalDevice();
    queue_ = std::make_unique<Queue>(context_);
    // Each part from here on is built from earlier ones: the heap needs the queue, the pipeline
    // layouts need the heap's layout, and the scope timer needs the timestamp frequency that
    // makeLogicalDevice worked out.
    heap_ = std::make_unique<ShaderHeap>(context_, *queue_, options.maxAnisotropy, anisotropy_);
    context_.heap = heap_.get();
    layouts_ = std::make_unique<PipelineLayouts>(context_, heap_->layout());
    scopes_ = std::make_unique<ScopeTimer>(context_, caps_.timestampFrequency);
  } catch (...) {
    // The destructor does not run for an object whose constructor threw, so whatever exists so far
    // has to be undone here.
    teardown();
    throw;
  }
  // Registering comes last, so a construction that fails leaves nothing registered.
  registerLossSource(this);
}

DeviceImpl::~DeviceImpl() {
  // A throw here would end the process, after a loss above all: the idle wait only tries.
  try {
    waitIdle();
  } catch (...) {
  }
  // Resources clear their heap entries through context_.heap when they go, and command lists refer
  // to the layouts, the heap and the scope timer. Both must therefore be gone before teardown
  // removes those parts.
  retired_.releaseAll();
  lists_.clear();
  unregisterLossSource(this);
  teardown();
}

// Undoes construction in reverse and copes with any stage of it, since resetting an empty pointer
// does nothing and the handles are tested. The sink outlives the device, so messages about its
// destruction still have a receiver, but goes before the instance, which it needs to destroy its
// messenger.
void DeviceImpl::teardown() {
  scopes_.reset();
  layouts_.reset();
  context_.heap = nullptr;
  heap_.reset();
  queue_.reset();
  if (context_.device) vkDestroyDevice(context_.device, nullptr);
  context_.device = VK_NULL_HANDLE;
  sink_.reset();
  if (context_.instance) vkDestroyInstance(context_.instance, nullptr);
  context_.instance = VK_NULL_HANDLE;
}

void DeviceImpl::choosePhysicalDevice() {
  std::vector<VkPhysicalDevice> devices = physicalDevices(context_.instance);
  // The chosen number indexes devices directly, so the descriptions have to keep the order of that
  // list.
  context_.physical = devices[chooseAdapter(describeAdapters(devices), options_.adapter)];
  vkGetPhysicalDeviceProperties(context_.physical, &context_.properties);
  vkGetPhysicalDeviceMemoryProperties(context_.physical, &context_.memory);
}

void DeviceImpl::makeLogicalDevice() {
  VkPhysicalDevice physical = context_.physical;
  bool robustness2 = hasDeviceExtension(physical, VK_EXT_ROBUSTNESS_2_EXTENSION_NAME);
  VkPhysicalDeviceRobustness2FeaturesEXT nulls{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ROBUSTNESS_2_FEATURES_EXT};
  // The robustness structure joins the chain only when the adapter has the extension, because a
  // structure of an unsupported extension may not be passed to the query.
  VkPhysicalDeviceVulkan13Features v13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES,
                                       robustness2 ? &nulls : nullptr};
  VkPhysicalDeviceVulkan12Features v12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES, &v13};
  VkPhysicalDeviceFeatures2 offered{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, &v12};
  bool version13 = context_.properties.apiVersion >= VK_API_VERSION_1_3;
  // On an adapter below 1.3 the query is skipped and the feature fields stay zero.
  if (version13) vkGetPhysicalDeviceFeatures2(physical, &offered);

  int32_t shaderModel = kShaderModel;
  // A cap of 0 means no cap, and a cap can only lower the level. A cap of 0x66 leaves 0x65, while
  // 0x60 gives 0x60, which the first test below then refuses.
  if (options_.shaderModelCap > 0 && options_.shaderModelCap < shaderModel) shaderModel = options_.shaderModelCap;
  // The first requirement that fails is the one named in the error. The version test stands before
  // the feature tests, so an older adapter is reported as lacking Vulkan 1.3 and not as lacking
  // some feature that was never queried.
  const char* lacking = nullptr;
  if (shaderModel < kShaderModel) lacking = "shader model 6.5";
  else if (!version13) lacking = "Vulkan 1.3";
  else if (!v12.timelineSemaphore) lacking = "timeline semaphores";
  else if (!v13.synchronization2) lacking = "synchronization2";
  else if (!v13.dynamicRendering) lacking = "dynamic rendering";
  else if (!v13.maintenance4) lacking = "maintenance4";
  else if (!hasDeviceExtension(physical, VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME)) lacking = "push descriptors";
  else if (!offered.features.vertexPipelineStoresAndAtomics || !offered.features.fragmentStoresAndAtomics)
    lacking = "vertex and fragment stores";
  else if (!v12.hostQueryReset)
    lacking = "host query reset";  // timestamp sets are reset when made
  else if (!robustness2 || !nulls.nullDescriptor)
    lacking = "null descriptors";  // empty heap entries are null descriptors
  if (lacking) {
    throwCall(VK_ERROR_FEATURE_NOT_PRESENT,
              ("the adapter lacks " + std::string(lacking) +
               " (needs Vulkan 1.3 with timeline semaphores, synchronization2, dynamic rendering and push descriptors)")
                  .c_str());
  }

  // A second chain is filled for device creation, because handing back the queried one would
  // switch on everything the adapter offers. The features set to VK_TRUE were all checked above.
  VkPhysicalDeviceRobustness2FeaturesEXT wantNulls{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ROBUSTNESS_2_FEATURES_EXT};
  wantNulls.nullDescriptor = VK_TRUE;
  VkPhysicalDeviceVulkan13Features want13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES, &wantNulls};
  want13.synchronization2 = VK_TRUE;
  want13.dynamicRendering = VK_TRUE;
  want13.maintenance4 = VK_TRUE;
  VkPhysicalDeviceVulkan12Features want12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES, &want13};
  want12.timelineSemaphore = VK_TRUE;
  want12.hostQueryReset = VK_TRUE;
  VkPhysicalDeviceFeatures2 want{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, &want12};
  // Optional features copy what the adapter offers, since asking for one it lacks makes
  // vkCreateDevice fail. The context and anisotropy_ remember the ones that other code has to ask
  // about.
  want.features.robustBufferAccess = offered.features.robustBufferAccess;
  want.features.geometryShader = offered.features.geometryShader;
  want.features.samplerAnisotropy = offered.features.samplerAnisotropy;
  want.features.depthClamp = offered.features.depthClamp;
  want.features.independentBlend = offered.features.independentBlend;
  want.features.multiDrawIndirect = offered.features.multiDrawIndirect;
  context_.depthClamp = offered.features.depthClamp;
  context_.multiDrawIndirect = offered.features.multiDrawIndirect;
  anisotropy_ = offered.features.samplerAnisotropy;
  want.features.vertexPipelineStoresAndAtomics = VK_TRUE;
  want.features.fragmentStoresAndAtomics = VK_TRUE;

  // These two can be listed without a test because the checks above threw if either was missing.
  // The extensions added below are optional: the device is still made without them, even without
  // the swapchain.
  std::vector<const char*> extensions{VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME, VK_EXT_ROBUSTNESS_2_EXTENSION_NAME};
  context_.calibratedTimestamps = hasDeviceExtension(physical, VK_EXT_CALIBRATED_TIMESTAMPS_EXTENSION_NAME);
  if (context_.calibratedTimestamps) extensions.push_back(VK_EXT_CALIBRATED_TIMESTAMPS_EXTENSION_NAME);
  if (hasDeviceExtension(physical, VK_KHR_SWAPCHAIN_EXTENSION_NAME)) extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
  memoryBudget_ = hasDeviceExtension(physical, VK_EXT_MEMORY_BUDGET_EXTENSION_NAME);
  if (memoryBudget_) extensions.push_back(VK_EXT_MEMORY_BUDGET_EXTENSION_NAME);

  uint32_t familyCount = 0;
  vkGetPhysicalDeviceQueueFamilyProperties(physical, &familyCount, nullptr);
  std::vector<VkQueueFamilyProperties> families(familyCount);
  vkGetPhysicalDeviceQueueFamilyProperties(physical, &familyCount, families.data());
  // familyCount doubles as the mark for "none found", as no valid index can equal it. The first
  // family with both flags wins; comparing with the whole mask matters, since a family with
  // compute alone would pass a plain nonzero test.
  uint32_t family = familyCount;
  for (uint32_t i = 0; i < familyCount && family == familyCount; ++i)
    if ((families[i].queueFlags & (VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT)) ==
        (VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT))
      family = i;
  if (family == familyCount)
    throwCall(VK_ERROR_FEATURE_NOT_PRESENT, "the adapter lacks a queue for graphics and compute");

  float priority = 1.0f;
  VkDeviceQueueCreateInfo queue{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
  queue.queueFamilyIndex = family;
  queue.queueCount = 1;
  queue.pQueuePriorities = &priority;
  VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO, &want};
  info.queueCreateInfoCount = 1;
  info.pQueueCreateInfos = &queue;
  info.enabledExtensionCount = uint32_t(extensions.size());
  info.ppEnabledExtensionNames = extensions.data();
  TOVREL_VK(context_, vkCreateDevice(physical, &info, nullptr, &context_.device));
  // The family is stored only once the device exists. Queue 0 is the only one requested above, so
  // it is the only index that may be fetched.
  context_.queueFamily = family;
  vkGetDeviceQueue(context_.device, family, 0, &context_.queue);

  VkPhysicalDevicePushDescriptorPropertiesKHR push{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PUSH_DESCRIPTOR_PROPERTIES_KHR};
  VkPhysicalDeviceMaintenance4Properties limits4{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MAINTENANCE_4_PROPERTIES, &push};
  VkPhysicalDeviceProperties2 props2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2, &limits4};
  // One query fills the whole chain, including the maintenance4 and push descriptor limits read
  // next.
  vkGetPhysicalDeviceProperties2(physical, &props2);
  context_.maxBufferSize = limits4.maxBufferSize;
  context_.maxPushDescriptors = push.maxPushDescriptors;

  caps_.shaderModel = shaderModel;
  caps_.rov = false;  // the shader compiler has no rasterizer-ordered views
  caps_.shaderStencilRef = options_.shaderStencilRef == 2 ||
                           (options_.shaderStencilRef == 0 &&
                            hasDeviceExtension(physical, VK_EXT_SHADER_STENCIL_EXPORT_EXTENSION_NAME));
  float period = context_.properties.limits.timestampPeriod;
  // The period is in nanoseconds per tick, so a period of 40 gives 25,000,000 ticks a second;
  // adding 0.5 rounds to the nearest whole number. A family without valid timestamp bits gets 0,
  // which stands for no usable timestamps.
  caps_.timestampFrequency =
      families[family].timestampValidBits && period > 0 ? uint64_t(1e9 / double(period) + 0.5) : 0;
  caps_.maxStorageBufferRange = context_.properties.limits.maxStorageBufferRange;
  // A fragment shader that reads the primitive ID needs the SPIR-V Geometry capability, so this
  // follows the geometry shader feature.
  caps_.primitiveId = offered.features.geometryShader;
}

VideoMemory DeviceImpl::videoMemory() {
  VideoMemory out;
  // Without the budget extension there are no figures to read, and the caller gets the result with
  // its default values.
  if (!memoryBudget_) return out;
  VkPhysicalDeviceMemoryBudgetPropertiesEXT budget{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MEMORY_BUDGET_PROPERTIES_EXT};
  VkPhysicalDeviceMemoryProperties2 props{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MEMORY_PROPERTIES_2, &budget};
  vkGetPhysicalDeviceMemoryProperties2(context_.physical, &props);
  out.ok = true;
  // Heaps of the same kind are added up: device-local heaps of 8 GiB and 256 MiB with full budgets
  // would give a local budget of 8.25 GiB.
  for (uint32_t i = 0; i < props.memoryProperties.memoryHeapCount; ++i) {
    bool local = props.memoryProperties.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT;
    (local ? out.localUsage : out.nonLocalUsage) += budget.heapUsage[i];
    (local ? out.localBudget : out.nonLocalBudget) += budget.heapBudget[i];
  }
  return out;
}

// The format must support all the uses asked for at once, judged for optimal tiling only. Asking
// for sampling and storage fails if either is missing; asking for nothing succeeds for any format
// that has a Vulkan counterpart.
bool DeviceImpl::formatSupport(Format format, FormatSupport bits) {
  VkFormat vk = vulkanFormat(format);
  if (vk == VK_FORMAT_UNDEFINED) return false;
  VkFormatProperties props;
  vkGetPhysicalDeviceFormatProperties(context_.physical, vk, &props);
  VkFormatFeatureFlags features = props.optimalTilingFeatures;
  if ((bits & SupportSampled) && !(features & VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT)) return false;
  if ((bits & SupportRenderTarget) && !(features & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT)) return false;
  if ((bits & SupportStorage) && !(features & VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT)) return false;
  if (bits & SupportBlend) return features & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BLEND_BIT;
  return true;
}

std::shared_ptr<Buffer> DeviceImpl::createBuffer(const BufferDesc& desc, const void* initial, size_t initialBytes) {
  return std::make_shared<BufferImpl>(context_, desc, initial, initialBytes);
}

std::shared_ptr<Texture> DeviceImpl::createTexture(const TextureDesc& desc) {
  return std::make_shared<TextureImpl>(context_, desc);
}

// Asks for the memory needs from the creation info alone, so no image is made. The result includes
// the driver's padding and can exceed the plain sum of the texels.
uint64_t DeviceImpl::textureBytes(const TextureDesc& desc) {
  VkImageCreateInfo image = imageInfo(context_, desc);
  VkDeviceImageMemoryRequirements info{VK_STRUCTURE_TYPE_DEVICE_IMAGE_MEMORY_REQUIREMENTS};
  info.pCreateInfo = &image;
  VkMemoryRequirements2 needs{VK_STRUCTURE_TYPE_MEMORY_REQUIREMENTS_2};
  vkGetDeviceImageMemoryRequirements(context_.device, &info, &needs);
  return needs.memoryRequirements.size;
}

std::shared_ptr<DescriptorSet> DeviceImpl::createDescriptorSet(uint32_t entries, const char*) {
  return std::make_shared<DescriptorSetImpl>(*heap_, entries);
}

std::shared_ptr<TimestampSet> DeviceImpl::createTimestampSet(uint32_t count) {
  return std::make_shared<TimestampImpl>(context_, count);
}

// Null comes back for every kind, and reason carries the text for the user.
void* DeviceImpl::upscalerAvailable(Upscaler kind, std::string& reason) {
  reason = kind == Upscaler::Fsr2 ? "FSR 2 is not built into Kelvarn yet" : "DLSS is not built into Kelvarn yet";
  return nullptr;
}

void DeviceImpl::readTimestamps(TimestampSet& set, uint32_t first, uint32_t count, uint64_t* values) {
  auto& timestamps = static_cast<TimestampImpl&>(set);
  timestamps.checkRange("readTimestamps", first, count);
  // Each timestamp takes 8 bytes: first 3 and count 2 copy 16 bytes from offset 24. Nothing here
  // waits for the GPU, so the caller must know that the work which wrote these values has
  // completed.
  std::memcpy(values, static_cast<const uint8_t*>(timestamps.readback().mapped()) + uint64_t(first) * 8,
              size_t(count) * 8);
}

CopyLayout DeviceImpl::copyLayout(Format format, uint32_t width, uint32_t height, uint64_t base) {
  return rhi::copyLayout(format, width, height, base);
}

void DeviceImpl::copyLayoutChain(Format format, uint32_t width, uint32_t height, uint32_t mips, uint64_t base,
                                 std::span<CopyLayout> out) {
  rhi::copyLayoutChain(format, width, height, mips, base, out);
}

std::shared_ptr<Pipeline> DeviceImpl::computePipeline(const Layout& layout, const Shader& shader) {
  return makeComputePipeline(context_, *layouts_, layout, shader);
}

std::shared_ptr<Pipeline> DeviceImpl::graphicsPipeline(const GraphicsPipelineDesc& desc) {
  return makeGraphicsPipeline(context_, *layouts_, desc);
}

std::shared_ptr<IndirectSignature> DeviceImpl::indirectSignature(const Layout& layout, uint8_t reg,
                                                                 uint32_t constants) {
  return makeIndirectSignature(*layouts_, layout, reg, constants);
}

CommandList& DeviceImpl::beginCommandList() {
  // Collecting here, with the value the GPU has reached, gives retired objects a regular chance to
  // be released without a wait.
  retired_.collect(queue_->completed());
  Queue::Allocator allocator;
  size_t index = queue_->takeAllocator(allocator);
  CommandListImpl& list =
      lists_.take([this] { return std::make_unique<CommandListImpl>(context_, *layouts_, *heap_, *scopes_); });
  // If the reset fails, both the list and the allocator go back; otherwise each failure would lose
  // one of each. On success the caller holds only a reference, and submit returns the list to the
  // pool.
  try {
    list.reset(index, allocator);
  } catch (...) {
    lists_.give(list);
    queue_->freeAllocator(index);
    throw;
  }
  return list;
}

uint64_t DeviceImpl::submit(CommandList& list) {
  auto& impl = static_cast<CommandListImpl&>(list);
  uint64_t value = 0;
  try {
    // This test is inside the try so that a forgotten endScope goes through the same cleanup as a
    // failed submission. Either way the list is used up and must not be submitted again.
    if (impl.scopeOpen())
      throwRule("submit: a scope is still open (every beginScope needs its endScope); the list was not submitted");
    impl.close();
    value = queue_->execute(impl.allocatorIndex());
  } catch (...) {
    // Nothing was submitted: the list, its allocator, its scope set and the heap versions it bound are free again.
    // The recording is left unended; the allocator's reset at its next use discards it.
    impl.abandonScopes();
    for (size_t version : impl.boundVersions()) heap_->versions().stamp(version, 0);
    queue_->freeAllocator(impl.allocatorIndex());
    lists_.give(impl);
    throw;
  }
  impl.scopesSubmitted(value);
  // The bound versions are read before the list returns to the pool, where it could be taken and
  // reset. The allocator is not freed here as it is on failure, because the GPU may still be
  // reading its commands.
  for (size_t version : impl.boundVersions()) heap_->versions().stamp(version, value);
  lists_.give(impl);
  // This can throw, so it comes after the bookkeeping: the work is already with the GPU, and the
  // list and the stamps are in order by then.
  debugCheck();
  return value;
}

uint64_t DeviceImpl::signal() { return queue_->signal(); }

uint64_t DeviceImpl::completedValue() { return queue_->completed(); }

void DeviceImpl::throwLost(const char* text, CallPlace at) {
  // The reason is read once, so that the message, the error code and the report agree.
  int32_t reason = context_.lostReason;
  throw Error(errorMessage(text, reason, at.file_name(), int(at.line())), reason, true, 0, deviceLostReport(reason));
}

// Returns the milliseconds spent waiting, or 0 when the value was already reached: 2,500,000 ns
// come back as 2.5. Vulkan errors are negative, so a reason below 0 means a recorded loss. It is
// tested again after the wait, because the loss may only be noticed during it.
double DeviceImpl::wait(uint64_t value) {
  if (context_.lostReason < 0) throwLost("the wait for the GPU (the device was lost)");
  if (queue_->completed() >= value) return 0.0;
  uint64_t start = steadyNs();
  // Time that would be spent idle goes to releasing retired objects while the value is still
  // pending; the blocking wait then covers what remains.
  retired_.releaseWhileWaiting([&] { return queue_->completed() < value; });
  queue_->waitFor(value);
  if (context_.lostReason < 0) throwLost("the wait for the GPU (the device was lost)");
  debugCheck();
  return double(steadyNs() - start) / 1e6;
}

void DeviceImpl::scopeTimings(std::vector<ScopeTiming>& out) { scopes_->timings(queue_->completed(), out); }

void DeviceImpl::retire(std::shared_ptr<Object>&& object, uint64_t value) { retired_.retire(std::move(object), value); }

RetireStats DeviceImpl::retireStats() { return retired_.stats(); }

// Taking drains first, so messages that arrived since the last debugCheck are included. With
// keepGoing set, this is where errors end up instead of being thrown.
std::vector<DebugMessage> DeviceImpl::debugMessages() { return sink_->take(); }

void DeviceImpl::debugCheck() {
  // raiseErrors looks only at drained messages, so without this step new errors would go unnoticed
  // until a later drain.
  sink_->drain();
  sink_->raiseErrors();
}

std::string DeviceImpl::lossDiagnostics() const { return "device fault information: not available on this system\n"; }

}  // namespace tovrel::rhi::vulkan
