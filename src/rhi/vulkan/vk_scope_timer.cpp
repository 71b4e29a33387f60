/*
 * Lends out timestamp query sets and turns the results of finished command lists into timings. A
 * set goes from take() either back through give(), or through submitted() into a queue of records
 * that timings() drains once the fence has passed them. Both ways end in the free list, so sets
 * are recycled rather than destroyed until the timer goes. One lock covers the three containers.
 */
#include "rhi/vulkan/vk_scope_timer.h"

#include <algorithm>
#include <cstring>

namespace tovrel::rhi::vulkan {

ScopeTimer::~ScopeTimer() {
  for (auto& set : made_) vkDestroyQueryPool(context_.device, set->pool, nullptr);
}

ScopeTimer::QuerySet* ScopeTimer::take() {
  std::lock_guard guard(lock_);
  QuerySet* set = nullptr;
  if (!free_.empty()) {
    set = free_.back();
    free_.pop_back();
  } else {
    auto made = std::make_unique<QuerySet>();
    // Each scope has two timestamps of 8 bytes, hence 16 bytes per scope.
    made->readback = std::make_unique<BufferImpl>(
        context_, BufferDesc{2 * kMaxScopesPerList * 8, Memory::MemoryReadback, UseCopyDest, 0, 0, "scope timestamps"},
        nullptr, 0);
    VkQueryPoolCreateInfo info{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
    info.queryType = VK_QUERY_TYPE_TIMESTAMP;
    info.queryCount = 2 * kMaxScopesPerList;
    TOVREL_VK(context_, vkCreateQueryPool(context_.device, &info, nullptr, &made->pool));
    set = made.get();
    made_.push_back(std::move(made));
  }
  // Queries must be reset before they are written again. The host may do it here because a set is
  // free only if it was never submitted or its fence value has passed.
  vkResetQueryPool(context_.device, set->pool, 0, 2 * kMaxScopesPerList);
  return set;
}

void ScopeTimer::give(QuerySet* set) {
  std::lock_guard guard(lock_);
  free_.push_back(set);
}

void ScopeTimer::submitted(QuerySet* set, const char* const* names, uint32_t count, uint64_t fenceValue) {
  std::lock_guard guard(lock_);
  Record record{set, {}, count, fenceValue};
  // Only the pointers are copied, so the strings must live until timings() has read them; count
  // may not exceed kMaxScopesPerList.
  std::copy(names, names + count, record.names);
  pending_.push_back(record);
}

bool ScopeTimer::calibrate(Calibration& out) {
  if (!context_.calibratedTimestamps || frequency_ == 0) return false;
  auto get = reinterpret_cast<PFN_vkGetCalibratedTimestampsEXT>(
      vkGetDeviceProcAddr(context_.device, "vkGetCalibratedTimestampsEXT"));
  if (!get) return false;
  // The steady clock is CLOCK_MONOTONIC here.
  VkCalibratedTimestampInfoEXT infos[2] = {{VK_STRUCTURE_TYPE_CALIBRATED_TIMESTAMP_INFO_EXT},
                                           {VK_STRUCTURE_TYPE_CALIBRATED_TIMESTAMP_INFO_EXT}};
  infos[0].timeDomain = VK_TIME_DOMAIN_DEVICE_EXT;
  infos[1].timeDomain = VK_TIME_DOMAIN_CLOCK_MONOTONIC_EXT;
  uint64_t values[2] = {};
  uint64_t deviation = 0;
  if (get(context_.device, 2, infos, values, &deviation) != VK_SUCCESS) return false;
  // Device ticks need converting, while CLOCK_MONOTONIC values are nanoseconds already.
  out = {ticksToNs(values[0], frequency_), values[1]};
  return true;
}

void ScopeTimer::timings(uint64_t completed, std::vector<ScopeTiming>& out) {
  std::lock_guard guard(lock_);
  Calibration calibration{};
  bool calibrated = false, asked = false;
  // Stops at the first unfinished record: with fence values 5, 6 and 9 and completed at 6, two are
  // read.
  while (!pending_.empty() && pending_.front().fenceValue <= completed) {
    const Record& record = pending_.front();
    // One calibration serves the whole call, and none is made when no record is ready.
    if (!asked) {
      calibrated = calibrate(calibration);
      asked = true;
    }
    uint64_t ticks[2 * kMaxScopesPerList];
    // Three scopes copy 48 bytes, which are six ticks.
    std::memcpy(ticks, record.set->readback->mapped(), size_t(record.count) * 16);
    appendScopeTimings(record.names, record.count, ticks, record.fenceValue, frequency_,
                       calibrated ? &calibration : nullptr, out);
    free_.push_back(record.set);
    // Comes last because record refers to the front element.
    pending_.pop_front();
  }
}

}  // namespace tovrel::rhi::vulkan
