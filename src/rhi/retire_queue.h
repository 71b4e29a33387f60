#pragma once
// Objects the GPU may still use wait here for their fence value; heavy ones are then destroyed within a budget of
// milliseconds per 60 Hz frame, so that freeing GPU memory does not stall a frame.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "rhi/rhi_objects.h"
#include "rhi/rhi_types.h"

namespace tovrel::rhi {

class RetireQueue {
 public:
  using Clock = std::function<uint64_t()>;  // steady clock in nanoseconds

  RetireQueue(double budgetCapMs, Clock clock);

  void retire(std::shared_ptr<Object>&& object, uint64_t value);
  // Lets the objects whose value `completed` reached go, destroying heavy ones within the budget.
  void collect(uint64_t completed);
  // Destroys objects of the budget list while `stillWaiting` holds (time a wait would spend blocked).
  void releaseWhileWaiting(const std::function<bool()>& stillWaiting);
  // Drops everything at once, fence values and budget aside.
  void releaseAll();
  RetireStats stats();

 private:
  std::shared_ptr<Object> takeLast();

  std::mutex lock_;
  std::deque<std::pair<uint64_t, std::shared_ptr<Object>>> pending_;
  std::vector<std::shared_ptr<Object>> budgetList_;
  uint64_t released_ = 0;
  uint64_t releasedWhileWaiting_ = 0;
  uint64_t pacedPasses_ = 0;
  double budgetCapMs_;
  Clock clock_;
  std::optional<uint64_t> lastCollectionNs_;
  double budgetMs_ = 0;
};

}  // namespace tovrel::rhi
