/*
 * Starts a detached copy of a program, raises thread priority and sleeps against an absolute
 * deadline.
 */
#include "app/host_process.h"

#include <SDL.h>
#include <spawn.h>
#include <time.h>

#include <cerrno>

extern char** environ;

namespace kelvarn::app {

bool relaunch(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return false;
  std::vector<char*> argv;
  // The pointers borrow from arguments, which outlives the spawn call; posix_spawn wants them
  // non-const.
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  // Only the standard streams go to the new process.
  bool ok = posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
  pid_t child = 0;
  ok = ok && posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  return ok;
}

void raise_thread_priority() { SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH); }

void sleep_ns(int64_t ns) {
  if (ns <= 0) return;
  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  constexpr int64_t kSecond = 1'000'000'000;
  // Carries nanoseconds into seconds: 700,000,000 on the clock plus 2.5 s gives a total of
  // 1,200,000,000, so 3 seconds are added and 200,000,000 ns remain.
  const int64_t total = int64_t(until.tv_nsec) + ns % kSecond;
  until.tv_sec += time_t(ns / kSecond + total / kSecond);
  until.tv_nsec = long(total % kSecond);
  // The deadline is absolute, so a retry after a signal doesn't lengthen the sleep.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

}  // namespace kelvarn::app
