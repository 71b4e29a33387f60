/*
 * Builds Vulkan pipeline layouts from the interface's layouts, and makes compute pipelines and
 * indirect signatures against them. Both makers go through PipelineLayouts::get, so equal layouts
 * share one Vulkan object, which pipelines then hold by reference. A shader is checked before its
 * layout is looked up, and its module lives only for the duration of the create call.
 */
#include "rhi/vulkan/vk_pipeline.h"

#include <string>
#include <vector>

#include "rhi/rhi_error.h"

namespace tovrel::rhi::vulkan {
namespace {

// Any other visibility covers all stages, compute included, so entries for a compute shader must
// not be limited to Vertex or Pixel.
VkShaderStageFlags stagesOf(Visibility visibility) {
  if (visibility == Visibility::Vertex) return VK_SHADER_STAGE_VERTEX_BIT;
  if (visibility == Visibility::Pixel) return VK_SHADER_STAGE_FRAGMENT_BIT;
  return VK_SHADER_STAGE_ALL;
}

// Lets error messages be built for unnamed objects, since a std::string must not be made from
// null.
std::string label(const char* name) { return name ? name : "?"; }

}  // namespace

// Sorts the entries into push constants and descriptors, checks the totals against the device, and
// only then creates Vulkan objects, so a refused layout leaves nothing to clean up.
PipelineLayout::PipelineLayout(VulkanContext& context, const Layout& from, VkDescriptorSetLayout heap)
    : context(context), layout(from) {
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  std::vector<VkPushConstantRange> ranges;
  uint32_t offset = 0;
  for (uint32_t i = 0; i < layout.count; ++i) {
    const LayoutEntry& e = layout.entries[i];
    VkShaderStageFlags stages = stagesOf(e.visibility);
    if (e.kind == EntryKind::RootConstants) {
      // For example, a Vertex entry of 4 values and then a Pixel entry of 2 get offsets 0 and 16,
      // and the total is 24 bytes.
      constants[e.reg] = {true, offset, e.count, stages};
      // Vulkan forbids ranges of size zero, so an empty entry is marked present but adds no range.
      if (e.count) ranges.push_back({stages, offset, e.count * 4u});
      offset += e.count * 4u;
      continue;
    }
    const bool storage = e.kind == EntryKind::StorageBuffer || e.kind == EntryKind::StorageTexture;
    // Read-only and storage registers are numbered separately, so without the shift t3 and u3
    // would both land on binding 3. Registers must stay below 32 to keep the halves apart and
    // within the 64 entries of types.
    const uint32_t binding = storage ? 32u + e.reg : e.reg;
    const VkDescriptorType type = e.kind == EntryKind::Texture          ? VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE
                                  : e.kind == EntryKind::StorageTexture ? VK_DESCRIPTOR_TYPE_STORAGE_IMAGE
                                                                        : VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    types[binding] = type;
    bindings.push_back({binding, type, 1, stages, nullptr});
  }
  uint32_t limit = context.properties.limits.maxPushConstantsSize;
  if (offset > limit)
    throwRule("layout '" + label(layout.name) + "' is not valid on this device (" + std::to_string(offset) + " of " +
              std::to_string(limit) + " push-constant bytes)");
  // Push descriptors have a device limit of their own, counted over the whole set; each binding
  // here holds one.
  if (bindings.size() > context.maxPushDescriptors)
    throwRule("layout '" + label(layout.name) + "' is not valid on this device (" + std::to_string(bindings.size()) +
              " of " + std::to_string(context.maxPushDescriptors) + " push descriptors)");
  VkDescriptorSetLayoutCreateInfo set{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  // The flag lets descriptors be written straight into the command buffer instead of into
  // allocated sets. Vulkan allows one such set per pipeline layout.
  set.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_PUSH_DESCRIPTOR_BIT_KHR;
  set.bindingCount = uint32_t(bindings.size());
  set.pBindings = bindings.data();
  TOVREL_VK(context, vkCreateDescriptorSetLayout(context.device, &set, nullptr, &pushSet));
  // The array position is the set number the shaders use, so the order matters. The heap layout is
  // borrowed and is not destroyed here.
  VkDescriptorSetLayout sets[2] = {pushSet, heap};
  VkPipelineLayoutCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  info.setLayoutCount = 2;
  info.pSetLayouts = sets;
  info.pushConstantRangeCount = uint32_t(ranges.size());
  info.pPushConstantRanges = ranges.data();
  VkResult result = vkCreatePipelineLayout(context.device, &info, nullptr, &handle);
  // The destructor does not run for an object whose constructor throws, so the set layout made
  // just above is released by hand.
  if (result < 0) {
    vkDestroyDescriptorSetLayout(context.device, pushSet, nullptr);
    context.fail(result, "vkCreatePipelineLayout(context.device, &info, nullptr, &handle)");
  }
}

PipelineLayout::~PipelineLayout() {
  vkDestroyPipelineLayout(context.device, handle, nullptr);
  vkDestroyDescriptorSetLayout(context.device, pushSet, nullptr);
}

// The lambda supplies the construction for the cache, adding the context and heap layout that the
// key does not contain.
PipelineLayout& PipelineLayouts::get(const Layout& layout) {
  return cache_.get(layout, [this](const Layout& l) { return std::make_unique<PipelineLayout>(context_, l, heap_); });
}

// Null pointers are caught here because the pipeline makers pass bytecode and entry straight on to
// Vulkan. The name in the message may be missing and then appears as a question mark.
void checkShader(const char* who, const Shader& shader) {
  if (!shader.bytecode || shader.size == 0)
    throwRule(std::string(who) + ": shader '" + label(shader.name) + "' has no bytecode");
  if (!shader.entry) throwRule(std::string(who) + ": shader '" + label(shader.name) + "' has no entry point");
  if (shader.specializationCount != 0 && !shader.specialization)
    throwRule(std::string(who) + ": shader '" + label(shader.name) + "' has no specialization values");
}

// Three constants give entries at offsets 0, 4 and 8 and a data size of 12. The values are not
// copied, so the shader's array must live until the pipeline is made.
Specialization::Specialization(const Shader& shader) {
  for (uint32_t i = 0; i < shader.specializationCount; ++i) entries.push_back({i, 4 * i, 4});
  vk.mapEntryCount = shader.specializationCount;
  // Set after the loop because push_back may move the entries. This inner pointer is also why the
  // type cannot be copied: a copy would point into the original.
  vk.pMapEntries = entries.data();
  vk.dataSize = 4 * size_t(shader.specializationCount);
  vk.pData = shader.specialization;
}

std::shared_ptr<Pipeline> makeComputePipeline(VulkanContext& context, PipelineLayouts& layouts, const Layout& layout,
                                              const Shader& shader) {
  checkShader("computePipeline", shader);
  PipelineLayout& pipelineLayout = layouts.get(layout);
  VkShaderModuleCreateInfo code{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  code.codeSize = shader.size;
  code.pCode = static_cast<const uint32_t*>(shader.bytecode);
  VkShaderModule module = VK_NULL_HANDLE;
  TOVREL_VK(context, vkCreateShaderModule(context.device, &code, nullptr, &module));
  VkComputePipelineCreateInfo info{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
  info.stage = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
  info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
  info.stage.module = module;
  info.stage.pName = static_cast<const char*>(shader.entry);
  // Must outlive the create call, which reads the map entries through the stage's pointer.
  const Specialization specialization(shader);
  info.stage.pSpecializationInfo = specialization.info();
  info.layout = pipelineLayout.handle;
  VkPipeline pipeline = VK_NULL_HANDLE;
  VkResult result = vkCreateComputePipelines(context.device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline);
  // Done before the result is checked, so a failed creation releases the module too.
  vkDestroyShaderModule(context.device, module, nullptr);
  if (result < 0) context.fail(result, "vkCreateComputePipelines(context.device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline)");
  return std::make_shared<PipelineImpl>(context, pipelineLayout, pipeline, VK_PIPELINE_BIND_POINT_COMPUTE);
}

// The layout is looked up only to validate the register; the signature returned stores nothing
// from it.
std::shared_ptr<IndirectSignature> makeIndirectSignature(PipelineLayouts& layouts, const Layout& layout, uint8_t reg,
                                                         uint32_t constants) {
  PipelineLayout& made = layouts.get(layout);
  // The range test must come first, as it guards the index into the 32-entry array.
  if (reg >= 32 || !made.constants[reg].present)
    throwRule("indirectSignature: the layout has no root constants at that register");
  if (constants != 0)
    throwRule("indirectSignature: root constants per command are not available on the Vulkan back end");
  return std::make_shared<IndirectImpl>();
}

}  // namespace tovrel::rhi::vulkan
