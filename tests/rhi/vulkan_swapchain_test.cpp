// Swap chains of SDL windows on an X server (ctest runs these under Xvfb), lavapipe presenting; skipped without a
// display.
#include <SDL.h>
#include <SDL_vulkan.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "rhi/lavapipe.h"
#include "rhi/rhi_error.h"
#include "rhi/rhi_swapchain.h"

// On X11, SDL's video opens a D-Bus connection whose blocks D-Bus keeps after SDL_Quit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace tovrel::rhi {
namespace {

using test::failure;

// The window is made before the device and destroyed after it, and each test's chains are locals
// that are gone before TearDown runs, so no chain outlives its window.
struct SwapchainDevice : test::ValidatedDevice {
  SDL_Window* window = nullptr;

  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (ctest runs these under xvfb-run)";
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window = SDL_CreateWindow("swap chain", 0, 0, 64, 48, SDL_WINDOW_VULKAN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    ValidatedDevice::SetUp();
  }
  void TearDown() override {
    // A null window means SetUp stopped before it reached the base class, so there is no device to
    // tear down.
    if (!window) return;
    if (device) ValidatedDevice::TearDown();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  // Width and height are left alone, so a chain made from this takes its size from the window's
  // drawable unless the test sets them.
  SwapchainDesc desc(uint32_t count = 2, uint32_t latency = 1) {
    SwapchainDesc d;
    d.nativeWindow = window;
    d.bufferCount = count;
    d.maxLatency = latency;
    return d;
  }
  // Clears the current back buffer and leaves it in the present state.
  void draw(Swapchain& chain, Use last = UsePresent) {
    // The list is submitted but not waited for. Tests that draw therefore call waitIdle() at their
    // end, before the chain and its buffers go out of scope.
    CommandList& list = device->beginCommandList();
    const float teal[4] = {0, 0.5f, 0.5f, 1};
    list.use(*chain.backBuffer(), UseRenderTarget, -1);
    list.clearColor(*chain.backBuffer(), teal);
    list.use(*chain.backBuffer(), last, -1);
    device->submit(list);
  }
};

TEST_F(SwapchainDevice, CountsLatenciesAndTheWindow) {
  struct Case {
    uint32_t count, latency;
    const char* message;  // null: made
  };
  // 1 and 5 lie just outside the allowed counts. Latency 3 fails with 2 buffers but passes with 3,
  // so the limit is bufferCount itself and is inclusive.
  const Case cases[] = {{1, 1, "Swapchain::create: bufferCount is 2 to 4"},
                        {5, 1, "Swapchain::create: bufferCount is 2 to 4"},
                        {2, 3, "Swapchain::create: maxLatency is 1 to bufferCount"},
                        {3, 3, nullptr},
                        {4, 1, nullptr}};
  for (const Case& c : cases) {
    // The chain is not kept: one that succeeds is destroyed within the call, so the next case
    // finds the window free. failure() gives "(no error)" when nothing was thrown.
    std::string error = failure([&] { Swapchain::create(*device, desc(c.count, c.latency)); });
    if (c.message) EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    else EXPECT_EQ(error, "(no error)");
  }
  SwapchainDesc none = desc();
  none.nativeWindow = nullptr;
  // Created without SDL_WINDOW_VULKAN, so it is a real window that must still be refused with the
  // same message as a null one.
  SDL_Window* plain = SDL_CreateWindow("not for Vulkan", 0, 0, 16, 16, 0);
  SwapchainDesc notVulkan = desc();
  notVulkan.nativeWindow = plain;
  for (const SwapchainDesc& d : {none, notVulkan})
    EXPECT_EQ(failure([&] { Swapchain::create(*device, d); }).rfind("Swapchain::create: nativeWindow is not a window", 0),
              0u);
  SDL_DestroyWindow(plain);
}

TEST_F(SwapchainDevice, AZeroSizeTakesTheDrawable) {
  auto chain = Swapchain::create(*device, desc());
  EXPECT_EQ(chain->width(), 64u);
  EXPECT_EQ(chain->height(), 48u);
  // Only the width is given. Each dimension falls back on its own, so the result is 32 x 48 and
  // not 64 x 48.
  SwapchainDesc narrow = desc();
  narrow.width = 32;
  auto other = Swapchain::create(*device, narrow);
  EXPECT_EQ(other->width(), 32u);
  EXPECT_EQ(other->height(), 48u);
  Texture* buffer = other->backBuffer();
  EXPECT_TRUE(buffer->isSwapchainBuffer());
  EXPECT_EQ(buffer->desc().uses, UseRenderTarget | UseCopySource);
  EXPECT_EQ(buffer->desc().width, 32u);
  EXPECT_EQ(other->outputColorSpace(), ColorSpace::Standard);
  EXPECT_FALSE(other->compositionTiming().ok);
}

// Presents in every mode, the chain remade when the mode changes; the back buffers take turns.
TEST_F(SwapchainDevice, PresentsCopyTheBackBufferInEveryMode) {
  SwapchainDesc d = desc(3, 2);
  // Tearing has to be asked for at creation; without it tearingAvailable() stays false, as
  // PresentingRules checks.
  d.tearing = true;
  auto chain = Swapchain::create(*device, d);
  Texture* first = chain->backBuffer();
  // Vsync comes back after Immediate so that the mode changes in both directions. Tearing is last
  // because it is left out where it is not available.
  const PresentMode modes[] = {PresentMode::PresentVsync, PresentMode::PresentImmediate, PresentMode::PresentVsync,
                               PresentMode::PresentTearing};
  for (PresentMode mode : modes) {
    if (mode == PresentMode::PresentTearing && !chain->tearingAvailable()) continue;
    EXPECT_TRUE(chain->waitFrameLatency(5000, nullptr));
    draw(*chain);
    EXPECT_FALSE(chain->present(mode));  // not occluded
  }
  EXPECT_NE(chain->backBuffer(), first);
  device->waitIdle();
}

TEST_F(SwapchainDevice, PresentingRules) {
  auto chain = Swapchain::create(*device, desc());
  // Leaves the buffer as a render target, the state that present() must refuse.
  draw(*chain, UseRenderTarget);
  EXPECT_EQ(failure([&] { chain->present(PresentMode::PresentVsync); })
                .rfind("Swapchain::present: the back buffer is not in the present state (use(UsePresent) is its last "
                       "use)",
                       0),
            0u);
  EXPECT_FALSE(chain->tearingAvailable());  // not asked for
  // The buffer is still in the wrong state from above, yet the message is about tearing: that
  // check comes before the one on the buffer's state.
  EXPECT_EQ(failure([&] { chain->present(PresentMode::PresentTearing); })
                .rfind("Swapchain::present: Tearing needs tearingAvailable()", 0),
            0u);
  device->waitIdle();
}

TEST_F(SwapchainDevice, ResizeTakesOnlyBuffersNoOneHolds) {
  auto chain = Swapchain::create(*device, desc());
  // Unlike at creation, a size of 0 does not stand for the drawable here; one zero dimension is
  // enough to be refused.
  EXPECT_EQ(failure([&] { chain->resize(0, 720); }).rfind("Swapchain::resize: the size is 0", 0), 0u);
  // A second owner of the buffer makes resize() fail. Once it is reset, the same call succeeds,
  // which also shows that the refused resize left the chain usable.
  std::shared_ptr<Object> held = chain->backBuffer()->shared_from_this();
  EXPECT_EQ(failure([&] { chain->resize(32, 24); })
                .rfind("Swapchain::resize: a back buffer is still held or retired elsewhere (the buffers are the swap "
                       "chain's own)",
                       0),
            0u);
  held.reset();
  chain->resize(32, 24);
  EXPECT_EQ(chain->width(), 32u);
  EXPECT_EQ(chain->backBuffer()->desc().height, 24u);
  draw(*chain);
  EXPECT_FALSE(chain->present(PresentMode::PresentVsync));  // 32 x 24 blitted onto the 64 x 48 window
  device->waitIdle();
}

TEST_F(SwapchainDevice, TheFrameLatencyWait) {
  auto chain = Swapchain::create(*device, desc(2, 1));
  FrameWait wait;
  EXPECT_TRUE(chain->waitFrameLatency(0, &wait));  // nothing presented yet
  EXPECT_FALSE(wait.waited);
  EXPECT_GT(wait.timeNs, 0u);
  draw(*chain);
  chain->present(PresentMode::PresentVsync);
  // The result is ignored because the copy may or may not have finished by now. What must hold
  // either way is that a timeout of 0 never counts as a wait.
  chain->waitFrameLatency(0, &wait);  // at once, whatever the copy's progress
  EXPECT_FALSE(wait.waited);
  EXPECT_TRUE(chain->waitFrameLatency(5000, &wait));
  device->waitIdle();
  // With the device idle no frame is outstanding, so even a timeout of 0 succeeds.
  EXPECT_TRUE(chain->waitFrameLatency(0, nullptr));
}

}  // namespace
}  // namespace tovrel::rhi
