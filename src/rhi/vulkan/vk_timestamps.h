#pragma once
// A plain set of GPU timestamps: a query pool, reset on the host when made, and a read-back buffer it resolves into.
#include <vulkan/vulkan.h>

#include <cstdint>
#include <memory>

#include "rhi/rhi_objects.h"
#include "rhi/vulkan/vk_context.h"
#include "rhi/vulkan/vk_resources.h"

namespace tovrel::rhi::vulkan {

class TimestampImpl final : public TimestampSet {
 public:
  TimestampImpl(VulkanContext& context, uint32_t count);
  ~TimestampImpl() override;

  uint32_t count() const { return count_; }
  VkQueryPool pool() const { return pool_; }
  BufferImpl& readback() { return *readback_; }
  // Fails unless [first, first + count) lies in the set.
  void checkRange(const char* operation, uint32_t first, uint32_t count) const;

 private:
  VulkanContext& context_;
  uint32_t count_;
  VkQueryPool pool_ = VK_NULL_HANDLE;
  std::unique_ptr<BufferImpl> readback_;
};

}  // namespace tovrel::rhi::vulkan
