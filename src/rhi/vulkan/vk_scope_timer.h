#pragma once
// The query sets that command lists write their scopes into, and the records of submitted scopes until their
// timings are read.
#include <vulkan/vulkan.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "rhi/scope_rules.h"
#include "rhi/vulkan/vk_context.h"
#include "rhi/vulkan/vk_resources.h"

namespace tovrel::rhi::vulkan {

class ScopeTimer {
 public:
  // Two timestamps per scope.
  struct QuerySet {
    VkQueryPool pool = VK_NULL_HANDLE;
    std::unique_ptr<BufferImpl> readback;
  };

  ScopeTimer(VulkanContext& context, uint64_t frequency) : context_(context), frequency_(frequency) {}
  ~ScopeTimer();
  ScopeTimer(const ScopeTimer&) = delete;
  ScopeTimer& operator=(const ScopeTimer&) = delete;

  // The most recently freed set, or a new one; its queries are reset on the host.
  QuerySet* take();
  // A set given back unresolved (its list was given up).
  void give(QuerySet* set);
  // A submitted list's scopes, timed once the fence reaches `fenceValue`.
  void submitted(QuerySet* set, const char* const* names, uint32_t count, uint64_t fenceValue);
  // Appends the timings of every record whose fence value `completed` has reached, in submission order.
  void timings(uint64_t completed, std::vector<ScopeTiming>& out);

 private:
  struct Record {
    QuerySet* set;
    const char* names[kMaxScopesPerList];
    uint32_t count;
    uint64_t fenceValue;
  };
  // A GPU and a CPU (steady clock) time of one moment, when the device can tell.
  bool calibrate(Calibration& out);

  VulkanContext& context_;
  uint64_t frequency_;
  std::mutex lock_;
  std::vector<std::unique_ptr<QuerySet>> made_;
  std::vector<QuerySet*> free_;
  std::deque<Record> pending_;
};

}  // namespace tovrel::rhi::vulkan
