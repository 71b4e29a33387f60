#pragma once
// The length of one host-drawing hook: appends go to a chosen list and the polygons added are
// counted; the time of a drawing for the picture goes to the frame's draw time.
#include <chrono>
#include <cstddef>
#include <vector>

#include "gfx/host_counters.h"
#include "gfx/host_draw_state.h"

namespace kelvarn::gfx {

class HostDrawScope {
 public:
  explicit HostDrawScope(std::vector<HostPolygon>& list, bool timed = true)
      : saved_(host_draw_state().redirect), start_(std::chrono::steady_clock::now()), timed_(timed) {
    host_draw_state().redirect = &list;
    before_ = list.size();
  }
  ~HostDrawScope() {
    host_draw_state().redirect = saved_;
    if (timed_) host_draw_state().draw_ms += elapsed_ms(start_);
  }
  HostDrawScope(const HostDrawScope&) = delete;
  HostDrawScope& operator=(const HostDrawScope&) = delete;
  // Where the drawing appends now, and from which index on the polygons are this hook's.
  void switch_to(std::vector<HostPolygon>& list) {
    host_draw_state().redirect = &list;
    before_ = list.size();
  }
  size_t first() const { return before_; }
  size_t added() const { return host_draw_state().redirect->size() - before_; }

 private:
  std::vector<HostPolygon>* saved_;
  std::chrono::steady_clock::time_point start_;
  bool timed_;
  size_t before_ = 0;
};

}  // namespace kelvarn::gfx
