// Starting the program again, thread priority and sleeps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/host_process.h"
#include "support/temp_dir.h"

namespace kelvarn::app {
namespace {

// Waits up to ten seconds for a file the child process writes.
bool appears(const std::filesystem::path& file) {
  for (int k = 0; k < 1000; ++k) {
    if (std::filesystem::exists(file)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(HostRelaunch, StartsTheListWithoutAShellAndWithoutOurFiles) {
  test::TempDir dir;
  const auto out = dir / "out.txt";
  // An open file of ours, not marked close-on-exec: the child must not see it.
  const int fd = ::open((dir / "held").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 3);
  const std::string script = "printf '%s|' \"$1\" >\"$2.tmp\"; if [ -e /proc/self/fd/" + std::to_string(fd) +
                             " ]; then printf inherited >>\"$2.tmp\"; fi; printf \"$KELVARN_RELAUNCH_TEST\" >>\"$2.tmp\";"
                             " mv \"$2.tmp\" \"$2\"";
  ::setenv("KELVARN_RELAUNCH_TEST", "env", 1);
  // Arguments reach the program as they are: no shell expands them.
  EXPECT_TRUE(relaunch({"/bin/sh", "-c", script, "sh", "$HOME *", out.string()}));
  ::unsetenv("KELVARN_RELAUNCH_TEST");
  ::close(fd);
  ASSERT_TRUE(appears(out));
  EXPECT_EQ(contents(out), "$HOME *|env");
}

TEST(HostRelaunch, EmptyListOrMissingProgramFails) {
  EXPECT_FALSE(relaunch({}));
  test::TempDir dir;
  EXPECT_FALSE(relaunch({(dir / "no-such-program").string()}));
  // The program's name is a path, never looked up in PATH.
  EXPECT_FALSE(relaunch({"sh", "-c", "true"}));
}

TEST(HostSleep, SleepsAtLeastTheTimeAsked) {
  const auto before = std::chrono::steady_clock::now();
  sleep_ns(3'000'000);
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::nanoseconds(3'000'000));
  sleep_ns(0);
  sleep_ns(-5);
  raise_thread_priority();
}

}  // namespace
}  // namespace kelvarn::app
