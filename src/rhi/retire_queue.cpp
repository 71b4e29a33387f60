/*
 * Holds retired objects until their fence value completes, then destroys them at once or in
 * measured steps. collect moves finished objects out of pending_, sends the costly ones to
 * budgetList_ and spends the saved-up time budget on that list; releaseWhileWaiting drains the
 * same list during waits. Objects are destroyed outside the lock, so a destructor that calls back
 * into the queue does not deadlock.
 */
#include "rhi/retire_queue.h"

#include <algorithm>

namespace tovrel::rhi {
namespace {

constexpr double kFrameMs = 16.667;
constexpr size_t kManyReady = 64;  // this many ready at once are paced whatever their kind

bool heavy(const Object& object) {
  ObjectKind kind = object.kind();
  return kind == ObjectKind::Buffer || kind == ObjectKind::Texture || kind == ObjectKind::Pipeline;
}

}  // namespace

RetireQueue::RetireQueue(double budgetCapMs, Clock clock) : budgetCapMs_(budgetCapMs), clock_(std::move(clock)) {}

void RetireQueue::retire(std::shared_ptr<Object>&& object, uint64_t value) {
  std::lock_guard guard(lock_);
  pending_.emplace_back(value, std::move(object));
}

std::shared_ptr<Object> RetireQueue::takeLast() {
  std::lock_guard guard(lock_);
  if (budgetList_.empty()) return nullptr;
  std::shared_ptr<Object> last = std::move(budgetList_.back());
  budgetList_.pop_back();
  ++released_;
  return last;
}

void RetireQueue::collect(uint64_t completed) {
  std::vector<std::shared_ptr<Object>> ready;
  {
    std::lock_guard guard(lock_);
    // Looks only at the front, so an object also waits for those retired before it.
    while (!pending_.empty() && pending_.front().first <= completed) {
      ready.push_back(std::move(pending_.front().second));
      pending_.pop_front();
    }
  }
  {
    std::lock_guard guard(lock_);
    for (auto& object : ready) {
      if (!object) continue;
      // Only a sole owner's release destroys the object, so only those are paced. Moved-out slots
      // stay in `ready`, which keeps its size constant through the loop.
      if ((heavy(*object) || ready.size() >= kManyReady) && object.use_count() == 1 && !object->isSwapchainBuffer())
        budgetList_.push_back(std::move(object));
    }
  }
  ready.clear();  // objects held elsewhere lose one owner; small sole-owned ones go now

  {
    std::lock_guard guard(lock_);
    uint64_t now = clock_();
    // The first call only records the time, leaving the budget at 0. Later the budget grows with
    // elapsed time: with a cap of 2 ms, 8.3335 ms adds 1 ms, and it never exceeds the cap.
    if (lastCollectionNs_)
      budgetMs_ = std::min(budgetCapMs_, budgetMs_ + double(now - *lastCollectionNs_) / 1e6 * budgetCapMs_ / kFrameMs);
    lastCollectionNs_ = now;
    if (budgetList_.empty() || budgetCapMs_ <= 0 || budgetMs_ <= 0) return;
    ++pacedPasses_;
  }
  uint64_t start = clock_();
  double measuredMs = 0;
  // The test comes last, so a pass with budget left destroys at least one object, however long it
  // takes.
  do {
    std::shared_ptr<Object> object = takeLast();
    if (!object) break;
    object.reset();
    measuredMs = double(clock_() - start) / 1e6;
  } while (budgetMs_ > measuredMs);
  std::lock_guard guard(lock_);
  // An overrun makes the budget negative, and later passes must first earn that time back.
  budgetMs_ -= measuredMs;
}

void RetireQueue::releaseWhileWaiting(const std::function<bool()>& stillWaiting) {
  while (stillWaiting()) {
    std::shared_ptr<Object> object = takeLast();
    if (!object) return;
    {
      std::lock_guard guard(lock_);
      ++releasedWhileWaiting_;
    }
    object.reset();
  }
}

// Swapping into locals lets the objects be destroyed after the lock is released, when the function
// returns.
void RetireQueue::releaseAll() {
  std::deque<std::pair<uint64_t, std::shared_ptr<Object>>> pending;
  std::vector<std::shared_ptr<Object>> budgetList;
  {
    std::lock_guard guard(lock_);
    pending.swap(pending_);
    budgetList.swap(budgetList_);
  }
}

RetireStats RetireQueue::stats() {
  std::lock_guard guard(lock_);
  return {pending_.size(), budgetList_.size(), released_, releasedWhileWaiting_, pacedPasses_};
}

}  // namespace tovrel::rhi
