#pragma once
// The device's command lists: every one made lives as long as the pool; free ones are lent last in, first out.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tovrel::rhi {

template <typename List>
class ListPool {
 public:
  // The most recently freed list, or a new one from `make`.
  List& take(const std::function<std::unique_ptr<List>()>& make) {
    std::lock_guard guard(lock_);
    if (!free_.empty()) {
      List* list = free_.back();
      free_.pop_back();
      return *list;
    }
    all_.push_back(make());
    return *all_.back();
  }

  void give(List& list) {
    std::lock_guard guard(lock_);
    free_.push_back(&list);
  }

  void clear() {
    std::lock_guard guard(lock_);
    free_.clear();
    all_.clear();
  }

  size_t made() {
    std::lock_guard guard(lock_);
    return all_.size();
  }

 private:
  std::mutex lock_;
  std::vector<std::unique_ptr<List>> all_;
  std::vector<List*> free_;
};

}  // namespace tovrel::rhi
