#pragma once
// A run of consecutive entries of the shader-visible heap; shaders reach entry n at heapIndex() + n.
#include <cstdint>

#include "rhi/rhi_objects.h"
#include "rhi/vulkan/vk_shader_heap.h"

namespace tovrel::rhi::vulkan {

class DescriptorSetImpl final : public DescriptorSet {
 public:
  // Takes a run of `entries` entries; they keep what they held until set.
  DescriptorSetImpl(ShaderHeap& heap, uint32_t entries);
  ~DescriptorSetImpl() override;

  void set(uint32_t index, Texture* texture, TextureView view, bool storage) override;
  void setBuffer(uint32_t index, Buffer* buffer, uint32_t elements, uint32_t stride, bool storage) override;
  uint32_t heapIndex() const override { return first_; }

 private:
  void checkIndex(const char* operation, uint32_t index) const;

  ShaderHeap& heap_;
  uint32_t count_;
  uint32_t first_;
};

}  // namespace tovrel::rhi::vulkan
