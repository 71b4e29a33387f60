#pragma once
// Buffers and textures, each with a VkDeviceMemory of its own.
#include <vulkan/vulkan.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "rhi/rhi_objects.h"
#include "rhi/state_tracker.h"
#include "rhi/vulkan/vk_context.h"

namespace tovrel::rhi::vulkan {

class BufferImpl final : public Buffer {
 public:
  // Upload and read-back memory is mapped once for the buffer's life; initial bytes fill its start.
  BufferImpl(VulkanContext& context, const BufferDesc& desc, const void* initial, size_t initialBytes);
  ~BufferImpl() override;
  VkBuffer handle() const { return buffer_; }
  // Device buffers keep the state command lists track; upload and read-back buffers keep none.
  bool tracked() const { return desc_.memory == Memory::MemoryDevice; }
  ResourceState& state() { return state_; }

 private:
  ResourceState state_ = StateCommon;
  VulkanContext& context_;
  VkBuffer buffer_ = VK_NULL_HANDLE;
  VkDeviceMemory memory_ = VK_NULL_HANDLE;
};

class TextureImpl final : public Texture {
 public:
  TextureImpl(VulkanContext& context, const TextureDesc& desc, bool swapchainBuffer = false);
  ~TextureImpl() override;
  bool isSwapchainBuffer() const override { return swapchainBuffer_; }
  uint64_t memoryBytes() override;
  VkImage handle() const { return image_; }
  uint32_t mipCount() const { return mips_; }
  // The state of each mip that command lists track; every mip starts undefined (StateUndefined).
  std::vector<ResourceState>& states() { return states_; }
  VkImageAspectFlags aspect() const;
  // The view of mip 0 as a colour or depth attachment, made on first need and kept.
  VkImageView attachmentView();
  // The view of one mip (every mip when negative), sampled or storage, made on first need and kept.
  VkImageView view(int8_t mip, bool storage);

 private:
  VulkanContext& context_;
  VkImage image_ = VK_NULL_HANDLE;
  VkDeviceMemory memory_ = VK_NULL_HANDLE;
  std::vector<ResourceState> states_;
  uint32_t mips_ = 1;
  uint64_t memoryBytes_ = 0;
  struct CachedView {
    int8_t mip;
    bool storage;
    VkImageView view;
  };
  std::vector<CachedView> views_;
  VkImageView attachment_ = VK_NULL_HANDLE;
  bool swapchainBuffer_;
};

// The image description of a texture, after the checks of what Vulkan leaves undefined.
VkImageCreateInfo imageInfo(const VulkanContext& context, const TextureDesc& desc);

}  // namespace tovrel::rhi::vulkan
