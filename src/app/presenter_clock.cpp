/*
 * Provides the play clock from std::chrono::steady_clock, so changing the host's date does not
 * shift deadlines.
 */
#include "app/presenter_clock.h"

#include <chrono>
#include "app/host_process.h"

namespace kelvarn::app {

namespace {

inline void cpu_pause() {
#if defined(__x86_64__) || defined(__i386__)
  // Other processors poll without a hint.
  __builtin_ia32_pause();
#endif
}

class SteadyClock final : public PresenterClock {
 public:
  int64_t now_ns() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void sleep_ns(int64_t ns) override {
    // The qualifier reaches the host's function; the bare name would call this method again.
    app::sleep_ns(ns);
  }
  void spin_until(int64_t time) override {
    while (now_ns() < time) cpu_pause();
  }
};

}  // namespace

PresenterClock& steady_presenter_clock() {
  // Created on the first call and shared by all callers.
  static SteadyClock clock;
  return clock;
}

}  // namespace kelvarn::app
