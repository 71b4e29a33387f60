/*
 * Submits work to one Vulkan queue and numbers each submission on a timeline semaphore, so that a
 * plain integer tells whether the GPU has finished it. A caller takes an allocator, records into
 * its buffer, then hands the index to execute(), or to freeAllocator() when nothing is submitted.
 * The value execute() returns is stored beside the allocator, and takeAllocator() weighs it
 * against completed() before it resets a pool. One lock guards the ring of allocators, another the
 * queue and its counter.
 */
#include "rhi/vulkan/vk_queue.h"

#include "rhi/allocator_choice.h"

namespace tovrel::rhi::vulkan {
namespace {

constexpr uint64_t kWaitSliceNs = 250'000'000;

}  // namespace

Queue::Queue(VulkanContext& context) : context_(context) {
  VkSemaphoreTypeCreateInfo type{VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO};
  type.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
  type.initialValue = 0;
  VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO, &type};
  TOVREL_VK(context_, vkCreateSemaphore(context_.device, &info, nullptr, &fence_));
}

// Nothing here waits, so the GPU must be done with every command buffer and with the fence before
// this runs.
Queue::~Queue() {
  for (auto& [allocator, value] : allocators_) vkDestroyCommandPool(context_.device, allocator.pool, nullptr);
  vkDestroySemaphore(context_.device, fence_, nullptr);
}

size_t Queue::takeAllocator(Allocator& out) {
  std::lock_guard guard(allocatorLock_);
  uint64_t done = completed();
  std::vector<uint64_t> values;
  for (auto& entry : allocators_) values.push_back(entry.second);
  std::optional<size_t> which = chooseAllocator(values, done);
  if (!which) {
    Allocator made;
    VkCommandPoolCreateInfo info{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    info.queueFamilyIndex = context_.queueFamily;
    TOVREL_VK(context_, vkCreateCommandPool(context_.device, &info, nullptr, &made.pool));
    VkCommandBufferAllocateInfo buffer{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    buffer.commandPool = made.pool;
    buffer.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    buffer.commandBufferCount = 1;
    VkResult result = vkAllocateCommandBuffers(context_.device, &buffer, &made.buffer);
    if (result < 0) {
      vkDestroyCommandPool(context_.device, made.pool, nullptr);
      context_.fail(result, "vkAllocateCommandBuffers(context_.device, &buffer, &made.buffer)");
    }
    // The 0 is only a placeholder: kRecording replaces it below, under the same lock.
    allocators_.emplace_back(made, 0);
    which = allocators_.size() - 1;
  }
  // Bound only after the possible emplace_back, because growth of the vector would invalidate an
  // earlier reference.
  auto& entry = allocators_[*which];
  TOVREL_VK(context_, vkResetCommandPool(context_.device, entry.first.pool, 0));
  entry.second = kRecording;
  out = entry.first;
  return *which;
}

void Queue::freeAllocator(size_t index) {
  std::lock_guard guard(allocatorLock_);
  // The counter starts at 0, so this value counts as reached at once.
  allocators_[index].second = 0;
}

uint64_t Queue::submit(const VkCommandBufferSubmitInfo* buffer, VkSemaphore wait, VkSemaphore signal) {
  std::lock_guard guard(submitLock_);
  // Timeline values must rise in submission order, so the lock covers both the choice of the value
  // and the submit. With lastValue_ at 7, this submission signals 8.
  uint64_t value = lastValue_ + 1;
  VkSemaphoreSubmitInfo signals[2] = {{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO},
                                      {VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO}};
  signals[0].semaphore = fence_;
  signals[0].value = value;
  signals[0].stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  signals[1].semaphore = signal;
  signals[1].stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  VkSemaphoreSubmitInfo waitInfo{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
  waitInfo.semaphore = wait;
  waitInfo.stageMask = VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT;
  VkSubmitInfo2 info{VK_STRUCTURE_TYPE_SUBMIT_INFO_2};
  // The arrays are filled in either way; the counts decide what Vulkan reads. Without a second
  // semaphore only the fence is signalled.
  info.waitSemaphoreInfoCount = wait ? 1 : 0;
  info.pWaitSemaphoreInfos = &waitInfo;
  info.commandBufferInfoCount = buffer ? 1 : 0;
  info.pCommandBufferInfos = buffer;
  info.signalSemaphoreInfoCount = signal ? 2 : 1;
  info.pSignalSemaphoreInfos = signals;
  TOVREL_VK(context_, vkQueueSubmit2(context_.queue, 1, &info, VK_NULL_HANDLE));
  lastValue_ = value;
  return value;
}

uint64_t Queue::execute(size_t allocator, VkSemaphore wait, VkSemaphore signal) {
  VkCommandBufferSubmitInfo buffer{VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO};
  {
    // Another thread's takeAllocator() may grow the vector, so the buffer handle is copied out
    // under the lock. The index itself stays valid because entries are never removed.
    std::lock_guard guard(allocatorLock_);
    buffer.commandBuffer = allocators_[allocator].first.buffer;
  }
  uint64_t value = submit(&buffer, wait, signal);
  std::lock_guard guard(allocatorLock_);
  // Until this store the entry still reads kRecording, even though the work is already on the
  // queue.
  allocators_[allocator].second = value;
  return value;
}

uint64_t Queue::signal() { return submit(nullptr); }

VkResult Queue::present(const VkPresentInfoKHR& info) {
  // Vulkan wants access to a queue serialised, and presenting counts as access, hence the lock
  // that submit() uses.
  std::lock_guard guard(submitLock_);
  return vkQueuePresentKHR(context_.queue, &info);
}

bool Queue::waitFor(uint64_t value, uint64_t timeoutNs) {
  VkSemaphoreWaitInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
  info.semaphoreCount = 1;
  info.pSemaphores = &fence_;
  info.pValues = &value;
  VkResult result = vkWaitSemaphores(context_.device, &info, timeoutNs);
  if (result < 0) context_.fail(result, "vkWaitSemaphores(context_.device, &info, timeoutNs)");
  // A timeout is a positive result, so it gives false rather than a failure.
  return result == VK_SUCCESS;
}

uint64_t Queue::completed() {
  uint64_t value = 0;
  TOVREL_VK(context_, vkGetSemaphoreCounterValue(context_.device, fence_, &value));
  return value;
}

void Queue::waitFor(uint64_t value) {
  VkSemaphoreWaitInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
  info.semaphoreCount = 1;
  info.pSemaphores = &fence_;
  info.pValues = &value;
  for (;;) {
    VkResult result = vkWaitSemaphores(context_.device, &info, kWaitSliceNs);
    if (result == VK_SUCCESS) return;
    if (result < 0) context_.fail(result, "vkWaitSemaphores(context_.device, &info, kWaitSliceNs)");
    if (completed() >= value) return;
  }
}

}  // namespace tovrel::rhi::vulkan
