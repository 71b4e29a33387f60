/*
 * Makes a query pool and a read-back buffer of matching size for a fixed number of timestamps, and
 * checks ranges against that number.
 */
#include "rhi/vulkan/vk_timestamps.h"

#include <string>

#include "rhi/rhi_error.h"

namespace tovrel::rhi::vulkan {

TimestampImpl::TimestampImpl(VulkanContext& context, uint32_t count) : context_(context), count_(count) {
  if (count == 0) throwRule("createTimestampSet: a set of 0 timestamps");
  // Each timestamp takes 8 bytes; widening count first keeps the product from overflowing 32 bits.
  readback_ = std::make_unique<BufferImpl>(
      context, BufferDesc{uint64_t(count) * 8, Memory::MemoryReadback, UseCopyDest, 0, 0, "timestamps"}, nullptr, 0);
  VkQueryPoolCreateInfo info{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
  info.queryType = VK_QUERY_TYPE_TIMESTAMP;
  info.queryCount = count;
  TOVREL_VK(context_, vkCreateQueryPool(context_.device, &info, nullptr, &pool_));
  // Vulkan requires a query to be reset before it is written.
  vkResetQueryPool(context_.device, pool_, 0, count);
}

TimestampImpl::~TimestampImpl() { vkDestroyQueryPool(context_.device, pool_, nullptr); }

void TimestampImpl::checkRange(const char* operation, uint32_t first, uint32_t count) const {
  // Subtracting avoids the wrap of first + count: with 8 timestamps, 6 and 2 pass, 6 and 3 fail.
  if (first > count_ || count > count_ - first)
    throwRule(std::string(operation) + ": timestamps " + std::to_string(first) + " to " +
              std::to_string(uint64_t(first) + count) + " are past the set's " + std::to_string(count_));
}

}  // namespace tovrel::rhi::vulkan
