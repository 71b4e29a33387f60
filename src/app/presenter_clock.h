#pragma once
// The clock play paces its fields by: nanoseconds of a monotonic clock, a sleep, and a spin to an
// exact time for the last stretch before a present, where a sleep wakes too late.
#include <cstdint>

namespace kelvarn::app {

class PresenterClock {
 public:
  virtual ~PresenterClock() = default;
  virtual int64_t now_ns() = 0;
  // Sleeps about ns nanoseconds (nothing when ns is 0 or less).
  virtual void sleep_ns(int64_t ns) = 0;
  // Returns once now_ns() has reached time, busy-waiting with the CPU's pause hint.
  virtual void spin_until(int64_t time) = 0;
};

// The steady clock of the host.
PresenterClock& steady_presenter_clock();

}  // namespace kelvarn::app
