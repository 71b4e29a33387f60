/*
 * Translates the tracker's abstract barriers into Vulkan's synchronization2 structures and records
 * them with a single call. vulkanUse gives the layout, stages and accesses of a state;
 * recordBarriers asks it for both sides of a transition and sorts the results into global, buffer
 * and image barriers. Nothing is remembered between calls, so correct barriers depend on the
 * before state that the caller passes in.
 */
#include "rhi/vulkan/vk_barriers.h"

#include <vector>

#include "rhi/vulkan/vk_resources.h"

namespace tovrel::rhi::vulkan {
namespace {

// A state does not say which shader stage touches the resource, so barriers for shader access name
// these four together.
constexpr VkPipelineStageFlags2 kShaders = VK_PIPELINE_STAGE_2_VERTEX_SHADER_BIT |
                                           VK_PIPELINE_STAGE_2_GEOMETRY_SHADER_BIT |
                                           VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT |
                                           VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT;

}  // namespace

VulkanUse vulkanUse(ResourceState state) {
  // Just exact states match here. A mix such as StateCopySource | StatePixelRead falls through to
  // the code below, which keeps GENERAL and joins the stages and accesses of both.
  switch (state) {
    case StateUndefined:
      // Nothing earlier has to be waited for or kept. Vulkan accepts this layout only as the old
      // side of a transition, so the state must not be used as an after state.
      return {VK_IMAGE_LAYOUT_UNDEFINED, VK_PIPELINE_STAGE_2_NONE, VK_ACCESS_2_NONE};
    case StateStorage:
      return {VK_IMAGE_LAYOUT_GENERAL, kShaders, VK_ACCESS_2_SHADER_STORAGE_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT};
    case StateRenderTarget:
      return {VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
              VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT};
    case StateDepthWrite:
      return {VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
              VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT,
              VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT};
    case StateCopyDest:
      return {VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT};
    case StateCopySource:
      return {VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_READ_BIT};
    default: break;
  }
  VulkanUse use{VK_IMAGE_LAYOUT_GENERAL, VK_PIPELINE_STAGE_2_NONE, VK_ACCESS_2_NONE};
  if (state & StateVertexConstant) {
    // Constants are read by shaders as storage buffers, which is why the shader stages and storage
    // reads join the vertex input here.
    use.stages |= VK_PIPELINE_STAGE_2_VERTEX_ATTRIBUTE_INPUT_BIT | kShaders;
    use.access |= VK_ACCESS_2_VERTEX_ATTRIBUTE_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_READ_BIT;
  }
  if (state & StateIndex) {
    use.stages |= VK_PIPELINE_STAGE_2_INDEX_INPUT_BIT;
    use.access |= VK_ACCESS_2_INDEX_READ_BIT;
  }
  if (state & (StatePixelRead | StateNonPixelRead)) {
    use.stages |= kShaders;
    // Both kinds of read are named because the same state serves images, which are sampled, and
    // read-only buffers, which are bound as storage buffers.
    use.access |= VK_ACCESS_2_SHADER_SAMPLED_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_READ_BIT;
  }
  if (state & StateIndirect) {
    use.stages |= VK_PIPELINE_STAGE_2_DRAW_INDIRECT_BIT;
    use.access |= VK_ACCESS_2_INDIRECT_COMMAND_READ_BIT;
  }
  if (state & StateCopySource) {
    use.stages |= VK_PIPELINE_STAGE_2_COPY_BIT;
    use.access |= VK_ACCESS_2_TRANSFER_READ_BIT;
  }
  // The common state tells nothing about who used the resource, so it waits on or blocks all
  // commands, with no access named. It matches none of the tests above, and without this line the
  // barrier would have no stage on that side.
  if (state == StateCommon) use.stages = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  return use;
}

VulkanUse vulkanUse(ResourceState state, bool swapchainBuffer) {
  return swapchainBuffer && state == StateCommon ? vulkanUse(StateCopySource) : vulkanUse(state);
}

void recordBarriers(VkCommandBuffer buffer, std::span<const Barrier> barriers) {
  std::vector<VkMemoryBarrier2> memory;
  std::vector<VkBufferMemoryBarrier2> buffers;
  std::vector<VkImageMemoryBarrier2> images;
  // Storage barriers are handled before the resource pointer is touched, since it may be null for
  // them.
  for (const Barrier& b : barriers) {
    if (b.storage) {
      // Every storage access is made visible: the memory barrier covers a given buffer too.
      VkMemoryBarrier2 m{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
      m.srcStageMask = m.dstStageMask = kShaders;
      // Only writes need to be made available; an earlier read needs just the execution order that
      // the stage masks give.
      m.srcAccessMask = VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT;
      m.dstAccessMask = VK_ACCESS_2_SHADER_STORAGE_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT;
      memory.push_back(m);
      continue;
    }
    VulkanUse from = vulkanUse(b.before), to = vulkanUse(b.after);
    // The pointer lost its type in the tracker, so kind() decides which implementation class it is
    // cast to.
    const Object* object = static_cast<const Object*>(b.resource);
    if (object->kind() == ObjectKind::Buffer) {
      VkBufferMemoryBarrier2 m{VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER_2};
      m.srcStageMask = from.stages;
      m.srcAccessMask = from.access;
      m.dstStageMask = to.stages;
      m.dstAccessMask = to.access;
      // Resources stay on one queue family, so no ownership transfer is asked for.
      m.srcQueueFamilyIndex = m.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
      m.buffer = static_cast<const BufferImpl*>(object)->handle();
      // The offset stays 0 from the initializer, so the barrier spans the entire buffer.
      m.size = VK_WHOLE_SIZE;
      buffers.push_back(m);
      continue;
    }
    auto* texture = static_cast<const TextureImpl*>(object);
    // Looked up again because for a back buffer the common state means TRANSFER_SRC_OPTIMAL, not
    // GENERAL; both sides need it, or the old layout would not match the one left by the previous
    // barrier.
    from = vulkanUse(b.before, texture->isSwapchainBuffer());
    to = vulkanUse(b.after, texture->isSwapchainBuffer());
    // A negative mip covers the whole chain: with 4 mips the loop runs 0 to 3. Mip 2 gives first 2
    // and end 3, a single barrier.
    uint32_t first = b.mip < 0 ? 0 : uint32_t(b.mip);
    uint32_t end = b.mip < 0 ? texture->mipCount() : first + 1;
    for (uint32_t mip = first; mip < end; ++mip) {
      VkImageMemoryBarrier2 m{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
      m.srcStageMask = from.stages;
      m.srcAccessMask = from.access;
      m.dstStageMask = to.stages;
      m.dstAccessMask = to.access;
      m.oldLayout = from.layout;
      m.newLayout = to.layout;
      m.srcQueueFamilyIndex = m.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
      m.image = texture->handle();
      // One mip level from this mip on, and one array layer from layer 0.
      m.subresourceRange = {texture->aspect(), mip, 1, 0, 1};
      images.push_back(m);
    }
  }
  VkDependencyInfo info{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
  // The arrays are read during the call below, so the vectors must stay unchanged from here until
  // it returns.
  info.memoryBarrierCount = uint32_t(memory.size());
  info.pMemoryBarriers = memory.data();
  info.bufferMemoryBarrierCount = uint32_t(buffers.size());
  info.pBufferMemoryBarriers = buffers.data();
  info.imageMemoryBarrierCount = uint32_t(images.size());
  info.pImageMemoryBarriers = images.data();
  vkCmdPipelineBarrier2(buffer, &info);
}

}  // namespace tovrel::rhi::vulkan
