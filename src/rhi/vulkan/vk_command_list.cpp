#include "rhi/vulkan/vk_command_list.h"

#include <string>

#include "rhi/rhi_error.h"

namespace tovrel::rhi::vulkan {
namespace {

// Recording of work is not built into the Vulkan back end yet: asking for it stops loudly.
[[noreturn]] void notBuilt(const char* operation) {
  throwRule(std::string(operation) + ": recording is not built into the Vulkan back end yet");
}

}  // namespace

void CommandListImpl::reset(size_t allocator, const Queue::Allocator& buffers) {
  allocator_ = allocator;
  buffer_ = buffers.buffer;
  VkCommandBufferBeginInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  TOVREL_VK(context_, vkBeginCommandBuffer(buffer_, &info));
}

void CommandListImpl::close() { TOVREL_VK(context_, vkEndCommandBuffer(buffer_)); }

void CommandListImpl::use(Texture&, Use, int32_t) { notBuilt("CommandList::use"); }
void CommandListImpl::use(Buffer&, Use) { notBuilt("CommandList::use"); }
void CommandListImpl::uavBarrier(Buffer*) { notBuilt("CommandList::uavBarrier"); }
void CommandListImpl::setLayout(const Layout&) { notBuilt("CommandList::setLayout"); }
void CommandListImpl::setPipeline(Pipeline&) { notBuilt("CommandList::setPipeline"); }
void CommandListImpl::setConstants(uint8_t, const uint32_t*, uint32_t, uint32_t) { notBuilt("setConstants"); }
void CommandListImpl::setBuffer(uint8_t, Buffer*, uint64_t, bool) { notBuilt("setBuffer"); }
void CommandListImpl::beginPass(const Attachment[4], const DepthAttachment&) { notBuilt("CommandList::beginPass"); }
void CommandListImpl::endPass() { notBuilt("CommandList::endPass"); }
void CommandListImpl::clearColor(Texture&, const float[4]) { notBuilt("CommandList::clearColor"); }
void CommandListImpl::clearDepth(Texture&, float, uint8_t) { notBuilt("CommandList::clearDepth"); }
void CommandListImpl::setViewport(const Viewport&) { notBuilt("CommandList::setViewport"); }
void CommandListImpl::setScissor(const Rect&) { notBuilt("CommandList::setScissor"); }
void CommandListImpl::setStencilRef(uint8_t) { notBuilt("CommandList::setStencilRef"); }
void CommandListImpl::setBlendFactor(float) { notBuilt("CommandList::setBlendFactor"); }
void CommandListImpl::setVertexBuffers(uint32_t, const VertexBufferBinding*, uint32_t) { notBuilt("setVertexBuffers"); }
void CommandListImpl::setIndexBuffer(Buffer&, uint64_t, uint32_t) { notBuilt("CommandList::setIndexBuffer"); }
void CommandListImpl::drawIndexed(uint32_t, uint32_t, int32_t, uint32_t, uint32_t) {
  notBuilt("CommandList::drawIndexed");
}
void CommandListImpl::draw(uint32_t, uint32_t, uint32_t, uint32_t) { notBuilt("CommandList::draw"); }
void CommandListImpl::dispatch(uint32_t, uint32_t, uint32_t) { notBuilt("CommandList::dispatch"); }
void CommandListImpl::executeIndirect(IndirectSignature&, uint32_t, Buffer&, uint64_t) {
  notBuilt("CommandList::executeIndirect");
}
void CommandListImpl::copyBuffer(Buffer&, uint64_t, Buffer&, uint64_t, uint64_t) { notBuilt("CommandList::copyBuffer"); }
void CommandListImpl::copyBufferToTexture(Texture&, uint32_t, Buffer&, const CopyLayout&, uint32_t, uint32_t) {
  notBuilt("CommandList::copyBufferToTexture");
}
void CommandListImpl::copyTexture(Texture&, uint32_t, uint32_t, Texture&, const Rect*) {
  notBuilt("CommandList::copyTexture");
}
void CommandListImpl::copyTextureToBuffer(Buffer&, const CopyLayout&, Texture&, uint32_t) {
  notBuilt("CommandList::copyTextureToBuffer");
}
void CommandListImpl::writeTimestamp(TimestampSet&, uint32_t) { notBuilt("CommandList::writeTimestamp"); }
void CommandListImpl::resolveTimestamps(TimestampSet&, uint32_t, uint32_t) { notBuilt("CommandList::resolveTimestamps"); }
void CommandListImpl::beginScope(const char*) { notBuilt("beginScope"); }
void CommandListImpl::endScope() { notBuilt("endScope"); }

}  // namespace tovrel::rhi::vulkan
