/*
 * Writes image views and storage buffers into a run of shader heap entries, taken in the
 * constructor and given back in the destructor. Each write checks its index against the run and
 * goes to heap entry first_ + index; a null resource writes a default entry, which empties the
 * slot.
 */
#include "rhi/vulkan/vk_descriptor_set.h"

#include <string>

#include "rhi/format_table.h"
#include "rhi/rhi_error.h"
#include "rhi/vulkan/vk_resources.h"

namespace tovrel::rhi::vulkan {

DescriptorSetImpl::DescriptorSetImpl(ShaderHeap& heap, uint32_t entries)
    : heap_(heap), count_(entries), first_(heap.ranges().take(entries)) {}

DescriptorSetImpl::~DescriptorSetImpl() { heap_.ranges().give(first_, count_); }

void DescriptorSetImpl::checkIndex(const char* operation, uint32_t index) const {
  if (index >= count_)
    throwRule(std::string("DescriptorSet::") + operation + ": index " + std::to_string(index) + " is past the " +
              std::to_string(count_) + " entries of the set");
}

void DescriptorSetImpl::set(uint32_t index, Texture* texture, TextureView view, bool storage) {
  checkIndex("set", index);
  ShaderHeap::Entry entry;
  if (texture) {
    // The storage flag picks both the kind of view and the field that holds it; the other field
    // keeps its default.
    VkImageView made = static_cast<TextureImpl*>(texture)->view(view.mip, storage);
    (storage ? entry.storage : entry.sampled) = made;
    entry.integer = formatInfo(texture->desc().format).integer;
  }
  heap_.write(first_ + index, entry);
}

void DescriptorSetImpl::setBuffer(uint32_t index, Buffer* buffer, uint32_t elements, uint32_t stride, bool) {
  checkIndex("setBuffer", index);
  // The limit applies to the heap index, so the same index can pass in one set and fail in a set
  // placed higher.
  if (first_ + index >= kHeapBuffers)
    throwRule("DescriptorSet::setBuffer: heap index " + std::to_string(first_ + index) + " is past the " +
              std::to_string(kHeapBuffers) + " storage buffers of the heap");
  ShaderHeap::Entry entry;
  if (buffer) {
    // Stride 0 is a raw view of 32-bit words.
    uint64_t bytes = uint64_t(elements) * (stride ? stride : 4);
    // With stride 0, 16 elements make 64 bytes. The product is taken in 64 bits, so a large count
    // cannot wrap round and slip under the buffer's size.
    if (bytes == 0 || bytes > buffer->desc().size)
      throwRule("DescriptorSet::setBuffer: " + std::to_string(bytes) + " bytes of a " +
                std::to_string(buffer->desc().size) + "-byte buffer");
    entry.buffer = static_cast<BufferImpl*>(buffer)->handle();
    entry.range = bytes;
  }
  heap_.write(first_ + index, entry);
}

}  // namespace tovrel::rhi::vulkan
