#pragma once
// A clock for the pacing tests: time moves only when the code under test sleeps or spins, or
// when a test (or a fake standing for slow work) advances it.
#include <cstdint>

#include "app/presenter_clock.h"

namespace kelvarn::test {

class VirtualClock final : public app::PresenterClock {
 public:
  int64_t now_ns() override { return now_; }
  void sleep_ns(int64_t ns) override {
    if (ns > 0) now_ += ns + sleep_overshoot_ns;
    sleeps += 1;
  }
  void spin_until(int64_t time) override {
    if (time > now_) now_ = time;
    spins += 1;
  }
  void advance(int64_t ns) { now_ += ns; }
  void set(int64_t time) { now_ = time; }

  int64_t sleep_overshoot_ns = 0;  // how late every sleep wakes, as a real one does
  int32_t sleeps = 0;
  int32_t spins = 0;

 private:
  int64_t now_ = 1'000'000'000;
};

}  // namespace kelvarn::test
