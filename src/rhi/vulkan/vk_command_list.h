#pragma once
// A pooled command list: it records into the primary buffer of the allocator it was lent with.
#include <vulkan/vulkan.h>

#include <array>
#include <cstddef>
#include <vector>

#include "rhi/rhi_command_list.h"
#include "rhi/scope_rules.h"
#include "rhi/state_tracker.h"
#include "rhi/vulkan/vk_context.h"
#include "rhi/vulkan/vk_pipeline.h"
#include "rhi/vulkan/vk_shader_heap.h"
#include "rhi/vulkan/vk_queue.h"
#include "rhi/vulkan/vk_resources.h"
#include "rhi/vulkan/vk_scope_timer.h"

namespace tovrel::rhi::vulkan {

class CommandListImpl final : public CommandList {
 public:
  CommandListImpl(VulkanContext& context, PipelineLayouts& layouts, ShaderHeap& heap, ScopeTimer& timer);

  // Begins recording into an allocator's buffer.
  void reset(size_t allocator, const Queue::Allocator& buffers);
  // Ends the recording (an open pass ends with it) and resolves the scopes' timestamps; an empty list closes and
  // submits like any other.
  void close();
  // Gives the scope query set back unresolved: the list is not submitted.
  void abandonScopes();
  bool scopeOpen() const { return scopes_.depth() > 0; }
  // Hands the scopes of a submitted list to the timer.
  void scopesSubmitted(uint64_t fenceValue);
  size_t allocatorIndex() const { return allocator_; }
  // The heap versions this recording bound: stamped with the submission's fence value.
  const std::vector<size_t>& boundVersions() const { return boundVersions_; }

  void use(Texture& texture, Use use, int32_t mip) override;
  void use(Buffer& buffer, Use use) override;
  void uavBarrier(Buffer* buffer) override;
  void setLayout(const Layout& layout) override;
  void setPipeline(Pipeline& pipeline) override;
  void setConstants(uint8_t reg, const uint32_t* values, uint32_t count, uint32_t offset) override;
  void setBuffer(uint8_t reg, Buffer* buffer, uint64_t offset, bool storage) override;
  void setTexture(uint8_t reg, Texture& texture, bool storage) override;
  void beginPass(const Attachment colors[4], const DepthAttachment& depth) override;
  void endPass() override;
  void clearColor(Texture& texture, const float color[4]) override;
  void clearDepth(Texture& texture, float depth, uint8_t stencil) override;
  void setViewport(const Viewport& viewport) override;
  void setScissor(const Rect& rect) override;
  void setStencilRef(uint8_t value) override;
  void setBlendFactor(float factor) override;
  void setVertexBuffers(uint32_t first, const VertexBufferBinding* bindings, uint32_t count) override;
  void setIndexBuffer(Buffer& buffer, uint64_t offset, uint32_t size) override;
  void drawIndexed(uint32_t indexCount, uint32_t firstIndex, int32_t baseVertex, uint32_t instanceCount,
                   uint32_t firstInstance) override;
  void draw(uint32_t vertexCount, uint32_t firstVertex, uint32_t instanceCount, uint32_t firstInstance) override;
  void dispatch(uint32_t x, uint32_t y, uint32_t z) override;
  void executeIndirect(IndirectSignature& signature, uint32_t maxCount, Buffer& arguments, uint64_t offset) override;
  void copyBuffer(Buffer& dst, uint64_t dstOffset, Buffer& src, uint64_t srcOffset, uint64_t bytes) override;
  void copyBufferToTexture(Texture& texture, uint32_t mip, Buffer& buffer, const CopyLayout& layout, uint32_t x,
                           uint32_t y) override;
  void copyTexture(Texture& dst, uint32_t x, uint32_t y, Texture& src, const Rect* rect) override;
  void copyTextureToBuffer(Buffer& buffer, const CopyLayout& layout, Texture& texture, uint32_t mip) override;
  void writeTimestamp(TimestampSet& set, uint32_t index) override;
  void resolveTimestamps(TimestampSet& set, uint32_t first, uint32_t count) override;
  void beginScope(const char* name) override;
  void endScope() override;

 private:
  void bindLayout(PipelineLayout& layout, VkPipelineBindPoint bindPoint);
  // Pushes one descriptor, a buffer's or an image's, at a binding of the current layout.
  void pushDescriptor(uint32_t binding, VkDescriptorType type, const VkDescriptorBufferInfo* buffer,
                      const VkDescriptorImageInfo* image);
  // Vulkan allows no barrier, copy, dispatch or query reset inside a rendering: an open pass ends around them and
  // begins again, loading every attachment.
  template <typename Work>
  void outsidePass(Work work);
  void beginRendering(const VkRenderingAttachmentInfo* colors, const VkRenderingAttachmentInfo* depth);
  void resumePass();
  void endRendering();
  // Flushes and checks what a draw needs: an open pass and a graphics pipeline.
  void beforeDraw(const char* operation);
  void writeScopeTimestamp(uint32_t query);

  VulkanContext& context_;
  size_t allocator_ = 0;
  VkCommandBuffer buffer_ = VK_NULL_HANDLE;
  StateTracker tracker_;

  PipelineLayouts& layouts_;
  ShaderHeap& heap_;
  ScopeTimer& timer_;
  std::vector<size_t> boundVersions_;
  PipelineLayout* current_ = nullptr;
  VkPipelineBindPoint bindPoint_ = VK_PIPELINE_BIND_POINT_COMPUTE;
  VkPipeline computePipeline_ = VK_NULL_HANDLE;
  VkPipeline graphicsPipeline_ = VK_NULL_HANDLE;
  PFN_vkCmdPushDescriptorSetKHR pushDescriptors_ = nullptr;

  // The open pass: its attachments (mip 0 each) and area; viewport and scissor default to the area.
  bool passOpen_ = false;
  std::array<TextureImpl*, 4> passColors_{};
  uint32_t passColorCount_ = 0;
  TextureImpl* passDepth_ = nullptr;
  VkRect2D passArea_{};
  bool viewportSet_ = false, scissorSet_ = false;

  ScopeStack scopes_;
  ScopeTimer::QuerySet* querySet_ = nullptr;
};

}  // namespace tovrel::rhi::vulkan
