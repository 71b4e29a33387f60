// A real window on an X server (the test program runs under Xvfb for these); skipped without one.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/host_window.h"

// On X11, SDL's video opens a D-Bus connection (screen saver, input methods) that only SDL_Quit
// closes; play never calls SDL_Quit, so D-Bus's own blocks are still held at exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace kelvarn::app {
namespace {

class HostWindowX11 : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    std::string error;
    window = make_window("Kelvarn", 640, 480, false, error);
    ASSERT_TRUE(window) << error;
  }

  std::unique_ptr<HostWindow> window;
};

TEST_F(HostWindowX11, OpensResizesAndRunsUntilQuit) {
  EXPECT_NE(window->native_handle(), nullptr);
  EXPECT_TRUE(SDL_GetWindowFlags(static_cast<SDL_Window*>(window->native_handle())) & SDL_WINDOW_VULKAN);
  int32_t w = 0, h = 0;
  window->size(w, h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  // The size is applied by the time set_size returns.
  window->set_size(800, 600);
  window->size(w, h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_GE(window->refresh_rate(), 0.0);
  for (int k = 0; k < 5; ++k) EXPECT_TRUE(window->pump());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  EXPECT_FALSE(window->pump());
}

TEST_F(HostWindowX11, FullScreenOnAndOff) {
  window->set_fullscreen(true);
  EXPECT_TRUE(SDL_GetWindowFlags(static_cast<SDL_Window*>(window->native_handle())) & SDL_WINDOW_FULLSCREEN);
  SDL_DisplayMode desktop{};
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0) << SDL_GetError();
  int32_t full_w = 0, full_h = 0;
  window->size(full_w, full_h);
  EXPECT_EQ(full_w, desktop.w);
  EXPECT_EQ(full_h, desktop.h);
  // Asked sizes wait until full screen is left.
  window->set_size(300, 200);
  window->size(full_w, full_h);
  EXPECT_EQ(full_w, desktop.w);
  window->set_fullscreen(false);
  EXPECT_FALSE(SDL_GetWindowFlags(static_cast<SDL_Window*>(window->native_handle())) & SDL_WINDOW_FULLSCREEN);
  int32_t w = 0, h = 0;
  window->size(w, h);
  EXPECT_GT(w, 0);
  EXPECT_GT(h, 0);
}

}  // namespace
}  // namespace kelvarn::app
