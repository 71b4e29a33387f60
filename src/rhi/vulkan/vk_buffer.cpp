/*
 * Creates a Vulkan buffer with a memory allocation of its own and releases both at the end of its
 * life. Rule checks come first, then buffer, memory, binding and, for upload and read-back memory,
 * a mapping that stays open for the object's life.
 */
#include "rhi/vulkan/vk_resources.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "rhi/rhi_error.h"
#include "rhi/vulkan/vk_memory.h"
#include "rhi/vulkan/vk_shader_heap.h"

namespace tovrel::rhi::vulkan {
namespace {

std::string label(const char* name) { return name ? name : "?"; }

}  // namespace

BufferImpl::BufferImpl(VulkanContext& context, const BufferDesc& desc, const void* initial, size_t initialBytes)
    : context_(context) {
  desc_ = desc;
  state_ = stateForUse(desc.initialUse);
  if (desc.size == 0) throwRule("createBuffer '" + label(desc.name) + "': the size is 0");
  bool host = desc.memory == Memory::MemoryUpload || desc.memory == Memory::MemoryReadback;
  if (initial && initialBytes && !host)
    throwRule("createBuffer '" + label(desc.name) + "': initial bytes need upload or read-back memory");
  // Too large a size is reported as running out of memory, before any Vulkan object exists.
  if (desc.size > context.maxBufferSize)
    throwOutOfMemory(VK_ERROR_OUT_OF_DEVICE_MEMORY, desc.name, "a buffer", desc.size);

  VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  info.size = desc.size;
  // The usage flags do not follow desc.uses, so the tracker can move the buffer between copy,
  // vertex, index, storage and indirect use. Uniform usage is absent; constants are read as
  // storage.
  info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_VERTEX_BUFFER_BIT |
               VK_BUFFER_USAGE_INDEX_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT |
               VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  TOVREL_VK(context_, vkCreateBuffer(context_.device, &info, nullptr, &buffer_));
  // A constructor that throws gets no destructor call, so the catch block must release what was
  // made so far.
  try {
    VkMemoryRequirements needs;
    vkGetBufferMemoryRequirements(context_.device, buffer_, &needs);
    memory_ = allocateMemory(context_, needs, desc.memory, desc.name, "a buffer", desc.size);
    TOVREL_VK(context_, vkBindBufferMemory(context_.device, buffer_, memory_, 0));
    if (host) {
      TOVREL_VK(context_, vkMapMemory(context_.device, memory_, 0, VK_WHOLE_SIZE, 0, &mapped_));
      // The smaller size wins: 1024 initial bytes for a 256-byte buffer copy 256. Bytes beyond a
      // shorter source are left unwritten.
      if (initial && initialBytes) std::memcpy(mapped_, initial, size_t(std::min<uint64_t>(desc.size, initialBytes)));
    }
  } catch (...) {
    vkDestroyBuffer(context_.device, buffer_, nullptr);
    vkFreeMemory(context_.device, memory_, nullptr);
    throw;
  }
  context_.name(VK_OBJECT_TYPE_BUFFER, uint64_t(buffer_), desc.name);
}

BufferImpl::~BufferImpl() {
  // The heap must drop the handle while it is still valid, as Vulkan may give the same value to a
  // later buffer.
  if (context_.heap) context_.heap->forgetBuffer(buffer_);
  vkDestroyBuffer(context_.device, buffer_, nullptr);
  // Freeing the memory also ends its mapping, so mapped() pointers die here. The GPU must be done
  // with the buffer by then.
  vkFreeMemory(context_.device, memory_, nullptr);
}

}  // namespace tovrel::rhi::vulkan
