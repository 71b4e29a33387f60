#pragma once
// A virtual X server for the tests that show pictures in a window: Xvfb started on the first free display,
// DISPLAY pointed at it, and the server stopped again with the object.
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace kelvarn::test {

class XvfbServer {
 public:
  XvfbServer() = default;
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // Starts Xvfb with one screen of width x height at 24 bits and sets DISPLAY; false with the reason when it
  // cannot start (no Xvfb installed, or it reported no display within 20 seconds).
  bool start(int32_t width, int32_t height, std::string& error);
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace kelvarn::test
