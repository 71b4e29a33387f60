#pragma once
// Layouts as Vulkan pipeline layouts, and the pipelines made against them.
#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <vector>

#include "rhi/layout_rules.h"
#include "rhi/rhi_objects.h"
#include "rhi/vulkan/vk_context.h"

namespace tovrel::rhi::vulkan {

// Set 0 holds push descriptors, a storage buffer per buffer entry and a sampled or storage image per texture entry
// (register tN at binding N, uN at 32 + N); set 1 is the heap; constants entries are push-constant ranges at running
// offsets in entry order.
struct PipelineLayout {
  PipelineLayout(VulkanContext& context, const Layout& layout, VkDescriptorSetLayout heap);
  ~PipelineLayout();
  PipelineLayout(const PipelineLayout&) = delete;
  PipelineLayout& operator=(const PipelineLayout&) = delete;

  struct Constants {
    bool present = false;
    uint32_t offset = 0;  // bytes
    uint32_t count = 0;   // 32-bit values
    VkShaderStageFlags stages = 0;
  };

  VulkanContext& context;
  Layout layout;
  VkDescriptorSetLayout pushSet = VK_NULL_HANDLE;
  VkPipelineLayout handle = VK_NULL_HANDLE;
  std::array<Constants, 32> constants{};  // by b-register
  // The descriptor type of each binding of set 0; VK_DESCRIPTOR_TYPE_MAX_ENUM where the layout has none.
  std::array<VkDescriptorType, 64> types = [] {
    std::array<VkDescriptorType, 64> none;
    none.fill(VK_DESCRIPTOR_TYPE_MAX_ENUM);
    return none;
  }();
};

// The device's layouts: one pipeline layout per distinct layout, checked against the device's limits too.
class PipelineLayouts {
 public:
  PipelineLayouts(VulkanContext& context, VkDescriptorSetLayout heap) : context_(context), heap_(heap) {}
  PipelineLayout& get(const Layout& layout);

 private:
  VulkanContext& context_;
  VkDescriptorSetLayout heap_;
  LayoutCache<PipelineLayout> cache_;
};

// A shader's specialization constants as Vulkan's: constant i at offset 4i of the values; null without any.
struct Specialization {
  explicit Specialization(const Shader& shader);
  Specialization(const Specialization&) = delete;
  Specialization& operator=(const Specialization&) = delete;
  const VkSpecializationInfo* info() const { return entries.empty() ? nullptr : &vk; }

  std::vector<VkSpecializationMapEntry> entries;
  VkSpecializationInfo vk{};
};

class PipelineImpl final : public Pipeline {
 public:
  PipelineImpl(VulkanContext& context, PipelineLayout& layout, VkPipeline pipeline, VkPipelineBindPoint bindPoint)
      : context_(context), layout_(layout), pipeline_(pipeline), bindPoint_(bindPoint) {}
  ~PipelineImpl() override { vkDestroyPipeline(context_.device, pipeline_, nullptr); }
  PipelineLayout& layout() const { return layout_; }
  VkPipeline handle() const { return pipeline_; }
  VkPipelineBindPoint bindPoint() const { return bindPoint_; }

 private:
  VulkanContext& context_;
  PipelineLayout& layout_;
  VkPipeline pipeline_;
  VkPipelineBindPoint bindPoint_;
};

// Indexed draws read from a buffer, 20 bytes a command: index count, instance count, first index, base vertex
// (signed) and first instance. Root constants per command have no core Vulkan equivalent.
class IndirectImpl final : public IndirectSignature {
 public:
  static constexpr uint32_t kStride = 20;
};

std::shared_ptr<IndirectSignature> makeIndirectSignature(PipelineLayouts& layouts, const Layout& layout, uint8_t reg,
                                                         uint32_t constants);

inline constexpr uint32_t kMaxVertexBuffers = 8;

// Fails unless the shader has bytecode and an entry point name ("%s: shader '%s' has no ...", `who` first).
void checkShader(const char* who, const Shader& shader);

// A compute pipeline; the shader's entry point name travels in its second field.
std::shared_ptr<Pipeline> makeComputePipeline(VulkanContext& context, PipelineLayouts& layouts, const Layout& layout,
                                              const Shader& shader);

// A graphics pipeline for dynamic rendering, with dynamic viewport, scissor, stencil reference, blend constants and
// vertex strides.
std::shared_ptr<Pipeline> makeGraphicsPipeline(VulkanContext& context, PipelineLayouts& layouts,
                                               const GraphicsPipelineDesc& desc);

}  // namespace tovrel::rhi::vulkan
