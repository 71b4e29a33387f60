/*
 * Declares the abstract device through which resources, pipelines and submissions pass. The usual
 * path is beginCommandList, recording, then submit, whose returned fence value can be compared
 * with completedValue, passed to wait, or given to retire along with an object that the work still
 * uses.
 */
#pragma once
// The GPU device: resources, pipelines, the queue and its fence, deferred release and the debug layer.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "rhi/rhi_command_list.h"
#include "rhi/rhi_objects.h"
#include "rhi/rhi_types.h"

namespace tovrel::rhi {

class Device {
 public:
  // Makes the device of a back end; only the Vulkan back end is built into this program.
  static std::unique_ptr<Device> create(Backend backend, const DeviceOptions& options);

  // Must be virtual: create returns the back end's object as a unique_ptr<Device>, which deletes
  // it through this base.
  virtual ~Device() = default;
  virtual Backend backend() const = 0;
  virtual const Caps& caps() const = 0;
  virtual std::string adapterName() const = 0;
  virtual VideoMemory videoMemory() = 0;
  virtual bool formatSupport(Format format, FormatSupport bits) = 0;
  virtual std::shared_ptr<Buffer> createBuffer(const BufferDesc& desc, const void* initial, size_t initialBytes) = 0;
  virtual std::shared_ptr<Texture> createTexture(const TextureDesc& desc) = 0;
  virtual uint64_t textureBytes(const TextureDesc& desc) = 0;
  virtual std::shared_ptr<DescriptorSet> createDescriptorSet(uint32_t entries, const char* name) = 0;
  virtual std::shared_ptr<TimestampSet> createTimestampSet(uint32_t count) = 0;
  virtual void* upscalerAvailable(Upscaler kind, std::string& reason) = 0;
  // `values` carries no length, so the caller must provide room for `count` results.
  virtual void readTimestamps(TimestampSet& set, uint32_t first, uint32_t count, uint64_t* values) = 0;
  // This and copyLayoutChain share their names with the free functions in copy_layout.h. Inside a
  // derived class the unqualified name finds the member, so an implementation that forwards to the
  // free function must qualify the call or it will call itself.
  virtual CopyLayout copyLayout(Format format, uint32_t width, uint32_t height, uint64_t base) = 0;
  virtual void copyLayoutChain(Format format, uint32_t width, uint32_t height, uint32_t mips, uint64_t base,
                               std::span<CopyLayout> out) = 0;
  virtual std::shared_ptr<Pipeline> computePipeline(const Layout& layout, const Shader& shader) = 0;
  virtual std::shared_ptr<Pipeline> graphicsPipeline(const GraphicsPipelineDesc& desc) = 0;
  virtual std::shared_ptr<IndirectSignature> indirectSignature(const Layout& layout, uint8_t reg,
                                                               uint32_t constants) = 0;
  // Returns a reference, so the caller does not own the list and must not delete it.
  virtual CommandList& beginCommandList() = 0;
  virtual uint64_t submit(CommandList& list) = 0;
  // waitIdle passes the value returned here straight to wait, so it must come after all work
  // submitted so far.
  virtual uint64_t signal() = 0;
  virtual uint64_t completedValue() = 0;
  virtual double wait(uint64_t value) = 0;
  virtual void scopeTimings(std::vector<ScopeTiming>& out) = 0;
  // The rvalue reference makes callers write std::move or pass a temporary, so giving up their
  // pointer is explicit.
  virtual void retire(std::shared_ptr<Object>&& object, uint64_t value) = 0;
  virtual RetireStats retireStats() = 0;
  virtual bool debugLayerOn() const = 0;
  virtual std::vector<DebugMessage> debugMessages() = 0;
  virtual int32_t deviceRemovedReason() = 0;
  virtual bool removeDevice() = 0;

  // Blocks until the GPU has finished everything submitted.
  void waitIdle() { wait(signal()); }
};

}  // namespace tovrel::rhi
