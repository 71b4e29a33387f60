#pragma once
// The shader-visible heap: one descriptor set (set 1) of kHeapEntries entries, each a sampled image (binding 0 for
// float and normalised formats, read as float4; binding 1 for integer formats, read as uint; the other binding holds
// a null descriptor, so that shaders reaching every entry never meet a format their type does not read), a storage
// image (binding 2) and, for the first kHeapBuffers, a storage buffer (binding 3), with the six immutable samplers
// (binding 4). The heap keeps a CPU copy of every entry and writes it
// into versions of the set (see HeapVersions).
#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <vector>

#include "rhi/heap_ranges.h"
#include "rhi/heap_versions.h"
#include "rhi/vulkan/vk_context.h"
#include "rhi/vulkan/vk_queue.h"

namespace tovrel::rhi::vulkan {

// The heap fits the 128 resources a stage may reach on a device without descriptor indexing (lavapipe): 3 x 32 images
// and 12 buffers, which leaves 16 root buffers or textures and 4 colour attachments. Of the 32 storage buffers a stage may reach,
// 16 are then the root buffers'.
inline constexpr uint32_t kHeapEntries = 32;
inline constexpr uint32_t kHeapBuffers = 12;

class ShaderHeap {
 public:
  struct Entry {
    VkImageView sampled = VK_NULL_HANDLE;
    bool integer = false;  // the sampled view has an integer format
    VkImageView storage = VK_NULL_HANDLE;
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceSize range = VK_WHOLE_SIZE;
  };

  ShaderHeap(VulkanContext& context, Queue& queue, int32_t maxAnisotropy, bool anisotropy);
  ~ShaderHeap();
  ShaderHeap(const ShaderHeap&) = delete;
  ShaderHeap& operator=(const ShaderHeap&) = delete;

  HeapRanges& ranges() { return ranges_; }
  void write(uint32_t index, const Entry& entry);
  // Entries that name a view or buffer about to be destroyed become null.
  void forgetView(VkImageView view);
  void forgetBuffer(VkBuffer buffer);

  VkDescriptorSetLayout layout() const { return layout_; }
  HeapVersions& versions() { return versions_; }
  VkDescriptorSet set(size_t version) const { return sets_[version].set; }

 private:
  struct VersionSet {
    VkDescriptorPool pool = VK_NULL_HANDLE;
    VkDescriptorSet set = VK_NULL_HANDLE;
  };
  void makeSet();
  void update(VkDescriptorSet set, uint32_t first, uint32_t count);

  VulkanContext& context_;
  Queue& queue_;
  std::array<VkSampler, 6> samplers_{};
  VkDescriptorSetLayout layout_ = VK_NULL_HANDLE;
  std::vector<VersionSet> sets_;
  std::vector<Entry> entries_;
  HeapVersions versions_;
  HeapRanges ranges_;
};

}  // namespace tovrel::rhi::vulkan
