#pragma once
// Small process and thread services of play: starting the program again, the presenting
// thread's priority and precise sleeps.
#include <cstdint>
#include <string>
#include <vector>

namespace kelvarn::app {

// Starts arguments[0] (an absolute path) with the whole list as its arguments and this process's
// environment, without a shell and without this process's open files beyond the standard
// streams; the new process is not waited for. False for an empty list or when it cannot start.
bool relaunch(const std::vector<std::string>& arguments);

// Raises the calling thread to SDL's high priority; a refusal is ignored.
void raise_thread_priority();

// Sleeps ns nanoseconds on the monotonic clock (resuming after signals); returns at once for 0
// or less.
void sleep_ns(int64_t ns);

}  // namespace kelvarn::app
