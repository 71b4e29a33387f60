// Pictures shown in SDL windows on a virtual X server the tests start, lavapipe presenting with the validation
// layer on: deferred present, the settings menu over the last picture and its shot, the GPU time of the scaled
// present, the swap chain kept, resized or remade, the beam's redraw and the frame wait.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "gfx/lavapipe_fixture.h"
#include "support/blit_reference.h"
#include "support/box_reference.h"
#include "support/kex2_cases.h"
#include "support/random_picture.h"
#include "support/xvfb_server.h"

// On X11, SDL's video opens a D-Bus connection whose blocks D-Bus keeps after SDL_Quit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace kelvarn::gfx {
namespace {

using test::Kex2State;

constexpr WindowArea kFullHd{1920, 1080, 4.0 / 3.0};

struct PresentWindow : LavapipeRenderer {
  static inline test::XvfbServer* server = nullptr;
  static inline std::string not_started;
  static inline bool video = false;
  std::vector<SDL_Window*> windows;
  Kex2State state = test::kex2_scene();

  static void SetUpTestSuite() {
    server = new test::XvfbServer;
    if (!server->start(1920, 1080, not_started)) return;
    setenv("SDL_VIDEODRIVER", "x11", 1);
    video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!video) not_started = std::string("SDL has no video on Xvfb: ") + SDL_GetError();
  }
  static void TearDownTestSuite() {
    if (video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video = false;
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    if (server->display().empty()) GTEST_SKIP() << "Xvfb cannot start: " << not_started;
    ASSERT_TRUE(video) << not_started;
    LavapipeRenderer::SetUp();
  }
  void TearDown() override {
    if (renderer) {
      LavapipeRenderer::TearDown();
      renderer.reset();  // the swap chain goes before its window
    }
    for (SDL_Window* w : windows) SDL_DestroyWindow(w);
  }
  SDL_Window* window(int32_t width, int32_t height) {
    SDL_Window* w = SDL_CreateWindow("present", 0, 0, width, height, SDL_WINDOW_VULKAN);
    EXPECT_NE(w, nullptr) << SDL_GetError();
    windows.push_back(w);
    return w;
  }
  bool present_scaled(SDL_Window* w, const WindowArea& area, int32_t scale = -1) {
    std::string error;
    const bool shown = renderer->present_scaled_picture(w, state.picture(), nullptr, 0, scale, area, error, nullptr);
    EXPECT_TRUE(shown) << error;
    return shown;
  }
  bool present_console(SDL_Window* w, const WindowArea& area) {
    std::string error;
    const bool shown = renderer->present_picture(w, state.picture(), area, error);
    EXPECT_TRUE(shown) << error;
    return shown;
  }
};

// A captured frame widens the picture by its side columns; its modern flag, not the widescreen setting, lets
// scale -1 fill the fitted rectangle.
TEST_F(PresentWindow, ACapturedFrameIsPresentedWithItsSideColumns) {
  SDL_Window* w = window(1920, 1080);
  const WindowArea area{1920, 1080, 16.0 / 9.0};
  Captured3DFrame frame;
  frame.extra_columns = 40;
  std::string error;
  ASSERT_TRUE(renderer->present_scaled_picture(w, state.picture(), nullptr, 0, 2, area, error, &frame)) << error;
  EXPECT_EQ(renderer->scaled_display_size(), (std::pair<int32_t, int32_t>{800, 448}));
  frame.modern = true;
  ASSERT_TRUE(renderer->present_scaled_picture(w, state.picture(), nullptr, 0, -1, area, error, &frame)) << error;
  EXPECT_EQ(renderer->scaled_display_size(), (std::pair<int32_t, int32_t>{1920, 1080}));
  frame.polygons.resize(1);
  ASSERT_TRUE(renderer->present_scaled_picture(w, state.picture(), nullptr, 0, -1, area, error, &frame)) << error;
  EXPECT_EQ(renderer->scaled_display_size(), (std::pair<int32_t, int32_t>{1920, 1080}));
}

// A present shows a back buffer and moves on to the other one: the current buffer tells whether it happened.
TEST_F(PresentWindow, DeferredPresentWaitsForPresentPending) {
  SDL_Window* w = window(640, 480);
  const WindowArea area{640, 480, 4.0 / 3.0};
  std::string error;
  EXPECT_TRUE(renderer->present_pending(error));  // no swap chain yet
  renderer->set_present_deferred(true);
  for (bool scaled : {true, false}) {
    SCOPED_TRACE(scaled ? "scaled" : "console-exact");
    ASSERT_TRUE(scaled ? present_scaled(w, area, 2) : present_console(w, area));
    tovrel::rhi::Swapchain* chain = renderer->swapchain();
    ASSERT_NE(chain, nullptr);
    const tovrel::rhi::Texture* drawn = chain->backBuffer();
    EXPECT_EQ(chain->backBuffer(), drawn) << "presented while deferred";
    EXPECT_TRUE(renderer->present_pending(error)) << error;
    const tovrel::rhi::Texture* next = chain->backBuffer();
    EXPECT_NE(next, drawn) << "present_pending presented nothing";
    EXPECT_TRUE(renderer->present_pending(error)) << error;
    EXPECT_EQ(chain->backBuffer(), next) << "a second present_pending presented again";
  }
  renderer->set_present_deferred(false);
  const tovrel::rhi::Texture* before = renderer->swapchain()->backBuffer();
  ASSERT_TRUE(present_scaled(w, area, 2));
  const tovrel::rhi::Texture* after = renderer->swapchain()->backBuffer();
  EXPECT_NE(after, before);
  EXPECT_TRUE(renderer->present_pending(error));
  EXPECT_EQ(renderer->swapchain()->backBuffer(), after);
}

TEST_F(PresentWindow, TheSettingsMenuNeedsAPresentedPicture) {
  SDL_Window* w = window(640, 480);
  const WindowArea area{640, 480, 4.0 / 3.0};
  std::vector<uint8_t> pixels(64 * 32 * 4, 255);
  const MenuPicture menu{64, 32, pixels.data(), 0.5f};
  std::string error;
  EXPECT_FALSE(renderer->draw_settings_menu(w, area, menu, error, nullptr));
  EXPECT_EQ(error, "no picture drawn yet");
  RgbPicture native;
  ASSERT_TRUE(renderer->read_picture(state.picture(), native, error)) << error;
  error.clear();
  EXPECT_FALSE(renderer->draw_settings_menu(w, area, menu, error, nullptr));
  EXPECT_EQ(error, "no picture drawn yet");
  ASSERT_TRUE(present_console(w, area));
  EXPECT_TRUE(renderer->draw_settings_menu(w, area, menu, error, nullptr)) << error;
  EXPECT_TRUE(renderer->draw_settings_menu(w, area, {}, error, nullptr)) << error;  // no menu: the picture alone
}

// A menu of seeded random colours, opaque but for its lower half at alpha 128.
std::vector<uint8_t> menu_pixels(int32_t width, int32_t height) {
  const RgbPicture colours = test::random_picture(width, height, 11);
  std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
  for (size_t n = 0; n < size_t(width) * size_t(height); ++n) {
    for (size_t c = 0; c < 3; ++c) rgba[n * 4 + c] = colours.rgb[n * 3 + c];
    rgba[n * 4 + 3] = n / size_t(width) < size_t(height) / 2 ? 255 : 128;
  }
  return rgba;
}

// Where the menu lands: at (x, y), `scale` window pixels a menu pixel.
struct MenuPlace {
  int32_t x, y, scale;
};

// The shot against the picture below it (shaded by `shade`) and the menu at its place: exact where the menu is
// opaque, within 1 where it or the shade is blended; `below` gives the unshaded picture's pixel or null where
// the GPU may pick either of two.
template <class Below>
void expect_menu_shot(const RgbPicture& shot, const std::vector<uint8_t>& menu, int32_t menu_width,
                      int32_t menu_height, MenuPlace at, double shade, Below below) {
  for (int32_t y = 0; y < shot.height; ++y) {
    for (int32_t x = 0; x < shot.width; ++x) {
      const uint8_t* got = &shot.rgb[(size_t(y) * size_t(shot.width) + size_t(x)) * 3];
      const int32_t mx = (x - at.x) / at.scale, my = (y - at.y) / at.scale;
      const bool in_menu = x >= at.x && y >= at.y && mx < menu_width && my < menu_height;
      const uint8_t* m = in_menu ? &menu[(size_t(my) * size_t(menu_width) + size_t(mx)) * 4] : nullptr;
      if (m != nullptr && m[3] == 255) {
        for (int c = 0; c < 3; ++c) ASSERT_EQ(got[c], m[c]) << "menu pixel (" << x << ", " << y << ")";
        continue;
      }
      const uint8_t* under = below(x, y);
      if (under == nullptr) continue;
      for (int c = 0; c < 3; ++c) {
        double want = under[c] * (1 - shade);
        if (m != nullptr) want = m[c] * (m[3] / 255.0) + want * (1 - m[3] / 255.0);
        ASSERT_NEAR(got[c], want, 1.01) << "pixel (" << x << ", " << y << ") channel " << c;
      }
    }
  }
}

TEST_F(PresentWindow, AMenuOverTheScaledPictureLandsAtFourTimes) {
  SDL_Window* w = window(1920, 1080);
  ASSERT_TRUE(present_scaled(w, kFullHd));
  const std::vector<uint8_t> pixels = menu_pixels(320, 224);
  const MenuPicture menu{320, 224, pixels.data(), 0.5f};
  RgbPicture shot;
  std::string error;
  ASSERT_TRUE(renderer->draw_settings_menu(w, {1920, 1080, kFullHd.aspect}, menu, error, &shot)) << error;
  // Below the menu: the 1600 x 1120 picture of scale -1 boxed into the 1440 x 1080 rectangle.
  RgbPicture scaled;
  ASSERT_TRUE(renderer->read_scaled_picture(state.picture(), nullptr, 0, 1600, 1120, scaled, error, nullptr)) << error;
  const RgbPicture boxed = test::reference_box(scaled, 1920, 1080, {240, 0, 1440, 1080});
  ASSERT_EQ(shot.width, 1920);
  ASSERT_EQ(shot.height, 1080);
  expect_menu_shot(shot, pixels, 320, 224, {320, 92, 4}, 0.5,
                   [&](int32_t x, int32_t y) { return &boxed.rgb[(size_t(y) * 1920 + size_t(x)) * 3]; });
}

TEST_F(PresentWindow, AMenuOverTheConsolePictureLandsAtFourTimes) {
  SDL_Window* w = window(1920, 1080);
  ASSERT_TRUE(present_console(w, kFullHd));
  const std::vector<uint8_t> pixels = menu_pixels(320, 224);
  const MenuPicture menu{320, 224, pixels.data(), 0.5f};
  RgbPicture shot, native;
  std::string error;
  ASSERT_TRUE(renderer->draw_settings_menu(w, {1920, 1080, kFullHd.aspect}, menu, error, &shot)) << error;
  ASSERT_TRUE(renderer->read_picture(state.picture(), native, error)) << error;
  const test::BlitPicture blit = test::reference_blit(native, 1920, 1080, fit_aspect(kFullHd));
  ASSERT_EQ(shot.width, 1920);
  ASSERT_EQ(shot.height, 1080);
  expect_menu_shot(shot, pixels, 320, 224, {320, 92, 4}, 0.5, [&](int32_t x, int32_t y) -> const uint8_t* {
    const size_t n = size_t(y) * 1920 + size_t(x);
    return blit.ambiguous[n] != 0 ? nullptr : &blit.picture.rgb[n * 3];
  });
}

// The CRT pass is slow on lavapipe: a small window, the menu at 5 x.
TEST_F(PresentWindow, AMenuOverTheCrtPicture) {
  SDL_Window* w = window(400, 300);
  renderer->set_display({1, 1, 0.7f, 2, 0.3f, 1});
  ASSERT_TRUE(present_scaled(w, {400, 300, 4.0 / 3.0}));
  const std::vector<uint8_t> pixels = menu_pixels(80, 56);
  RgbPicture shot;
  std::string error;
  ASSERT_TRUE(renderer->draw_settings_menu(w, {400, 300, 4.0 / 3.0}, {80, 56, pixels.data(), 1.0f}, error, &shot))
      << error;
  ASSERT_EQ(shot.width, 400);
  ASSERT_EQ(shot.height, 300);
  // A full shade leaves black around the menu.
  static const uint8_t black[3] = {};
  expect_menu_shot(shot, pixels, 80, 56, {0, 10, 5}, 1.0, [](int32_t, int32_t) { return black; });
}

TEST_F(PresentWindow, GpuTimeIsKnownFromTheSecondScaledPresent) {
  SDL_Window* w = window(640, 480);
  const WindowArea area{640, 480, 4.0 / 3.0};
  EXPECT_EQ(renderer->gpu_time(), -1.0);
  ASSERT_TRUE(present_scaled(w, area, 2));
  EXPECT_EQ(renderer->gpu_time(), -1.0);
  ASSERT_TRUE(present_scaled(w, area, 2));
  EXPECT_GE(renderer->gpu_time(), 0.0);
}

TEST_F(PresentWindow, TheSwapChainIsResizedForItsWindowAndRemadeForAnother) {
  SDL_Window* first = window(640, 480);
  EXPECT_EQ(renderer->output_hdr_state(), -1);  // no swap chain
  ASSERT_TRUE(present_scaled(first, {640, 480, 4.0 / 3.0}, 1));
  EXPECT_EQ(renderer->swapchains_made(), 1);
  EXPECT_EQ(renderer->output_hdr_state(), 0);
  ASSERT_TRUE(present_console(first, {640, 480, 4.0 / 3.0}));
  EXPECT_EQ(renderer->swapchains_made(), 1);
  SDL_SetWindowSize(first, 800, 600);
  ASSERT_TRUE(present_scaled(first, {800, 600, 4.0 / 3.0}, 1));
  EXPECT_EQ(renderer->swapchains_made(), 1) << "a size change remade the swap chain";
  EXPECT_EQ(renderer->swapchain()->width(), 800u);
  EXPECT_EQ(renderer->swapchain()->height(), 600u);
  SDL_Window* second = window(320, 240);
  ASSERT_TRUE(present_console(second, {320, 240, 0}));
  EXPECT_EQ(renderer->swapchains_made(), 2);
  EXPECT_EQ(renderer->swapchain()->width(), 320u);
  ASSERT_TRUE(present_scaled(first, {800, 600, 4.0 / 3.0}, 1));
  EXPECT_EQ(renderer->swapchains_made(), 3);
  std::string error;
  EXPECT_FALSE(renderer->present_picture(first, state.picture(), {0, 600, 0}, error));
  EXPECT_EQ(error, "present_picture: the window size 0x600 is not valid");
}

// The beam presents wait for the vertical blank, without it at once (the swap chain changes its present mode);
// the redraw needs a scaled picture on a CRT display.
TEST_F(PresentWindow, TheBeamRedrawAndTheFrameWait) {
  SDL_Window* w = window(640, 480);
  const WindowArea area{640, 480, 4.0 / 3.0};
  uint64_t time = 0;
  bool waited = true;
  std::string error;
  EXPECT_FALSE(renderer->wait_frame(time, waited));  // no swap chain
  EXPECT_FALSE(waited);
  EXPECT_FALSE(renderer->redraw_beam({}, error));
  renderer->set_display({1, 2, 0.7f, 2, 0.3f, 1});
  renderer->set_beam_timing({0, 1, false, 0});
  ASSERT_TRUE(present_scaled(w, area, 2));
  EXPECT_FALSE(renderer->had_previous_picture()) << "the first scaled present";
  for (int field = 0; field < 3; ++field) {
    EXPECT_TRUE(renderer->wait_frame(time, waited));
    EXPECT_GT(time, 0u);
    ASSERT_TRUE(present_scaled(w, area, 2));
    const tovrel::rhi::Texture* shown = renderer->swapchain()->backBuffer();
    EXPECT_TRUE(renderer->redraw_beam({1, 1, false, 1}, error)) << error;
    EXPECT_TRUE(renderer->had_previous_picture());
    EXPECT_NE(renderer->swapchain()->backBuffer(), shown) << "the redraw presented nothing";
  }
  ASSERT_TRUE(present_scaled(w, area, 1));
  EXPECT_FALSE(renderer->had_previous_picture()) << "the output size changed";
  renderer->set_display({1, 1, 0.7f, 0, 0.3f, 1});  // CRT without the beam: the current picture is its own previous
  ASSERT_TRUE(present_scaled(w, area, 1));
  EXPECT_FALSE(renderer->had_previous_picture());
  EXPECT_TRUE(renderer->redraw_beam({1, 1, false, 1}, error)) << error;
  renderer->set_display({});
  ASSERT_TRUE(present_scaled(w, area, 2));
  EXPECT_FALSE(renderer->redraw_beam({1, 1, false, 1}, error));
  EXPECT_EQ(error, "redraw_beam: no scaled picture shown on a CRT display");
}

}  // namespace
}  // namespace kelvarn::gfx
