/*
 * Runs an Xvfb child process for the life of an object. start() spawns it, reads its display
 * number from a pipe and exports that as DISPLAY; the destructor ends the process through the pid
 * start() stored.
 */
#include "support/xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

extern char** environ;

namespace kelvarn::test {

namespace {

constexpr int kStartMs = 20000;

}  // namespace

bool XvfbServer::start(int32_t width, int32_t height, std::string& error) {
  int fds[2];
  if (pipe(fds) != 0) {
    error = "no pipe for Xvfb's display number";
    return false;
  }
  // Xvfb writes the display it took to the pipe once it accepts connections.
  const std::string fd = std::to_string(fds[1]);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change before the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, read() returns 0 if Xvfb exits early, instead of the loop
  // waiting out the timeout.
  close(fds[1]);
  if (spawned != 0) {
    pid_ = -1;
    close(fds[0]);
    error = "Xvfb could not be started";
    return false;
  }
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // The timeout restarts for each byte; "99\n" gives "99", hence ":99" below.
  while (poll(&p, 1, kStartMs) == 1) {
    char c = 0;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  // pid_ stays set here, so the destructor still stops the child.
  if (number.empty()) {
    error = "Xvfb reported no display";
    return false;
  }
  display_ = ":" + number;
  setenv("DISPLAY", display_.c_str(), 1);
  return true;
}

XvfbServer::~XvfbServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  // Reaps the child, so no zombie is left.
  waitpid(pid_, &status, 0);
}

}  // namespace kelvarn::test
