/*
 * Records rendering, compute and copy work into a Vulkan command buffer, checking arguments and
 * declared resource uses and throwing when a rule is broken. Declared uses go to a state tracker,
 * whose barriers come back through a callback and are recorded outside the open pass. Work that
 * Vulkan bars from a rendering runs through one helper that ends the pass and resumes it with its
 * contents loaded. Binding a pipeline or layout sets the current layout, which constants, buffers
 * and textures are then checked against. A recording runs from reset to close, after which its
 * scopes are either handed to the timer or abandoned.
 */
#include "rhi/vulkan/vk_command_list.h"

#include <algorithm>
#include <string>

#include "rhi/format_table.h"
#include "rhi/vulkan/vk_barriers.h"
#include "rhi/vulkan/vk_timestamps.h"

#include "rhi/rhi_error.h"

namespace tovrel::rhi::vulkan {
namespace {

// The remaining size is compared instead of the sum offset + bytes, which could wrap in 64 bits.
// With a 100-byte buffer, offset 60 and 50 bytes, 50 > 40 throws; offset 100 with 0 bytes passes.
void checkRange(const char* operation, const char* side, const Buffer& buffer, uint64_t offset, uint64_t bytes) {
  uint64_t size = buffer.desc().size;
  if (offset > size || bytes > size - offset)
    throwRule(std::string(operation) + ": " + std::to_string(bytes) + " bytes at " + std::to_string(offset) +
              " are past the " + std::to_string(size) + "-byte " + side + " buffer");
}

// A copy needs the mip in the copy use it declared: alone (its optimal layout) or among reads (GENERAL).
VkImageLayout copyLayoutOf(const char* operation, TextureImpl& texture, uint32_t mip, ResourceState needed) {
  // A copy destination must match exactly, as a write shares its state with nothing. A source may
  // be one bit among several read states, and StateUndefined is ruled out before the bit test.
  ResourceState state = texture.states()[mip];
  if (state != needed && !(needed == StateCopySource && state != StateUndefined && (state & StateCopySource)))
    throwRule(std::string(operation) + ": mip " + std::to_string(mip) + " is not in its copy use (declare " +
              (needed == StateCopyDest ? "UseCopyDest" : "UseCopySource") + " with use first)");
  // The layout follows from the whole state, so a source combined with other reads gets their
  // shared layout rather than the copy-only one.
  return vulkanUse(state).layout;
}

// The region of a placed footprint: the layout's size, or the mip's when the layout's width is 0; the copy must lie
// inside both the buffer and the mip.
VkBufferImageCopy copyRegion(const char* operation, TextureImpl& texture, uint32_t mip, const Buffer& buffer,
                             const CopyLayout& layout, uint32_t x, uint32_t y) {
  // This comes first because the mip is used below as a shift count, and by the callers as an
  // index into the texture's states.
  if (mip >= texture.mipCount())
    throwRule(std::string(operation) + ": mip " + std::to_string(mip) + " is past the texture's " +
              std::to_string(texture.mipCount()) + " mips");
  // Halving stops at 1: mip 3 of an 8 x 2 texture is 1 x 1, not 1 x 0.
  uint32_t mipWidth = std::max(texture.desc().width >> mip, 1u), mipHeight = std::max(texture.desc().height >> mip, 1u);
  // The layout's width alone decides: when it is 0, the layout's height is ignored too.
  uint32_t width = layout.width ? layout.width : mipWidth, height = layout.width ? layout.height : mipHeight;
  FormatInfo format = formatInfo(texture.desc().format);
  uint32_t side = format.blockSide;
  // Rows and row bytes count whole blocks, rounded up. For 4 x 4 blocks of 8 bytes, a 10 x 10
  // region has 3 rows of 3 blocks, 24 bytes each.
  uint64_t rows = (height + side - 1) / side;
  uint64_t rowBytes = uint64_t((width + side - 1) / side) * format.blockBytes;
  // The pitch must also be a whole number of blocks, since it is turned into texels below and a
  // remainder would be lost in the division.
  if (layout.rowPitch < rowBytes || layout.rowPitch % format.blockBytes)
    throwRule(std::string(operation) + ": row pitch " + std::to_string(layout.rowPitch) + " does not hold a row");
  // Empty regions are refused here, which keeps rows at 1 or more, so that rows - 1 below cannot
  // wrap.
  if (x > mipWidth || width > mipWidth - x || y > mipHeight || height > mipHeight - y || width == 0 || height == 0)
    throwRule(std::string(operation) + ": " + std::to_string(width) + " x " + std::to_string(height) + " at (" +
              std::to_string(x) + ", " + std::to_string(y) + ") is outside mip " + std::to_string(mip));
  // The last row needs only its own bytes, not a full pitch. With 3 rows of 24 bytes at a pitch of
  // 256, the footprint takes 256 * 2 + 24 = 536 bytes.
  checkRange(operation, "footprint", buffer, layout.offset, uint64_t(layout.rowPitch) * (rows - 1) + rowBytes);
  VkBufferImageCopy region{};
  region.bufferOffset = layout.offset;
  // Vulkan wants the row length in texels, not bytes: a pitch of 256 with 8-byte blocks of side 4
  // is 32 blocks, or 128 texels.
  region.bufferRowLength = layout.rowPitch / format.blockBytes * side;
  region.imageSubresource = {texture.aspect(), mip, 0, 1};
  region.imageOffset = {int32_t(x), int32_t(y), 0};
  region.imageExtent = {width, height, 1};
  return region;
}

// An attachment that a rendering stores, loading or clearing it first.
VkRenderingAttachmentInfo attachmentOf(TextureImpl& target, bool clear) {
  VkRenderingAttachmentInfo attachment{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  attachment.imageView = target.attachmentView();
  // The layout is that of the attachment state checkAttachment demands, so the texture has to be
  // in that state already; nothing here moves it.
  attachment.imageLayout = vulkanUse(formatInfo(target.desc().format).depth ? StateDepthWrite : StateRenderTarget).layout;
  // With a clear, the caller still has to fill in clearValue, which is zero until then.
  attachment.loadOp = clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
  attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  return attachment;
}

// Covers a target's full size with a single layer and no attachments; the clears add theirs. It
// stays apart from the pass's own area, which may be smaller than the target.
VkRenderingInfo wholeTarget(const TextureImpl& target) {
  VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
  info.renderArea = {{0, 0}, {target.desc().width, target.desc().height}};
  info.layerCount = 1;
  return info;
}

// Integer targets take the floats as integers.
VkClearColorValue clearValue(Format format, const float color[4]) {
  VkClearColorValue value{};
  for (int i = 0; i < 4; ++i) {
    // The two arrays share storage in a union, so the format picks the one to write. For integers,
    // fractions are cut (2.9 becomes 2), and negative values and NaN fail the comparison and
    // become 0.
    if (formatInfo(format).integer)
      value.uint32[i] = color[i] > 0 ? uint32_t(color[i]) : 0;
    else
      value.float32[i] = color[i];
  }
  return value;
}

// Looks at mip 0 only, the one that passes draw to. The match is exact, so an attachment state
// mixed with another one is refused, and a missing use throws instead of being declared here.
void checkAttachment(const char* operation, TextureImpl& target) {
  bool depth = formatInfo(target.desc().format).depth;
  if (target.states()[0] != (depth ? StateDepthWrite : StateRenderTarget))
    throwRule(std::string(operation) + ": the texture is not in its " +
              (depth ? "depth use (declare UseDepthWrite first)" : "render-target use (declare UseRenderTarget first)"));
}

// Since it never returns, callers may use the current layout and its entry right after the check.
// It takes a null layout, which it reports as none bound.
[[noreturn]] void notInLayout(const char* operation, uint8_t reg, const PipelineLayout* current) {
  const char* name = current ? (current->layout.name ? current->layout.name : "?") : "(none bound)";
  throwRule(std::string(operation) + ": register " + std::to_string(reg) + " is not in layout '" + name + "'");
}

}  // namespace

// The tracker's callback captures this list, so the list must keep its address for as long as the
// tracker may call it. The callback reads buffer_ when it runs, so barriers go to the buffer of
// the current recording. The push-descriptor command is looked up through the device because it is
// an extension entry point.
CommandListImpl::CommandListImpl(VulkanContext& context, PipelineLayouts& layouts, ShaderHeap& heap,
                                 ScopeTimer& timer)
    : context_(context),
      tracker_([this](std::span<const Barrier> barriers) {
        outsidePass([&] { recordBarriers(buffer_, barriers); });
      }),
      layouts_(layouts),
      heap_(heap),
      timer_(timer),
      pushDescriptors_(reinterpret_cast<PFN_vkCmdPushDescriptorSetKHR>(
          vkGetDeviceProcAddr(context.device, "vkCmdPushDescriptorSetKHR"))) {}

// Drops everything the last recording left, as a new Vulkan command buffer inherits no bindings or
// dynamic state. The query set pointer is only cleared, not given back, so scopesSubmitted or
// abandonScopes has to run before the next reset.
void CommandListImpl::reset(size_t allocator, const Queue::Allocator& buffers) {
  tracker_.clear();
  boundVersions_.clear();
  current_ = nullptr;
  computePipeline_ = graphicsPipeline_ = VK_NULL_HANDLE;
  // The attachment fields keep their old values; they count only while passOpen_ is set, and
  // beginPass overwrites them.
  passOpen_ = false;
  viewportSet_ = scissorSet_ = false;
  scopes_.reset();
  querySet_ = nullptr;
  allocator_ = allocator;
  buffer_ = buffers.buffer;
  VkCommandBufferBeginInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  TOVREL_VK(context_, vkBeginCommandBuffer(buffer_, &info));
  // The dynamic states a pipeline may read before the list sets them.
  vkCmdSetStencilReference(buffer_, VK_STENCIL_FACE_FRONT_AND_BACK, 0);
  // Blend constants start at zero, like the stencil reference, so a draw before setBlendFactor has
  // defined values.
  const float zero[4] = {};
  vkCmdSetBlendConstants(buffer_, zero);
}

void CommandListImpl::close() {
  // The flush comes before the pass is ended because its barriers may end and resume that pass
  // themselves.
  tracker_.flush();
  if (passOpen_) endRendering();
  // Needs the pass ended, as query results cannot be copied inside a rendering. Three scopes copy
  // queries 0 to 5 into 48 bytes. The WAIT flag holds the copy until all of them are available, so
  // each counted scope must have been ended.
  if (querySet_ && scopes_.count())
    vkCmdCopyQueryPoolResults(buffer_, querySet_->pool, 0, 2 * scopes_.count(), querySet_->readback->handle(), 0, 8,
                              VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT);
  // What the GPU wrote is visible to the CPU once the submission's fence value is reached.
  VkMemoryBarrier2 host{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
  // Placed after the query copy, so that the copied timestamps are covered as well as the writes
  // of the list's other commands.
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

// The counterpart of scopesSubmitted for a list that was not submitted. Both leave the list
// without a query set, which is also its state when no scope was begun.
void CommandListImpl::abandonScopes() {
  if (querySet_) timer_.give(querySet_);
  querySet_ = nullptr;
  scopes_.reset();
}

// The names are handed over before the scope stack is reset, since the reset ends their use by
// this list.
void CommandListImpl::scopesSubmitted(uint64_t fenceValue) {
  if (querySet_) timer_.submitted(querySet_, scopes_.names(), scopes_.count(), fenceValue);
  querySet_ = nullptr;
  scopes_.reset();
}

template <typename Work>
void CommandListImpl::outsidePass(Work work) {
  // The pass state is noted before ending it, so work recorded with no pass open does not start
  // one. A nested call sees the pass closed and simply runs its work, leaving the resume to the
  // outer call.
  bool open = passOpen_;
  if (open) endRendering();
  work();
  if (open) resumePass();
}

// Reads area, colour count and depth target from the pass fields, so these must be set first; only
// the attachment descriptions, which differ between a first begin and a resume, are passed in.
void CommandListImpl::beginRendering(const VkRenderingAttachmentInfo* colors, const VkRenderingAttachmentInfo* depth) {
  VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
  info.renderArea = passArea_;
  info.layerCount = 1;
  info.colorAttachmentCount = passColorCount_;
  info.pColorAttachments = colors;
  info.pDepthAttachment = depth;
  // D32S8 holds depth and stencil in one image, so a single description serves both, including its
  // load operation and clear value.
  if (passDepth_ && passDepth_->desc().format == Format::D32S8) info.pStencilAttachment = depth;
  vkCmdBeginRendering(buffer_, &info);
  passOpen_ = true;
}

// A use that moved an attachment out of its attachment use ends the pass for good: draws then need a new one.
void CommandListImpl::resumePass() {
  // Returning early leaves passOpen_ false, so the next draw throws in beforeDraw instead of
  // rendering to an image in the wrong layout.
  for (uint32_t i = 0; i < passColorCount_; ++i)
    if (passColors_[i]->states()[0] != StateRenderTarget) return;
  if (passDepth_ && passDepth_->states()[0] != StateDepthWrite) return;
  VkRenderingAttachmentInfo colors[4], depth{};
  // The attachments are loaded even if the pass began with a clear: that clear has already run,
  // and repeating it would erase what was drawn since.
  for (uint32_t i = 0; i < passColorCount_; ++i) colors[i] = attachmentOf(*passColors_[i], false);
  if (passDepth_) depth = attachmentOf(*passDepth_, false);
  beginRendering(colors, passDepth_ ? &depth : nullptr);
}

// The attachment fields stay as they are, because resumePass rebuilds the rendering from them.
void CommandListImpl::endRendering() {
  vkCmdEndRendering(buffer_);
  passOpen_ = false;
}

void CommandListImpl::use(Texture& texture, Use use, int32_t mip) {
  auto& impl = static_cast<TextureImpl&>(texture);
  // The tracker works with the texture's own per-mip states, the same ones that the attachment and
  // copy checks read.
  tracker_.useTexture(&impl, impl.states(), use, mip);
}

void CommandListImpl::use(Buffer& buffer, Use use) {
  auto& impl = static_cast<BufferImpl&>(buffer);
  // Buffers that are not tracked are skipped, so declaring a use for them has no effect.
  if (impl.tracked()) tracker_.useBuffer(&impl, impl.state(), use);
}

void CommandListImpl::uavBarrier(Buffer* buffer) { tracker_.storageBarrier(buffer); }

// Binds a layout at a bind point with the heap's current version, which this list then keeps from changing.
void CommandListImpl::bindLayout(PipelineLayout& layout, VkPipelineBindPoint bindPoint) {
  size_t version = heap_.versions().bind();
  // Each bind adds an entry, so the same version may appear more than once for one list.
  boundVersions_.push_back(version);
  VkDescriptorSet set = heap_.set(version);
  // The heap is set 1; set 0 is left to the descriptors that pushDescriptor writes.
  vkCmdBindDescriptorSets(buffer_, bindPoint, layout.handle, 1, 1, &set, 0, nullptr);
  // Constants and descriptors set from here on go to this layout and bind point, until the next
  // setLayout or setPipeline.
  current_ = &layout;
  bindPoint_ = bindPoint;
}

void CommandListImpl::setLayout(const Layout& layout) {
  bindLayout(layouts_.get(layout),
             layout.graphics ? VK_PIPELINE_BIND_POINT_GRAPHICS : VK_PIPELINE_BIND_POINT_COMPUTE);
}

void CommandListImpl::setPipeline(Pipeline& pipeline) {
  auto& impl = static_cast<PipelineImpl&>(pipeline);
  // Binds the layout along with the pipeline, so no separate setLayout is needed. The graphics and
  // compute pipelines are remembered apart, as Vulkan keeps one bound at each bind point, but
  // there is just one current layout: after a compute pipeline is set, constants and descriptors
  // go to compute.
  bindLayout(impl.layout(), impl.bindPoint());
  vkCmdBindPipeline(buffer_, impl.bindPoint(), impl.handle());
  (impl.bindPoint() == VK_PIPELINE_BIND_POINT_GRAPHICS ? graphicsPipeline_ : computePipeline_) = impl.handle();
}

void CommandListImpl::setConstants(uint8_t reg, const uint32_t* values, uint32_t count, uint32_t offset) {
  // The register is tested before it indexes the 32-entry range, so a higher one gives a null
  // entry and the error below.
  const PipelineLayout::Constants* entry = current_ && reg < 32 ? &current_->constants[reg] : nullptr;
  if (!entry || !entry->present) notInLayout("setConstants", reg, current_);
  // Offset and count are in 32-bit values, and the subtraction avoids a wrapping sum. With 8
  // constants and offset 6, a count of 2 fits and 3 throws.
  if (offset > entry->count || count > entry->count - offset)
    throwRule("setConstants: values " + std::to_string(offset) + " to " + std::to_string(uint64_t(offset) + count) +
              " are past register " + std::to_string(reg) + "'s " + std::to_string(entry->count) + " constants");
  if (count == 0) return;
  // Vulkan takes bytes, hence the factors of 4: offset 6 starts 24 bytes into the register's
  // range.
  vkCmdPushConstants(buffer_, current_->handle, entry->stages, entry->offset + offset * 4, count * 4, values);
}

void CommandListImpl::setBuffer(uint8_t reg, Buffer* buffer, uint64_t offset, bool storage) {
  // Storage registers sit 32 bindings above the read ones: register 3 is binding 3 when read and
  // 35 as storage. The reg >= 32 test below keeps the two ranges apart and stops the lookup before
  // it goes past them.
  uint32_t binding = storage ? 32u + reg : reg;
  if (!current_ || reg >= 32 || current_->types[binding] != VK_DESCRIPTOR_TYPE_STORAGE_BUFFER)
    notInLayout("setBuffer", reg, current_);
  uint64_t alignment = context_.properties.limits.minStorageBufferOffsetAlignment;
  if (offset % alignment)
    throwRule("setBuffer: offset " + std::to_string(offset) + " is not a multiple of the device's " +
              std::to_string(alignment) + "-byte buffer alignment");
  // An offset equal to the size is refused too, since the descriptor runs from the offset to the
  // buffer's end and would be empty.
  if (buffer && offset >= buffer->desc().size)
    throwRule("setBuffer: offset " + std::to_string(offset) + " is past the buffer's " +
              std::to_string(buffer->desc().size) + " bytes");
  // A null buffer becomes a null descriptor, for which Vulkan requires offset 0 and the whole
  // size; the given offset is dropped.
  VkDescriptorBufferInfo info{buffer ? static_cast<BufferImpl*>(buffer)->handle() : VK_NULL_HANDLE,
                              buffer ? offset : 0, VK_WHOLE_SIZE};
  pushDescriptor(binding, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, &info, nullptr);
}

void CommandListImpl::setTexture(uint8_t reg, Texture& texture, bool storage) {
  const uint32_t binding = storage ? 32u + reg : reg;
  const VkDescriptorType type = storage ? VK_DESCRIPTOR_TYPE_STORAGE_IMAGE : VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
  // The declared type must match the kind of access, so a buffer register cannot take a texture,
  // nor a sampled register a storage image.
  if (!current_ || reg >= 32 || current_->types[binding] != type) notInLayout("setTexture", reg, current_);
  auto& image = static_cast<TextureImpl&>(texture);
  // A storage view needs an image created with that usage, which cannot be added later.
  if (storage && !(image.desc().uses & UseStorage))
    throwRule("setTexture: texture '" + std::string(image.desc().name ? image.desc().name : "?") +
              "' was not made for storage");
  // Sampled and storage uses both keep an image in the general layout (vulkanUse).
  VkDescriptorImageInfo info{VK_NULL_HANDLE, image.view(-1, storage), VK_IMAGE_LAYOUT_GENERAL};
  pushDescriptor(binding, type, nullptr, &info);
}

// Relies on the callers having checked that a layout is bound and that the binding has this type.
// Just one of the two info pointers is set, the one that the type reads. The info may live on the
// caller's stack, because Vulkan takes the contents while recording the push.
void CommandListImpl::pushDescriptor(uint32_t binding, VkDescriptorType type, const VkDescriptorBufferInfo* buffer,
                                     const VkDescriptorImageInfo* image) {
  VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
  write.dstBinding = binding;
  write.descriptorCount = 1;
  write.descriptorType = type;
  write.pBufferInfo = buffer;
  write.pImageInfo = image;
  pushDescriptors_(buffer_, bindPoint_, current_->handle, 0, 1, &write);
}

void CommandListImpl::beginPass(const Attachment colors[4], const DepthAttachment& depth) {
  // Barriers for uses declared so far must be recorded before the new rendering starts, so that
  // its attachments are in their layouts.
  tracker_.flush();
  // Starting a pass ends an open one, so a missing endPass does not nest renderings.
  if (passOpen_) endRendering();
  // The colour targets run from the first to the first empty one.
  uint32_t count = 0;
  while (count < 4 && colors[count].texture) ++count;
  std::array<TextureImpl*, 4> targets{};
  VkRenderingAttachmentInfo infos[4], depthInfo{};
  // The area shrinks to the smallest attachment in each direction: targets of 1920 x 1080 and 1024
  // x 2048 give 1024 x 1080.
  uint32_t width = UINT32_MAX, height = UINT32_MAX;
  auto take = [&](TextureImpl& target) {
    checkAttachment("CommandList::beginPass", target);
    width = std::min(width, target.desc().width);
    height = std::min(height, target.desc().height);
  };
  for (uint32_t i = 0; i < count; ++i) {
    targets[i] = static_cast<TextureImpl*>(colors[i].texture);
    // Checked apart from the state, because take would accept a depth texture that is in its depth
    // use.
    if (formatInfo(targets[i]->desc().format).depth)
      throwRule("CommandList::beginPass: colour attachment " + std::to_string(i) + " has a depth format");
    take(*targets[i]);
    infos[i] = attachmentOf(*targets[i], colors[i].load == 1);
    // Filled in whichever way the target is loaded; Vulkan ignores it unless the load operation is
    // a clear.
    infos[i].clearValue.color = clearValue(targets[i]->desc().format, colors[i].clear);
  }
  auto* depthTarget = static_cast<TextureImpl*>(depth.texture);
  if (depthTarget) {
    if (!formatInfo(depthTarget->desc().format).depth)
      throwRule("CommandList::beginPass: the depth attachment has no depth format");
    take(*depthTarget);
    depthInfo = attachmentOf(*depthTarget, depth.load == 1);
    depthInfo.clearValue.depthStencil = {depth.depth, depth.stencil};
  }
  if (count == 0 && !depthTarget) throwRule("CommandList::beginPass: the pass has no attachment");
  // The pass fields change only once every check has passed, and before beginRendering, which
  // reads them.
  passColors_ = targets;
  passColorCount_ = count;
  passDepth_ = depthTarget;
  passArea_ = {{0, 0}, {width, height}};
  beginRendering(infos, depthTarget ? &depthInfo : nullptr);
}

void CommandListImpl::endPass() {
  if (passOpen_) endRendering();
}

// Outside a pass, a clear is a rendering that only clears its one attachment; inside, a clear of an attachment of
// the pass clears it in place.
void CommandListImpl::clearColor(Texture& texture, const float color[4]) {
  auto& target = static_cast<TextureImpl&>(texture);
  // Tested first because checkAttachment alone would let a depth texture in its depth use through.
  if (formatInfo(target.desc().format).depth)
    throwRule("CommandList::clearColor: the texture is not in its render-target use (declare UseRenderTarget first)");
  checkAttachment("CommandList::clearColor", target);
  // Flushing can end the pass for good, so it comes before passOpen_ is read to choose between the
  // two ways of clearing.
  tracker_.flush();
  VkClearColorValue value = clearValue(target.desc().format, color);
  for (uint32_t i = 0; passOpen_ && i < passColorCount_; ++i) {
    if (passColors_[i] != &target) continue;
    // The index is the target's place among the pass's colour attachments, which is how Vulkan
    // finds the image to clear.
    VkClearAttachment clear{VK_IMAGE_ASPECT_COLOR_BIT, i, {}};
    clear.clearValue.color = value;
    // Vulkan keeps the rectangle within the rendering's area, so in a pass with a smaller target,
    // only that shared area is cleared. A clear outside the pass covers the whole texture.
    VkClearRect rect{passArea_, 0, 1};
    vkCmdClearAttachments(buffer_, 1, &clear, 1, &rect);
    return;
  }
  outsidePass([&] {
    VkRenderingAttachmentInfo attachment = attachmentOf(target, true);
    attachment.clearValue.color = value;
    VkRenderingInfo info = wholeTarget(target);
    info.colorAttachmentCount = 1;
    info.pColorAttachments = &attachment;
    // The rendering holds no draws: its load operation clears and its store operation keeps the
    // result. Calling Vulkan directly leaves the pass fields alone, so outsidePass can resume the
    // pass that was open.
    vkCmdBeginRendering(buffer_, &info);
    vkCmdEndRendering(buffer_);
  });
}

void CommandListImpl::clearDepth(Texture& texture, float depth, uint8_t stencil) {
  auto& target = static_cast<TextureImpl&>(texture);
  if (!formatInfo(target.desc().format).depth)
    throwRule("CommandList::clearDepth: the texture is not in its depth use (declare UseDepthWrite first)");
  checkAttachment("CommandList::clearDepth", target);
  tracker_.flush();
  // Depth and stencil together for D32S8, else depth only.
  bool stencilToo = target.desc().format == Format::D32S8;
  // The pass has a single depth target, so comparing pointers is enough; a different depth texture
  // is cleared in a rendering of its own.
  if (passOpen_ && passDepth_ == &target) {
    VkImageAspectFlags aspects = VK_IMAGE_ASPECT_DEPTH_BIT;
    if (stencilToo) aspects |= VK_IMAGE_ASPECT_STENCIL_BIT;
    VkClearAttachment clear{aspects, 0, {}};
    clear.clearValue.depthStencil = {depth, stencil};
    VkClearRect rect{passArea_, 0, 1};
    vkCmdClearAttachments(buffer_, 1, &clear, 1, &rect);
    return;
  }
  outsidePass([&] {
    VkRenderingAttachmentInfo attachment = attachmentOf(target, true);
    attachment.clearValue.depthStencil = {depth, stencil};
    VkRenderingInfo info = wholeTarget(target);
    info.pDepthAttachment = &attachment;
    // The same description serves for stencil, as its clear value holds both numbers. For a
    // depth-only format, the stencil value is unused.
    if (stencilToo) info.pStencilAttachment = &attachment;
    vkCmdBeginRendering(buffer_, &info);
    vkCmdEndRendering(buffer_);
  });
}

// The interface's clip space has y up: the viewport is flipped, from its bottom edge with a negative height.
void CommandListImpl::setViewport(const Viewport& v) {
  // For y 0 and height 1080, this gives y 1080 and height -1080.
  VkViewport viewport{v.x, v.y + v.height, v.width, -v.height, v.minDepth, v.maxDepth};
  vkCmdSetViewport(buffer_, 0, 1, &viewport);
  viewportSet_ = true;
}

// Corners left of or above the target are cut at its edge; an inverted rectangle is empty.
void CommandListImpl::setScissor(const Rect& rect) {
  // The size is measured from the cut corner: left -10 and right 50 give offset 0 and width 50.
  // The subtraction is in 64 bits so that extreme corners cannot overflow, and left 80 with right
  // 20 gives -60, raised to 0.
  int32_t left = std::max(rect.left, 0), top = std::max(rect.top, 0);
  VkRect2D scissor{{left, top},
                   {uint32_t(std::max<int64_t>(int64_t(rect.right) - left, 0)),
                    uint32_t(std::max<int64_t>(int64_t(rect.bottom) - top, 0))}};
  vkCmdSetScissor(buffer_, 0, 1, &scissor);
  scissorSet_ = true;
}

void CommandListImpl::setStencilRef(uint8_t value) {
  vkCmdSetStencilReference(buffer_, VK_STENCIL_FACE_FRONT_AND_BACK, value);
}

void CommandListImpl::setBlendFactor(float factor) {
  const float factors[4] = {factor, factor, factor, factor};
  vkCmdSetBlendConstants(buffer_, factors);
}

void CommandListImpl::setVertexBuffers(uint32_t first, const VertexBufferBinding* bindings, uint32_t count) {
  // Keeps the slots within the limit and the count within the fixed arrays below, again without a
  // sum that could wrap.
  if (first > kMaxVertexBuffers || count > kMaxVertexBuffers - first)
    throwRule("setVertexBuffers: at most 8 vertex buffers");
  if (count == 0) return;
  VkBuffer buffers[kMaxVertexBuffers];
  VkDeviceSize offsets[kMaxVertexBuffers], sizes[kMaxVertexBuffers], strides[kMaxVertexBuffers];
  for (uint32_t i = 0; i < count; ++i) {
    const VertexBufferBinding& b = bindings[i];
    if (b.buffer) checkRange("setVertexBuffers", "vertex", *b.buffer, b.offset, b.size);
    // An empty slot is bound as a null handle, for which Vulkan requires offset 0; its given
    // offset and size are not checked or used.
    buffers[i] = b.buffer ? static_cast<BufferImpl*>(b.buffer)->handle() : VK_NULL_HANDLE;
    offsets[i] = b.buffer ? b.offset : 0;
    sizes[i] = b.buffer ? b.size : VK_WHOLE_SIZE;
    strides[i] = b.stride;
  }
  vkCmdBindVertexBuffers2(buffer_, first, count, buffers, offsets, sizes, strides);
}

// Indices are 32-bit.
void CommandListImpl::setIndexBuffer(Buffer& buffer, uint64_t offset, uint32_t size) {
  // The size serves this check only, as the bind call below takes none.
  checkRange("setIndexBuffer", "index", buffer, offset, size);
  if (offset % 4) throwRule("setIndexBuffer: offset " + std::to_string(offset) + " is not a multiple of 4");
  vkCmdBindIndexBuffer(buffer_, static_cast<BufferImpl&>(buffer).handle(), offset, VK_INDEX_TYPE_UINT32);
}

void CommandListImpl::beforeDraw(const char* operation) {
  // A pipeline counts for the rest of the recording, so one bound before beginPass is enough.
  if (!graphicsPipeline_) throwRule(std::string(operation) + ": no graphics pipeline is bound");
  if (!passOpen_) throwRule(std::string(operation) + ": no pass is open (beginPass first)");
  tracker_.flush();
  // Goes through setViewport, so the default is flipped like a viewport set by the caller.
  if (!viewportSet_) setViewport({0, 0, float(passArea_.extent.width), float(passArea_.extent.height), 0, 1});
  if (!scissorSet_) setScissor({0, 0, int32_t(passArea_.extent.width), int32_t(passArea_.extent.height)});
}

void CommandListImpl::drawIndexed(uint32_t indexCount, uint32_t firstIndex, int32_t baseVertex,
                                  uint32_t instanceCount, uint32_t firstInstance) {
  beforeDraw("CommandList::drawIndexed");
  // Vulkan's argument order differs from this method's: the instance count comes second.
  vkCmdDrawIndexed(buffer_, indexCount, instanceCount, firstIndex, baseVertex, firstInstance);
}

void CommandListImpl::draw(uint32_t vertexCount, uint32_t firstVertex, uint32_t instanceCount,
                           uint32_t firstInstance) {
  beforeDraw("CommandList::draw");
  vkCmdDraw(buffer_, vertexCount, instanceCount, firstVertex, firstInstance);
}

void CommandListImpl::dispatch(uint32_t x, uint32_t y, uint32_t z) {
  if (!computePipeline_) throwRule("CommandList::dispatch: no compute pipeline is bound");
  tracker_.flush();
  // An open pass is split around the dispatch, so a dispatch between draws costs an end and a
  // loading restart of the pass.
  outsidePass([&] { vkCmdDispatch(buffer_, x, y, z); });
}

void CommandListImpl::executeIndirect(IndirectSignature&, uint32_t maxCount, Buffer& arguments, uint64_t offset) {
  // Widened before multiplying, so that a large count cannot wrap in 32 bits and pass the check.
  checkRange("executeIndirect", "argument", arguments, offset, uint64_t(maxCount) * IndirectImpl::kStride);
  if (offset % 4) throwRule("executeIndirect: offset " + std::to_string(offset) + " is not a multiple of 4");
  if (maxCount > 1 && !context_.multiDrawIndirect)
    throwRule("executeIndirect: the device draws one indirect command at a time");
  beforeDraw("CommandList::executeIndirect");
  // A count of 0 still goes through the checks and the flush above, so a missing pipeline or pass
  // throws all the same.
  if (maxCount == 0) return;
  // There is no count buffer: exactly maxCount commands are read from the arguments, one stride
  // apart.
  vkCmdDrawIndexedIndirect(buffer_, static_cast<BufferImpl&>(arguments).handle(), offset, maxCount,
                           IndirectImpl::kStride);
}

void CommandListImpl::copyBuffer(Buffer& dst, uint64_t dstOffset, Buffer& src, uint64_t srcOffset, uint64_t bytes) {
  checkRange("copyBuffer", "destination", dst, dstOffset, bytes);
  checkRange("copyBuffer", "source", src, srcOffset, bytes);
  // Vulkan does not allow a copy region of size 0.
  if (bytes == 0) throwRule("copyBuffer: the byte count is 0");
  tracker_.flush();
  VkBufferCopy region{srcOffset, dstOffset, bytes};
  outsidePass([&] {
    vkCmdCopyBuffer(buffer_, static_cast<BufferImpl&>(src).handle(), static_cast<BufferImpl&>(dst).handle(), 1,
                    &region);
  });
}

void CommandListImpl::copyBufferToTexture(Texture& texture, uint32_t mip, Buffer& buffer, const CopyLayout& layout,
                                          uint32_t x, uint32_t y) {
  auto& image = static_cast<TextureImpl&>(texture);
  VkBufferImageCopy region = copyRegion("copyBufferToTexture", image, mip, buffer, layout, x, y);
  tracker_.flush();
  // Read after the flush, so that the copy follows the barriers that bring the mip into this
  // layout.
  VkImageLayout imageLayout = copyLayoutOf("copyBufferToTexture", image, mip, StateCopyDest);
  outsidePass([&] {
    vkCmdCopyBufferToImage(buffer_, static_cast<BufferImpl&>(buffer).handle(), image.handle(), imageLayout, 1,
                           &region);
  });
}

void CommandListImpl::copyTexture(Texture& dst, uint32_t x, uint32_t y, Texture& src, const Rect* rect) {
  auto& to = static_cast<TextureImpl&>(dst);
  auto& from = static_cast<TextureImpl&>(src);
  // Equal formats let the extent and both offsets be in the same texel units, with no conversion.
  if (to.desc().format != from.desc().format) throwRule("copyTexture: the two textures' formats differ");
  // Mip 0 of both; a rectangle's corners are unsigned here.
  uint32_t left = rect ? uint32_t(rect->left) : 0, top = rect ? uint32_t(rect->top) : 0;
  uint32_t right = rect ? uint32_t(rect->right) : src.desc().width;
  uint32_t bottom = rect ? uint32_t(rect->bottom) : src.desc().height;
  // Negative corners turn into huge unsigned values and fail here: left -1 becomes 4294967295,
  // which no right edge exceeds, and right -1 lies past the source's width.
  if (right <= left || bottom <= top || right > src.desc().width || bottom > src.desc().height)
    throwRule("copyTexture: the source rectangle is empty or outside the source");
  uint32_t width = right - left, height = bottom - top;
  // Each origin is tested before it is subtracted, so the unsigned differences cannot wrap. At x
  // 200 in a 256-wide destination, a width of 56 fits and 57 throws.
  if (x > dst.desc().width || width > dst.desc().width - x || y > dst.desc().height || height > dst.desc().height - y)
    throwRule("copyTexture: " + std::to_string(width) + " x " + std::to_string(height) + " at (" + std::to_string(x) +
              ", " + std::to_string(y) + ") is outside the destination");
  tracker_.flush();
  VkImageLayout toLayout = copyLayoutOf("copyTexture", to, 0, StateCopyDest);
  VkImageLayout fromLayout = copyLayoutOf("copyTexture", from, 0, StateCopySource);
  VkImageCopy region{};
  region.srcSubresource = {from.aspect(), 0, 0, 1};
  region.srcOffset = {int32_t(left), int32_t(top), 0};
  region.dstSubresource = {to.aspect(), 0, 0, 1};
  region.dstOffset = {int32_t(x), int32_t(y), 0};
  region.extent = {width, height, 1};
  // One split of the pass covers the copy; the pass resumes only if its attachments are still in
  // their attachment states.
  outsidePass([&] { vkCmdCopyImage(buffer_, from.handle(), fromLayout, to.handle(), toLayout, 1, &region); });
}

void CommandListImpl::copyTextureToBuffer(Buffer& buffer, const CopyLayout& layout, Texture& texture, uint32_t mip) {
  auto& image = static_cast<TextureImpl&>(texture);
  // Reading back starts at the mip's corner; a smaller part is chosen through the layout's width
  // and height.
  VkBufferImageCopy region = copyRegion("copyTextureToBuffer", image, mip, buffer, layout, 0, 0);
  tracker_.flush();
  VkImageLayout imageLayout = copyLayoutOf("copyTextureToBuffer", image, mip, StateCopySource);
  outsidePass([&] {
    vkCmdCopyImageToBuffer(buffer_, image.handle(), imageLayout, static_cast<BufferImpl&>(buffer).handle(), 1,
                           &region);
  });
}

void CommandListImpl::writeTimestamp(TimestampSet& set, uint32_t index) {
  auto& timestamps = static_cast<TimestampImpl&>(set);
  timestamps.checkRange("writeTimestamp", index, 1);
  tracker_.flush();
  // The query is reset first, so that it can be written again in every list.
  outsidePass([&] { vkCmdResetQueryPool(buffer_, timestamps.pool(), index, 1); });
  // Unlike the reset, writing a timestamp is allowed inside a rendering, so the pass may stay
  // open. The stage makes the time that at which all earlier commands have finished.
  vkCmdWriteTimestamp2(buffer_, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, timestamps.pool(), index);
}

void CommandListImpl::resolveTimestamps(TimestampSet& set, uint32_t first, uint32_t count) {
  auto& timestamps = static_cast<TimestampImpl&>(set);
  timestamps.checkRange("resolveTimestamps", first, count);
  if (count == 0) return;
  outsidePass([&] {
    // A query keeps its index as its slot in the readback buffer: query 3 lands at byte 24,
    // whichever first is given. The copy waits for the results, so the queries must have been
    // written.
    vkCmdCopyQueryPoolResults(buffer_, timestamps.pool(), first, count, timestamps.readback().handle(),
                              uint64_t(first) * 8, 8, VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT);
  });
}

void CommandListImpl::writeScopeTimestamp(uint32_t query) {
  // Barriers still pending are recorded first and so fall before the timestamp.
  tracker_.flush();
  vkCmdWriteTimestamp2(buffer_, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, querySet_->pool, query);
}

// Scope n writes timestamps 2n and 2n + 1 of the list's query set.
void CommandListImpl::beginScope(const char* name) {
  uint32_t n = scopes_.begin(name);
  // The query set is taken at the first scope, so a list without scopes holds none and close skips
  // the copy.
  if (!querySet_) querySet_ = timer_.take();
  writeScopeTimestamp(2 * n);
}

// Uses the set that beginScope took. With scope 1 nested in scope 0, the queries are written in
// the order 0, 2, 3, 1.
void CommandListImpl::endScope() { writeScopeTimestamp(2 * scopes_.end() + 1); }

}  // namespace tovrel::rhi::vulkan
