#pragma once
// The debug layer's messages: a messenger fills the sink's own store, which the thread that submits, waits and
// presents drains and raises.
#include <vulkan/vulkan.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "rhi/rhi_types.h"

namespace tovrel::rhi::vulkan {

class DebugSink {
 public:
  static constexpr uint64_t kMessageLimit = 100000;  // messages stored between two drains

  DebugSink() = default;
  ~DebugSink();
  DebugSink(const DebugSink&) = delete;
  DebugSink& operator=(const DebugSink&) = delete;

  // Starts the messenger on an instance made with the debug layer.
  void start(VkInstance instance, bool raise);
  bool on() const { return messenger_ != VK_NULL_HANDLE; }

  // Moves the stored messages into the collection, adding the limit line when messages were discarded.
  void drain();
  // After a drain: throws the first collected error unless the sink only collects.
  void raiseErrors();
  std::vector<DebugMessage> take();

 private:
  static VkBool32 VKAPI_CALL receive(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                     VkDebugUtilsMessageTypeFlagsEXT types,
                                     const VkDebugUtilsMessengerCallbackDataEXT* data, void* self);

  VkInstance instance_ = VK_NULL_HANDLE;
  VkDebugUtilsMessengerEXT messenger_ = VK_NULL_HANDLE;
  bool raise_ = true;
  std::mutex lock_;
  std::vector<DebugMessage> stored_;
  uint64_t discarded_ = 0;
  uint64_t discardedReported_ = 0;
  std::vector<DebugMessage> collected_;
};

}  // namespace tovrel::rhi::vulkan
