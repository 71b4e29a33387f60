/*
 * Declares the object that owns the Vulkan back end and gives out its resources, pipelines and
 * command lists. The parts it owns share one context by reference, through which they reach the
 * device and record its loss. Callers take a list from beginCommandList, record it, submit it, and
 * use the returned value to wait for the work or to retire objects it still uses. Both getters for
 * the removal reason read the same field of the context, so they cannot disagree about a loss.
 */
#pragma once
// The Vulkan 1.3 device behind the rendering interface.
#include <vulkan/vulkan.h>

#include <memory>
#include <string>

#include "rhi/list_pool.h"
#include "rhi/lost_report.h"
#include "rhi/retire_queue.h"
#include "rhi/rhi_device.h"
#include "rhi/vulkan/vk_command_list.h"
#include "rhi/vulkan/vk_context.h"
#include "rhi/vulkan/vk_debug_sink.h"
#include "rhi/vulkan/vk_pipeline.h"
#include "rhi/vulkan/vk_queue.h"
#include "rhi/vulkan/vk_scope_timer.h"
#include "rhi/vulkan/vk_shader_heap.h"

namespace tovrel::rhi::vulkan {

// Besides being the device it is a source for loss reports, registered by its address from the end
// of the constructor until the destructor. That address and the references to context_ are why it
// cannot be copied.
class DeviceImpl final : public Device, public LossSource {
 public:
  explicit DeviceImpl(const DeviceOptions& options);
  ~DeviceImpl() override;
  DeviceImpl(const DeviceImpl&) = delete;
  DeviceImpl& operator=(const DeviceImpl&) = delete;

  VkInstance instance() const { return context_.instance; }
  VulkanContext& context() { return context_; }
  Queue& queue() { return *queue_; }
  ShaderHeap& shaderHeap() { return *heap_; }

  Backend backend() const override { return Backend::Vulkan; }
  const Caps& caps() const override { return caps_; }
  std::string adapterName() const override { return context_.properties.deviceName; }
  VideoMemory videoMemory() override;
  bool formatSupport(Format format, FormatSupport bits) override;
  std::shared_ptr<Buffer> createBuffer(const BufferDesc& desc, const void* initial, size_t initialBytes) override;
  std::shared_ptr<Texture> createTexture(const TextureDesc& desc) override;
  uint64_t textureBytes(const TextureDesc& desc) override;
  std::shared_ptr<DescriptorSet> createDescriptorSet(uint32_t entries, const char* name) override;
  std::shared_ptr<TimestampSet> createTimestampSet(uint32_t count) override;
  void* upscalerAvailable(Upscaler kind, std::string& reason) override;
  void readTimestamps(TimestampSet& set, uint32_t first, uint32_t count, uint64_t* values) override;
  CopyLayout copyLayout(Format format, uint32_t width, uint32_t height, uint64_t base) override;
  void copyLayoutChain(Format format, uint32_t width, uint32_t height, uint32_t mips, uint64_t base,
                       std::span<CopyLayout> out) override;
  std::shared_ptr<Pipeline> computePipeline(const Layout& layout, const Shader& shader) override;
  std::shared_ptr<Pipeline> graphicsPipeline(const GraphicsPipelineDesc& desc) override;
  std::shared_ptr<IndirectSignature> indirectSignature(const Layout& layout, uint8_t reg, uint32_t constants) override;
  CommandList& beginCommandList() override;
  uint64_t submit(CommandList& list) override;
  uint64_t signal() override;
  uint64_t completedValue() override;
  double wait(uint64_t value) override;
  void scopeTimings(std::vector<ScopeTiming>& out) override;
  void retire(std::shared_ptr<Object>&& object, uint64_t value) override;
  RetireStats retireStats() override;
  // This is false when the layer was asked for but its messenger could not be made.
  bool debugLayerOn() const override { return sink_ && sink_->on(); }
  std::vector<DebugMessage> debugMessages() override;
  // The value is 0 as long as no loss has been recorded.
  int32_t deviceRemovedReason() override { return context_.lostReason; }
  // This back end has no way to force a loss, and false says that nothing was done.
  bool removeDevice() override { return false; }

  int32_t removalReason() const override { return context_.lostReason; }
  std::string lossDiagnostics() const override;

 private:
  void choosePhysicalDevice();
  void makeLogicalDevice();
  // Drains the debug layer's messages and raises its errors.
  void debugCheck();
  [[noreturn]] void throwLost(const char* text, CallPlace at = CallPlace::current());
  void teardown();

  DeviceOptions options_;
  // Declared before the parts that hold a reference to it, so it is destroyed after them.
  VulkanContext context_;
  std::unique_ptr<DebugSink> sink_;
  std::unique_ptr<Queue> queue_;
  std::unique_ptr<ShaderHeap> heap_;
  // Built on the heap's layout, so it is made after the heap and reset before it.
  std::unique_ptr<PipelineLayouts> layouts_;
  std::unique_ptr<ScopeTimer> scopes_;
  Caps caps_;
  RetireQueue retired_;
  ListPool<CommandListImpl> lists_;
  // Set while the device is made; videoMemory reports figures only when it is true.
  bool memoryBudget_ = false;
  // makeLogicalDevice sets this before the constructor passes it to the shader heap, so those two
  // steps cannot be swapped.
  bool anisotropy_ = false;
};

}  // namespace tovrel::rhi::vulkan
