// Graphics pipelines: the interface's description as a Vulkan pipeline for dynamic rendering.
#include <string>
#include <vector>

#include "rhi/rhi_error.h"
#include "rhi/vulkan/vk_formats.h"
#include "rhi/vulkan/vk_pipeline.h"

namespace tovrel::rhi::vulkan {
namespace {

// The two constant factors read the blend constants, which are dynamic state here and so are set
// on the command buffer, not in the pipeline. A value without a case becomes the zero factor,
// which drops that term from the sum.
VkBlendFactor blendFactor(Blend blend) {
  switch (blend) {
    case Blend::One: return VK_BLEND_FACTOR_ONE;
    case Blend::SrcColor: return VK_BLEND_FACTOR_SRC_COLOR;
    case Blend::InvSrcColor: return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
    case Blend::DestColor: return VK_BLEND_FACTOR_DST_COLOR;
    case Blend::InvDestColor: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    case Blend::SrcAlpha: return VK_BLEND_FACTOR_SRC_ALPHA;
    case Blend::InvSrcAlpha: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case Blend::DestAlpha: return VK_BLEND_FACTOR_DST_ALPHA;
    case Blend::InvDestAlpha: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    case Blend::BlendFactor: return VK_BLEND_FACTOR_CONSTANT_COLOR;
    case Blend::InvBlendFactor: return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
    default: return VK_BLEND_FACTOR_ZERO;
  }
}

// With both factors one, source 0.75 and destination 0.25, Subtract gives 0.5 and ReverseSubtract
// gives -0.5. Any other value adds.
VkBlendOp blendOp(BlendOp op) {
  if (op == BlendOp::Subtract) return VK_BLEND_OP_SUBTRACT;
  return op == BlendOp::ReverseSubtract ? VK_BLEND_OP_REVERSE_SUBTRACT : VK_BLEND_OP_ADD;
}

// The interface's comparisons are Vulkan's in the same order; values past the table compare always.
VkCompareOp compareOp(CompareOp op) {
  return uint8_t(op) <= uint8_t(CompareOp::GreaterEqual) ? VkCompareOp(op) : VK_COMPARE_OP_ALWAYS;
}

// The saturating operations stop at the ends of the range: an 8-bit stencil value of 255 stays 255
// when incremented and 0 stays 0 when decremented. A value without a case leaves the stencil
// unchanged.
VkStencilOp stencilOp(StencilOp op) {
  switch (op) {
    case StencilOp::Zero: return VK_STENCIL_OP_ZERO;
    case StencilOp::Replace: return VK_STENCIL_OP_REPLACE;
    case StencilOp::IncrementSaturate: return VK_STENCIL_OP_INCREMENT_AND_CLAMP;
    case StencilOp::DecrementSaturate: return VK_STENCIL_OP_DECREMENT_AND_CLAMP;
    case StencilOp::Invert: return VK_STENCIL_OP_INVERT;
    default: return VK_STENCIL_OP_KEEP;
  }
}

// An undefined result is the signal by which makeGraphicsPipeline refuses the attribute. Unorm8x4
// reaches the shader as four floats, a byte of 255 as 1.0.
VkFormat attributeFormat(AttributeFormat format) {
  switch (format) {
    case AttributeFormat::Float1: return VK_FORMAT_R32_SFLOAT;
    case AttributeFormat::Float2: return VK_FORMAT_R32G32_SFLOAT;
    case AttributeFormat::Float3: return VK_FORMAT_R32G32B32_SFLOAT;
    case AttributeFormat::Float4: return VK_FORMAT_R32G32B32A32_SFLOAT;
    case AttributeFormat::Unorm8x4: return VK_FORMAT_R8G8B8A8_UNORM;
    default: return VK_FORMAT_UNDEFINED;
  }
}

// The caller owns the module and must destroy it. Vulkan takes the size in bytes but the code as
// 32-bit words, so the bytecode must be 4-byte aligned and its size a multiple of 4.
VkShaderModule shaderModule(VulkanContext& context, const Shader& shader) {
  VkShaderModuleCreateInfo code{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  code.codeSize = shader.size;
  code.pCode = static_cast<const uint32_t*>(shader.bytecode);
  VkShaderModule module = VK_NULL_HANDLE;
  TOVREL_VK(context, vkCreateShaderModule(context.device, &code, nullptr, &module));
  return module;
}

}  // namespace

// Checks the description, then fills one Vulkan state structure after another and joins them in a
// single create call. Those structures point at each other and at the local vectors, so all of
// them must stay alive and unmoved until that call returns. Rule violations throw before any
// shader module exists, so those paths have nothing to release.
std::shared_ptr<Pipeline> makeGraphicsPipeline(VulkanContext& context, PipelineLayouts& layouts,
                                               const GraphicsPipelineDesc& desc) {
  // Must come first, because the layout is dereferenced below to look up its Vulkan counterpart.
  if (!desc.layout) throwRule("graphicsPipeline: the description has no layout");
  checkShader("graphicsPipeline vs", desc.vs);
  checkShader("graphicsPipeline ps", desc.ps);
  // Format::None passes and means a pipeline without a depth attachment.
  if (desc.depthFormat != Format::None && desc.depthFormat != Format::D32 && desc.depthFormat != Format::D32S8)
    throwRule("graphicsPipeline: the depth format is not a depth format");
  // Turning clipping off is done by enabling depth clamping below, which Vulkan allows only when
  // the device feature is enabled.
  if (!desc.depthClip && !context.depthClamp)
    throwRule("graphicsPipeline: the device cannot clamp depth (depthClip off)");
  PipelineLayout& layout = layouts.get(*desc.layout);

  // Attribute i at location i; a slot steps per instance when its first attribute does.
  std::vector<VkVertexInputAttributeDescription> attributes;
  // One entry per distinct slot, while attributes has one per attribute: three attributes in slots
  // 0, 0 and 1 give three attributes and two bindings.
  std::vector<VkVertexInputBindingDescription> bindings;
  for (uint32_t i = 0; i < desc.attributeCount; ++i) {
    const VertexAttribute& a = desc.attributes[i];
    VkFormat format = attributeFormat(a.format);
    // Both conditions share one message. Slots run from 0 to kMaxVertexBuffers - 1, so 7 is
    // accepted and 8 is refused.
    if (format == VK_FORMAT_UNDEFINED || a.slot >= kMaxVertexBuffers)
      throwRule("graphicsPipeline: attribute " + std::to_string(i) + " has no format or a slot past 7");
    attributes.push_back({i, a.slot, format, a.offset});
    bool known = false;
    // A linear search is enough, since the slot check above keeps this list to at most eight
    // entries.
    for (const auto& b : bindings) known |= b.binding == a.slot;
    // The stride is left at 0 because it is dynamic state and the value here is ignored. Later
    // attributes of a known slot add no binding, so their perInstance flag has no effect.
    if (!known)
      bindings.push_back({a.slot, 0, a.perInstance ? VK_VERTEX_INPUT_RATE_INSTANCE : VK_VERTEX_INPUT_RATE_VERTEX});
  }
  // The pointers are taken only after the loop, as growing the vectors could have moved their
  // contents.
  VkPipelineVertexInputStateCreateInfo input{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  input.vertexBindingDescriptionCount = uint32_t(bindings.size());
  input.pVertexBindingDescriptions = bindings.data();
  input.vertexAttributeDescriptionCount = uint32_t(attributes.size());
  input.pVertexAttributeDescriptions = attributes.data();

  VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  // The counts are still required although the viewport and scissor themselves are dynamic, which
  // is why their pointers stay null.
  viewport.viewportCount = viewport.scissorCount = 1;

  // The viewport is flipped (negative height), so the winding seen here is the interface's own.
  VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  // In Vulkan, enabling the clamp also turns off clipping against the near and far planes, so this
  // is the inverse of depthClip.
  raster.depthClampEnable = desc.depthClip ? VK_FALSE : VK_TRUE;
  raster.polygonMode = VK_POLYGON_MODE_FILL;
  raster.cullMode = desc.cull == CullMode::Back    ? VK_CULL_MODE_BACK_BIT
                    : desc.cull == CullMode::Front ? VK_CULL_MODE_FRONT_BIT
                                                   : VK_CULL_MODE_NONE;
  raster.frontFace = desc.frontCounterClockwise ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE;
  // Either term alone enables the bias: a constant of 0 with a slope factor of 1.5 still counts.
  raster.depthBiasEnable = desc.depthBias != 0 || desc.slopeScaledDepthBias != 0 ? VK_TRUE : VK_FALSE;
  raster.depthBiasConstantFactor = float(desc.depthBias);
  raster.depthBiasSlopeFactor = desc.slopeScaledDepthBias;
  // Vulkan requires exactly 1.0 unless the wide lines feature is enabled, even when only triangles
  // are drawn.
  raster.lineWidth = 1.0f;

  VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;

  // Depth is tested only with a depth format; without the test nothing is written either.
  bool depth = desc.depthTest && desc.depthFormat != Format::None;
  // The fields are positional, in Vulkan's order: fail, pass, depth fail, compare, read mask,
  // write mask, reference. The reference of 0 is a placeholder, since it is dynamic state.
  VkStencilOpState face{stencilOp(desc.stencilFail), stencilOp(desc.stencilPass), stencilOp(desc.stencilDepthFail),
                        compareOp(desc.stencilCompare), desc.stencilReadMask, desc.stencilWriteMask, 0};
  VkPipelineDepthStencilStateCreateInfo depthStencil{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
  depthStencil.depthTestEnable = depth ? VK_TRUE : VK_FALSE;
  depthStencil.depthWriteEnable = depth && desc.depthWrite ? VK_TRUE : VK_FALSE;
  depthStencil.depthCompareOp = compareOp(desc.depthCompare);
  // D32S8 is the one accepted depth format with stencil bits, so with D32 or no depth format the
  // stencil request is dropped without an error.
  depthStencil.stencilTestEnable = desc.stencil && desc.depthFormat == Format::D32S8 ? VK_TRUE : VK_FALSE;
  // The description has one set of stencil operations, so front and back faces behave alike.
  depthStencil.front = depthStencil.back = face;
  depthStencil.maxDepthBounds = 1.0f;

  std::vector<VkFormat> colors;
  std::vector<VkPipelineColorBlendAttachmentState> blends;
  // The first None ends the list, so targets must be packed from index 0: RGBA8Unorm, None,
  // R32Float gives one attachment, not two.
  for (uint32_t i = 0; i < 4 && desc.colorFormats[i] != Format::None; ++i) {
    VkFormat format = vulkanFormat(desc.colorFormats[i]);
    // None has already ended the loop, so this catches values that vulkanFormat has no case for.
    if (format == VK_FORMAT_UNDEFINED)
      throwRule("graphicsPipeline: colour format " + std::to_string(i) + " is not a format");
    colors.push_back(format);
    // Blend state i belongs to colour format i; both vectors grow together, which keeps the
    // attachment counts of the blend state and the rendering info equal.
    const ColorBlend& b = desc.blend[i];
    VkPipelineColorBlendAttachmentState state{};
    state.blendEnable = b.enable ? VK_TRUE : VK_FALSE;
    state.srcColorBlendFactor = blendFactor(b.srcColor);
    state.dstColorBlendFactor = blendFactor(b.dstColor);
    state.colorBlendOp = blendOp(b.colorOp);
    state.srcAlphaBlendFactor = blendFactor(b.srcAlpha);
    state.dstAlphaBlendFactor = blendFactor(b.dstAlpha);
    state.alphaBlendOp = blendOp(b.alphaOp);
    // The low four bits are red, green, blue and alpha in Vulkan's mask; higher bits are cut off,
    // so 0x1F becomes 0xF.
    state.colorWriteMask = b.writeMask & 0xF;
    blends.push_back(state);
  }
  VkPipelineColorBlendStateCreateInfo blend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  blend.attachmentCount = uint32_t(blends.size());
  blend.pAttachments = blends.data();

  // Strides are dynamic only for a pipeline that reads vertex buffers: Vulkan then asks for them at each draw.
  const VkDynamicState dynamics[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                     VK_DYNAMIC_STATE_STENCIL_REFERENCE, VK_DYNAMIC_STATE_BLEND_CONSTANTS,
                                     VK_DYNAMIC_STATE_VERTEX_INPUT_BINDING_STRIDE};
  VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
  // The stride state must stay last in the array, because it is left out by shortening the count:
  // five states with vertex bindings, four without.
  dynamic.dynamicStateCount = uint32_t(std::size(dynamics)) - (bindings.empty() ? 1 : 0);
  dynamic.pDynamicStates = dynamics;

  // Stands in for a render pass: dynamic rendering needs the attachment formats at creation, and
  // they must match those of the rendering in which the pipeline is bound.
  VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
  rendering.colorAttachmentCount = uint32_t(colors.size());
  rendering.pColorAttachmentFormats = colors.data();
  rendering.depthAttachmentFormat = vulkanFormat(desc.depthFormat);
  // Both aspects live in one image, so the formats must be equal. Otherwise the stencil format
  // stays zero, which is VK_FORMAT_UNDEFINED.
  if (desc.depthFormat == Format::D32S8) rendering.stencilAttachmentFormat = rendering.depthAttachmentFormat;

  VkShaderModule vs = shaderModule(context, desc.vs);
  VkShaderModule ps = VK_NULL_HANDLE;
  // If the second module cannot be made, the first has no other owner, so it is destroyed before
  // the error goes on.
  try {
    ps = shaderModule(context, desc.ps);
  } catch (...) {
    vkDestroyShaderModule(context.device, vs, nullptr);
    throw;
  }
  VkPipelineShaderStageCreateInfo stages[2] = {{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO},
                                               {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO}};
  stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
  stages[0].module = vs;
  stages[0].pName = static_cast<const char*>(desc.vs.entry);
  stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
  stages[1].module = ps;
  stages[1].pName = static_cast<const char*>(desc.ps.entry);
  // Named locals, because the stages keep pointers into them that the create call reads.
  const Specialization vsSpecialization(desc.vs), psSpecialization(desc.ps);
  stages[0].pSpecializationInfo = vsSpecialization.info();
  stages[1].pSpecializationInfo = psSpecialization.info();

  // The rendering info is chained through pNext, and the render pass stays null, which is how
  // Vulkan recognises a pipeline for dynamic rendering.
  VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO, &rendering};
  info.stageCount = 2;
  info.pStages = stages;
  info.pVertexInputState = &input;
  info.pInputAssemblyState = &assembly;
  info.pViewportState = &viewport;
  info.pRasterizationState = &raster;
  info.pMultisampleState = &multisample;
  info.pDepthStencilState = &depthStencil;
  info.pColorBlendState = &blend;
  info.pDynamicState = &dynamic;
  info.layout = layout.handle;
  VkPipeline pipeline = VK_NULL_HANDLE;
  VkResult result = vkCreateGraphicsPipelines(context.device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline);
  // A pipeline does not need its modules once the create call has returned. Destroying them before
  // the result is checked covers success and failure alike.
  vkDestroyShaderModule(context.device, vs, nullptr);
  vkDestroyShaderModule(context.device, ps, nullptr);
  if (result < 0)
    context.fail(result, "vkCreateGraphicsPipelines(context.device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline)");
  // The pipeline object takes over the handle and destroys it, but holds only references to the
  // context and layout, so both must outlive it.
  return std::make_shared<PipelineImpl>(context, layout, pipeline, VK_PIPELINE_BIND_POINT_GRAPHICS);
}

}  // namespace tovrel::rhi::vulkan
