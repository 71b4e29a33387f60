/*
 * Receives the debug layer's warnings and errors through a callback and hands them on in two
 * steps. The callback appends to stored_ under the lock, and drain moves that into collected_,
 * which is used without the lock and so belongs to the draining thread. From there raiseErrors
 * throws for the errors, or take gives everything to the caller.
 */
#include "rhi/vulkan/vk_debug_sink.h"

#include <cstdio>
#include <string>

#include "rhi/rhi_error.h"

namespace tovrel::rhi::vulkan {
namespace {

constexpr int32_t kAbort = int32_t(0x80004004u);

}  // namespace

DebugSink::~DebugSink() {
  // The messenger is destroyed through instance_, so the sink has to go before its instance does.
  if (!messenger_) return;
  auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
      vkGetInstanceProcAddr(instance_, "vkDestroyDebugUtilsMessengerEXT"));
  if (destroy) destroy(instance_, messenger_, nullptr);
}

void DebugSink::start(VkInstance instance, bool raise) {
  auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
      vkGetInstanceProcAddr(instance, "vkCreateDebugUtilsMessengerEXT"));
  if (!create) return;
  VkDebugUtilsMessengerCreateInfoEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
  info.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
  // Performance advice is left out: GENERAL layouts for read sets are chosen on purpose.
  info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
  info.pfnUserCallback = &DebugSink::receive;
  // The callback gets this address back as its self argument, so the sink must stay where it is
  // while the messenger lives.
  info.pUserData = this;
  // Without a messenger the sink stays empty, as when the debug layer is not installed.
  if (create(instance, &info, nullptr, &messenger_) != VK_SUCCESS) messenger_ = VK_NULL_HANDLE;
  instance_ = instance;
  raise_ = raise;
}

VkBool32 VKAPI_CALL DebugSink::receive(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                       VkDebugUtilsMessageTypeFlagsEXT, const VkDebugUtilsMessengerCallbackDataEXT* data,
                                       void* self) {
  bool error = severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
  bool warning = severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT;
  if (!error && !warning) return VK_FALSE;  // info and verbose are dropped
  auto& sink = *static_cast<DebugSink*>(self);
  std::lock_guard guard(sink.lock_);
  // Past the limit messages are only counted, which bounds the memory used if nobody drains. With
  // 100,003 messages before a drain, 100,000 are stored and discarded_ becomes 3.
  if (sink.stored_.size() >= kMessageLimit) {
    ++sink.discarded_;
    return VK_FALSE;
  }
  std::string text = error ? "error " : "warning ";
  text += std::to_string(data->messageIdNumber) + ": " + (data->pMessage ? data->pMessage : "");
  sink.stored_.push_back({error, data->messageIdNumber, std::move(text)});
  // VK_FALSE lets the Vulkan call that caused the message go on; errors are thrown later, by
  // raiseErrors, and not through the driver.
  return VK_FALSE;
}

void DebugSink::drain() {
  std::lock_guard guard(lock_);
  for (auto& message : stored_) collected_.push_back(std::move(message));
  stored_.clear();
  // discarded_ is a running total, so comparing it with the last reported total adds one line per
  // drain that saw new losses, not one per drain.
  if (discarded_ > discardedReported_) {
    collected_.push_back({true, 0, "the debug layer's message limit was reached and messages were discarded"});
    discardedReported_ = discarded_;
  }
}

void DebugSink::raiseErrors() {
  if (!raise_) return;
  std::string first;
  long long errors = 0;
  std::vector<DebugMessage> kept;
  // Warnings stay collected for take, while errors leave the collection, so the same error is not
  // thrown twice.
  for (auto& message : collected_) {
    if (!message.isError) {
      kept.push_back(std::move(message));
      continue;
    }
    if (errors++ == 0) first = message.text;
  }
  collected_ = std::move(kept);
  if (errors == 0) return;
  char text[400];
  // The first message is cut to 300 characters, which leaves room in the 400 for the fixed words
  // and the count.
  std::snprintf(text, sizeof text, "the debug layer: %lld error(s), the first is %.300s", errors, first.c_str());
  CallPlace at = CallPlace::current();
  throw Error(errorMessage(text, kAbort, at.file_name(), int(at.line())), kAbort, false, 0, nullptr);
}

std::vector<DebugMessage> DebugSink::take() {
  drain();
  std::vector<DebugMessage> out;
  out.swap(collected_);
  return out;
}

}  // namespace tovrel::rhi::vulkan
