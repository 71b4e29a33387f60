#pragma once
// The device's one queue with its fence, a timeline semaphore: every submission and signal takes the next value.
// Command allocators (a command pool with one primary buffer each) are reused in a ring guarded by those values.
#include <vulkan/vulkan.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "rhi/vulkan/vk_context.h"

namespace tovrel::rhi::vulkan {

class Queue {
 public:
  explicit Queue(VulkanContext& context);
  ~Queue();
  Queue(const Queue&) = delete;
  Queue& operator=(const Queue&) = delete;

  struct Allocator {
    VkCommandPool pool = VK_NULL_HANDLE;
    VkCommandBuffer buffer = VK_NULL_HANDLE;
  };

  // An allocator reset for recording, and its index in the ring.
  size_t takeAllocator(Allocator& out);
  // Gives an allocator back without a submission.
  void freeAllocator(size_t index);
  // Submits a recorded buffer of an allocator; returns the value that its completion signals. The buffer may wait
  // for a binary semaphore (at its copies) and signal another.
  uint64_t execute(size_t allocator, VkSemaphore wait = VK_NULL_HANDLE, VkSemaphore signal = VK_NULL_HANDLE);
  // Presents on the queue, between submissions.
  VkResult present(const VkPresentInfoKHR& info);
  // An empty submission that signals the next value.
  uint64_t signal();
  uint64_t completed();
  // Blocks until the fence reaches the value, polling every 250 ms so that a lost device cannot hang the wait.
  void waitFor(uint64_t value);
  // Waits at most `timeoutNs` for the value; true when the fence reached it.
  bool waitFor(uint64_t value, uint64_t timeoutNs);

 private:
  uint64_t submit(const VkCommandBufferSubmitInfo* buffer, VkSemaphore wait = VK_NULL_HANDLE,
                  VkSemaphore signal = VK_NULL_HANDLE);

  VulkanContext& context_;
  VkSemaphore fence_ = VK_NULL_HANDLE;
  std::atomic<uint64_t> lastValue_{0};
  std::mutex submitLock_;
  std::mutex allocatorLock_;
  std::vector<std::pair<Allocator, uint64_t>> allocators_;
};

}  // namespace tovrel::rhi::vulkan
