#include "rhi/vulkan/vk_command_list.h"

#include <algorithm>
#include <string>

#include "rhi/format_table.h"
#include "rhi/vulkan/vk_barriers.h"
#include "rhi/vulkan/vk_resources.h"
#include "rhi/vulkan/vk_timestamps.h"

#include "rhi/rhi_error.h"

namespace tovrel::rhi::vulkan {
namespace {

// Recording of work is not built into the Vulkan back end yet: asking for it stops loudly.
[[noreturn]] void notBuilt(const char* operation) {
  throwRule(std::string(operation) + ": recording is not built into the Vulkan back end yet");
}

void checkRange(const char* operation, const char* side, const Buffer& buffer, uint64_t offset, uint64_t bytes) {
  uint64_t size = buffer.desc().size;
  if (offset > size || bytes > size - offset)
    throwRule(std::string(operation) + ": " + std::to_string(bytes) + " bytes at " + std::to_string(offset) +
              " are past the " + std::to_string(size) + "-byte " + side + " buffer");
}

// A copy needs the mip in the copy use it declared: alone (its optimal layout) or among reads (GENERAL).
VkImageLayout copyLayoutOf(const char* operation, TextureImpl& texture, uint32_t mip, ResourceState needed) {
  ResourceState state = texture.states()[mip];
  if (state != needed && !(needed == StateCopySource && state != StateUndefined && (state & StateCopySource)))
    throwRule(std::string(operation) + ": mip " + std::to_string(mip) + " is not in its copy use (declare " +
              (needed == StateCopyDest ? "UseCopyDest" : "UseCopySource") + " with use first)");
  return vulkanUse(state).layout;
}

// The region of a placed footprint: the layout's size, or the mip's when the layout's width is 0; the copy must lie
// inside both the buffer and the mip.
VkBufferImageCopy copyRegion(const char* operation, TextureImpl& texture, uint32_t mip, const Buffer& buffer,
                             const CopyLayout& layout, uint32_t x, uint32_t y) {
  if (mip >= texture.mipCount())
    throwRule(std::string(operation) + ": mip " + std::to_string(mip) + " is past the texture's " +
              std::to_string(texture.mipCount()) + " mips");
  uint32_t mipWidth = std::max(texture.desc().width >> mip, 1u), mipHeight = std::max(texture.desc().height >> mip, 1u);
  uint32_t width = layout.width ? layout.width : mipWidth, height = layout.width ? layout.height : mipHeight;
  FormatInfo format = formatInfo(texture.desc().format);
  uint32_t side = format.blockSide;
  uint64_t rows = (height + side - 1) / side;
  uint64_t rowBytes = uint64_t((width + side - 1) / side) * format.blockBytes;
  if (layout.rowPitch < rowBytes || layout.rowPitch % format.blockBytes)
    throwRule(std::string(operation) + ": row pitch " + std::to_string(layout.rowPitch) + " does not hold a row");
  if (x > mipWidth || width > mipWidth - x || y > mipHeight || height > mipHeight - y || width == 0 || height == 0)
    throwRule(std::string(operation) + ": " + std::to_string(width) + " x " + std::to_string(height) + " at (" +
              std::to_string(x) + ", " + std::to_string(y) + ") is outside mip " + std::to_string(mip));
  checkRange(operation, "footprint", buffer, layout.offset, uint64_t(layout.rowPitch) * (rows - 1) + rowBytes);
  VkBufferImageCopy region{};
  region.bufferOffset = layout.offset;
  region.bufferRowLength = layout.rowPitch / format.blockBytes * side;
  region.imageSubresource = {texture.aspect(), mip, 0, 1};
  region.imageOffset = {int32_t(x), int32_t(y), 0};
  region.imageExtent = {width, height, 1};
  return region;
}

// An attachment that a rendering clears and stores.
VkRenderingAttachmentInfo clearing(TextureImpl& target, VkImageLayout layout) {
  VkRenderingAttachmentInfo attachment{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  attachment.imageView = target.attachmentView();
  attachment.imageLayout = layout;
  attachment.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
  attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  return attachment;
}

VkRenderingInfo wholeTarget(const TextureImpl& target) {
  VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
  info.renderArea = {{0, 0}, {target.desc().width, target.desc().height}};
  info.layerCount = 1;
  return info;
}

[[noreturn]] void notInLayout(const char* operation, uint8_t reg, const PipelineLayout* current) {
  const char* name = current ? (current->layout.name ? current->layout.name : "?") : "(none bound)";
  throwRule(std::string(operation) + ": register " + std::to_string(reg) + " is not in layout '" + name + "'");
}

}  // namespace

CommandListImpl::CommandListImpl(VulkanContext& context, PipelineLayouts& layouts, ShaderHeap& heap)
    : context_(context),
      tracker_([this](std::span<const Barrier> barriers) { recordBarriers(buffer_, barriers); }),
      layouts_(layouts),
      heap_(heap),
      pushDescriptors_(reinterpret_cast<PFN_vkCmdPushDescriptorSetKHR>(
          vkGetDeviceProcAddr(context.device, "vkCmdPushDescriptorSetKHR"))) {}

void CommandListImpl::reset(size_t allocator, const Queue::Allocator& buffers) {
  tracker_.clear();
  boundVersions_.clear();
  current_ = nullptr;
  computePipeline_ = VK_NULL_HANDLE;
  allocator_ = allocator;
  buffer_ = buffers.buffer;
  VkCommandBufferBeginInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  TOVREL_VK(context_, vkBeginCommandBuffer(buffer_, &info));
}

void CommandListImpl::close() {
  tracker_.flush();
  // What the GPU wrote is visible to the CPU once the submission's fence value is reached.
  VkMemoryBarrier2 host{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
  host.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  host.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
  host.dstStageMask = VK_PIPELINE_STAGE_2_HOST_BIT;
  host.dstAccessMask = VK_ACCESS_2_HOST_READ_BIT;
  VkDependencyInfo info{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
  info.memoryBarrierCount = 1;
  info.pMemoryBarriers = &host;
  vkCmdPipelineBarrier2(buffer_, &info);
  TOVREL_VK(context_, vkEndCommandBuffer(buffer_));
}

void CommandListImpl::use(Texture& texture, Use use, int32_t mip) {
  auto& impl = static_cast<TextureImpl&>(texture);
  tracker_.useTexture(&impl, impl.states(), use, mip);
}

void CommandListImpl::use(Buffer& buffer, Use use) {
  auto& impl = static_cast<BufferImpl&>(buffer);
  if (impl.tracked()) tracker_.useBuffer(&impl, impl.state(), use);
}

void CommandListImpl::uavBarrier(Buffer* buffer) { tracker_.storageBarrier(buffer); }
// Binds a layout at its bind point with the heap's current version, which this list then keeps from changing.
void CommandListImpl::bindLayout(PipelineLayout& layout) {
  bool graphics = layout.layout.graphics;
  size_t version = heap_.versions().bind();
  boundVersions_.push_back(version);
  VkDescriptorSet set = heap_.set(version);
  vkCmdBindDescriptorSets(buffer_, graphics ? VK_PIPELINE_BIND_POINT_GRAPHICS : VK_PIPELINE_BIND_POINT_COMPUTE,
                          layout.handle, 1, 1, &set, 0, nullptr);
  current_ = &layout;
}

void CommandListImpl::setLayout(const Layout& layout) { bindLayout(layouts_.get(layout)); }

void CommandListImpl::setPipeline(Pipeline& pipeline) {
  auto& impl = static_cast<PipelineImpl&>(pipeline);
  bindLayout(impl.layout());
  if (impl.layout().layout.graphics) notBuilt("CommandList::setPipeline of a graphics pipeline");
  vkCmdBindPipeline(buffer_, VK_PIPELINE_BIND_POINT_COMPUTE, impl.handle());
  computePipeline_ = impl.handle();
}

void CommandListImpl::setConstants(uint8_t reg, const uint32_t* values, uint32_t count, uint32_t offset) {
  const PipelineLayout::Constants* entry = current_ && reg < 32 ? &current_->constants[reg] : nullptr;
  if (!entry || !entry->present) notInLayout("setConstants", reg, current_);
  if (offset > entry->count || count > entry->count - offset)
    throwRule("setConstants: values " + std::to_string(offset) + " to " + std::to_string(uint64_t(offset) + count) +
              " are past register " + std::to_string(reg) + "'s " + std::to_string(entry->count) + " constants");
  if (count == 0) return;
  vkCmdPushConstants(buffer_, current_->handle, entry->stages, entry->offset + offset * 4, count * 4, values);
}

void CommandListImpl::setBuffer(uint8_t reg, Buffer* buffer, uint64_t offset, bool storage) {
  uint32_t binding = storage ? 32u + reg : reg;
  if (!current_ || reg >= 32 || !current_->buffers[binding]) notInLayout("setBuffer", reg, current_);
  uint64_t alignment = context_.properties.limits.minStorageBufferOffsetAlignment;
  if (offset % alignment)
    throwRule("setBuffer: offset " + std::to_string(offset) + " is not a multiple of the device's " +
              std::to_string(alignment) + "-byte buffer alignment");
  if (buffer && offset >= buffer->desc().size)
    throwRule("setBuffer: offset " + std::to_string(offset) + " is past the buffer's " +
              std::to_string(buffer->desc().size) + " bytes");
  VkDescriptorBufferInfo info{buffer ? static_cast<BufferImpl*>(buffer)->handle() : VK_NULL_HANDLE,
                              buffer ? offset : 0, VK_WHOLE_SIZE};
  VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
  write.dstBinding = binding;
  write.descriptorCount = 1;
  write.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
  write.pBufferInfo = &info;
  bool graphics = current_->layout.graphics;
  pushDescriptors_(buffer_, graphics ? VK_PIPELINE_BIND_POINT_GRAPHICS : VK_PIPELINE_BIND_POINT_COMPUTE,
                   current_->handle, 0, 1, &write);
}
void CommandListImpl::beginPass(const Attachment[4], const DepthAttachment&) { notBuilt("CommandList::beginPass"); }
void CommandListImpl::endPass() { notBuilt("CommandList::endPass"); }
// Outside a pass, a clear is a rendering that only clears its one attachment.
void CommandListImpl::clearColor(Texture& texture, const float color[4]) {
  auto& target = static_cast<TextureImpl&>(texture);
  if (formatInfo(target.desc().format).depth || target.states()[0] != StateRenderTarget)
    throwRule("CommandList::clearColor: the texture is not in its render-target use (declare UseRenderTarget first)");
  tracker_.flush();
  VkRenderingAttachmentInfo attachment = clearing(target, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  Format format = target.desc().format;
  for (int i = 0; i < 4; ++i) {
    // Integer targets take the floats as integers.
    if (format == Format::R16Uint || format == Format::R32Uint)
      attachment.clearValue.color.uint32[i] = color[i] > 0 ? uint32_t(color[i]) : 0;
    else
      attachment.clearValue.color.float32[i] = color[i];
  }
  VkRenderingInfo info = wholeTarget(target);
  info.colorAttachmentCount = 1;
  info.pColorAttachments = &attachment;
  vkCmdBeginRendering(buffer_, &info);
  vkCmdEndRendering(buffer_);
}

void CommandListImpl::clearDepth(Texture& texture, float depth, uint8_t stencil) {
  auto& target = static_cast<TextureImpl&>(texture);
  if (!formatInfo(target.desc().format).depth || target.states()[0] != StateDepthWrite)
    throwRule("CommandList::clearDepth: the texture is not in its depth use (declare UseDepthWrite first)");
  tracker_.flush();
  VkRenderingAttachmentInfo attachment = clearing(target, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL);
  attachment.clearValue.depthStencil = {depth, stencil};
  VkRenderingInfo info = wholeTarget(target);
  info.pDepthAttachment = &attachment;
  // Depth and stencil together for D32S8, else depth only.
  if (target.desc().format == Format::D32S8) info.pStencilAttachment = &attachment;
  vkCmdBeginRendering(buffer_, &info);
  vkCmdEndRendering(buffer_);
}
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
void CommandListImpl::dispatch(uint32_t x, uint32_t y, uint32_t z) {
  if (!computePipeline_) throwRule("CommandList::dispatch: no compute pipeline is bound");
  tracker_.flush();
  vkCmdDispatch(buffer_, x, y, z);
}
void CommandListImpl::executeIndirect(IndirectSignature&, uint32_t, Buffer&, uint64_t) {
  notBuilt("CommandList::executeIndirect");
}
void CommandListImpl::copyBuffer(Buffer& dst, uint64_t dstOffset, Buffer& src, uint64_t srcOffset, uint64_t bytes) {
  checkRange("copyBuffer", "destination", dst, dstOffset, bytes);
  checkRange("copyBuffer", "source", src, srcOffset, bytes);
  if (bytes == 0) throwRule("copyBuffer: the byte count is 0");
  tracker_.flush();
  VkBufferCopy region{srcOffset, dstOffset, bytes};
  vkCmdCopyBuffer(buffer_, static_cast<BufferImpl&>(src).handle(), static_cast<BufferImpl&>(dst).handle(), 1, &region);
}

void CommandListImpl::copyBufferToTexture(Texture& texture, uint32_t mip, Buffer& buffer, const CopyLayout& layout,
                                          uint32_t x, uint32_t y) {
  auto& image = static_cast<TextureImpl&>(texture);
  VkBufferImageCopy region = copyRegion("copyBufferToTexture", image, mip, buffer, layout, x, y);
  tracker_.flush();
  vkCmdCopyBufferToImage(buffer_, static_cast<BufferImpl&>(buffer).handle(), image.handle(),
                         copyLayoutOf("copyBufferToTexture", image, mip, StateCopyDest), 1, &region);
}
void CommandListImpl::copyTexture(Texture& dst, uint32_t x, uint32_t y, Texture& src, const Rect* rect) {
  auto& to = static_cast<TextureImpl&>(dst);
  auto& from = static_cast<TextureImpl&>(src);
  if (to.desc().format != from.desc().format) throwRule("copyTexture: the two textures' formats differ");
  // Mip 0 of both; a rectangle's corners are unsigned here.
  uint32_t left = rect ? uint32_t(rect->left) : 0, top = rect ? uint32_t(rect->top) : 0;
  uint32_t right = rect ? uint32_t(rect->right) : src.desc().width;
  uint32_t bottom = rect ? uint32_t(rect->bottom) : src.desc().height;
  if (right <= left || bottom <= top || right > src.desc().width || bottom > src.desc().height)
    throwRule("copyTexture: the source rectangle is empty or outside the source");
  uint32_t width = right - left, height = bottom - top;
  if (x > dst.desc().width || width > dst.desc().width - x || y > dst.desc().height || height > dst.desc().height - y)
    throwRule("copyTexture: " + std::to_string(width) + " x " + std::to_string(height) + " at (" + std::to_string(x) +
              ", " + std::to_string(y) + ") is outside the destination");
  VkImageLayout toLayout = copyLayoutOf("copyTexture", to, 0, StateCopyDest);
  VkImageLayout fromLayout = copyLayoutOf("copyTexture", from, 0, StateCopySource);
  tracker_.flush();
  VkImageCopy region{};
  region.srcSubresource = {from.aspect(), 0, 0, 1};
  region.srcOffset = {int32_t(left), int32_t(top), 0};
  region.dstSubresource = {to.aspect(), 0, 0, 1};
  region.dstOffset = {int32_t(x), int32_t(y), 0};
  region.extent = {width, height, 1};
  vkCmdCopyImage(buffer_, from.handle(), fromLayout, to.handle(), toLayout, 1, &region);
}
void CommandListImpl::copyTextureToBuffer(Buffer& buffer, const CopyLayout& layout, Texture& texture, uint32_t mip) {
  auto& image = static_cast<TextureImpl&>(texture);
  VkBufferImageCopy region = copyRegion("copyTextureToBuffer", image, mip, buffer, layout, 0, 0);
  tracker_.flush();
  vkCmdCopyImageToBuffer(buffer_, image.handle(), copyLayoutOf("copyTextureToBuffer", image, mip, StateCopySource),
                         static_cast<BufferImpl&>(buffer).handle(), 1, &region);
}
void CommandListImpl::writeTimestamp(TimestampSet& set, uint32_t index) {
  auto& timestamps = static_cast<TimestampImpl&>(set);
  timestamps.checkRange("writeTimestamp", index, 1);
  tracker_.flush();
  // The query is reset first, so that it can be written again in every list.
  vkCmdResetQueryPool(buffer_, timestamps.pool(), index, 1);
  vkCmdWriteTimestamp2(buffer_, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, timestamps.pool(), index);
}

void CommandListImpl::resolveTimestamps(TimestampSet& set, uint32_t first, uint32_t count) {
  auto& timestamps = static_cast<TimestampImpl&>(set);
  timestamps.checkRange("resolveTimestamps", first, count);
  if (count == 0) return;
  vkCmdCopyQueryPoolResults(buffer_, timestamps.pool(), first, count, timestamps.readback().handle(),
                            uint64_t(first) * 8, 8, VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT);
}
void CommandListImpl::beginScope(const char*) { notBuilt("beginScope"); }
void CommandListImpl::endScope() { notBuilt("endScope"); }

}  // namespace tovrel::rhi::vulkan
