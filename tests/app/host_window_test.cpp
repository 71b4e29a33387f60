// The window under SDL's headless video driver: events, gamepads plugged in and out, full screen.
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "app/host_window.h"

namespace kelvarn::app {
namespace {

// Tests queue SDL events or change virtual pads, then call pump, which handles them and returns
// false once play has ended. The hints are set in SetUp because SDL reads the driver hint when
// video starts, which must not come before it. Each test opens its own window, since size, mode
// and the moment of opening differ.
class HostWindowDummy : public testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    // Without a focused window SDL drops gamepad input; the headless driver never focuses one.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  }

  void open(bool fullscreen = false, int32_t width = 640, int32_t height = 480) {
    std::string error;
    window = make_window("Kelvarn", width, height, fullscreen, error);
    ASSERT_TRUE(window) << error;
  }

  static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

  static void key_down(SDL_Keycode key, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    push(e);
  }

  static void gamepad_button(SDL_GameControllerButton button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = uint8_t(button);
    push(e);
  }

  std::unique_ptr<HostWindow> window;
};

TEST_F(HostWindowDummy, EscapeEndsPlayOnlyWhileTheMenuIsClosed) {
  open();
  EXPECT_TRUE(window->pump());
  window->set_menu_open(true);
  key_down(SDLK_ESCAPE);
  EXPECT_TRUE(window->pump());
  EXPECT_TRUE(window->take_escape());
  EXPECT_FALSE(window->take_escape());
  // Closing the menu forgets an Escape it did not take.
  key_down(SDLK_ESCAPE);
  // This pump must run before the menu closes. An Escape still in the queue would be handled with
  // the menu closed and end play, instead of being remembered and then forgotten.
  EXPECT_TRUE(window->pump());
  window->set_menu_open(false);
  EXPECT_FALSE(window->take_escape());
  key_down(SDLK_ESCAPE);
  EXPECT_FALSE(window->pump());
  EXPECT_FALSE(window->take_escape());
  // Play stays ended.
  EXPECT_FALSE(window->pump());
}

TEST_F(HostWindowDummy, HeldF1AndBackGiveOneSettingsPressEach) {
  open();
  key_down(SDLK_F1);
  key_down(SDLK_F1, true);
  key_down(SDLK_F1, true);
  EXPECT_TRUE(window->pump());
  EXPECT_TRUE(window->take_settings_key());
  // The key is still held after its press was taken, so a repeat must not count as a new press.
  key_down(SDLK_F1, true);
  EXPECT_TRUE(window->pump());
  EXPECT_FALSE(window->take_settings_key());

  gamepad_button(SDL_CONTROLLER_BUTTON_BACK, true);
  EXPECT_TRUE(window->pump());
  EXPECT_TRUE(window->take_settings_key());
  gamepad_button(SDL_CONTROLLER_BUTTON_BACK, false);
  gamepad_button(SDL_CONTROLLER_BUTTON_START, true);
  EXPECT_TRUE(window->pump());
  EXPECT_FALSE(window->take_settings_key());
  // Other keys neither end play nor open the menu.
  key_down(SDLK_RETURN);
  key_down(SDLK_F2);
  EXPECT_TRUE(window->pump());
  EXPECT_FALSE(window->take_settings_key());
}

TEST_F(HostWindowDummy, TerminationSignalsEndPlayNormally) {
  for (const int signal : {SIGINT, SIGTERM}) {
    open();
    // raise returns only after the signal's handler has run, so the next pump can already see the
    // request. Without a handler in place the signal's default action would end the test program.
    std::raise(signal);
    EXPECT_FALSE(window->pump()) << signal;
    window.reset();
  }
}

TEST_F(HostWindowDummy, QuitAndWindowCloseEndPlay) {
  for (const bool quit : {true, false}) {
    open();
    SDL_Event e{};
    if (quit) {
      e.type = SDL_QUIT;
    } else {
      e.type = SDL_WINDOWEVENT;
      e.window.event = SDL_WINDOWEVENT_CLOSE;
    }
    push(e);
    EXPECT_FALSE(window->pump()) << (quit ? "quit" : "close");
    window.reset();
  }
}

// SDL's virtual game controllers, plugged in and out by the test.
class VirtualPads {
 public:
  // Detaches the pads still plugged in, so none carries over into a later test; unplug leaves null
  // entries, which are skipped. SDL's joystick system must still be running here, so a test
  // declares its pads in a scope that ends before that system is shut down.
  ~VirtualPads() {
    for (SDL_Joystick* j : joysticks_)
      if (j) unplug_joystick(j);
  }

  // Plugs a pad in; returns its number for press and unplug.
  size_t plug() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // With counts that cover SDL's whole controller enums, press can use a controller button's
    // enum value as the joystick button index.
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "virtual pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    // The test's own handle sets the pad's buttons.
    joysticks_.push_back(SDL_JoystickOpen(index));
    EXPECT_TRUE(joysticks_.back()) << SDL_GetError();
    return joysticks_.size() - 1;
  }

  void press(size_t pad, SDL_GameControllerButton button) {
    EXPECT_EQ(SDL_JoystickSetVirtualButton(joysticks_[pad], button, 1), 0) << SDL_GetError();
  }

  void unplug(size_t pad) {
    unplug_joystick(joysticks_[pad]);
    // The entry is cleared, not erased, so the numbers plug returned for other pads stay valid.
    joysticks_[pad] = nullptr;
  }

 private:
  static void unplug_joystick(SDL_Joystick* j) {
    // The instance id is read before closing, as the handle is not usable afterwards. Detaching
    // needs a device index, and those shift when devices come and go, so the current one is looked
    // up by id.
    const SDL_JoystickID id = SDL_JoystickInstanceID(j);
    SDL_JoystickClose(j);
    for (int index = 0; index < SDL_NumJoysticks(); ++index)
      if (SDL_JoystickGetDeviceInstanceID(index) == id) SDL_JoystickDetachVirtual(index);
  }

  std::vector<SDL_Joystick*> joysticks_;
};

// There are two slots for three pads. The third pad's X (0x0040) is not reported at first, but
// shows as soon as the first pad leaves, although it was pressed while the pad had no slot. When
// the second pad goes, the third does not move: its slot reads 0 until the fourth pad brings Y
// (0x0020).
TEST_F(HostWindowDummy, GamepadsKeepTheirSlotWhilePluggedIn) {
  open();
  VirtualPads pads;
  const size_t first = pads.plug(), second = pads.plug(), third = pads.plug();
  pads.press(first, SDL_CONTROLLER_BUTTON_A);   // A
  pads.press(second, SDL_CONTROLLER_BUTTON_B);  // B
  pads.press(third, SDL_CONTROLLER_BUTTON_X);   // X
  EXPECT_TRUE(window->pump());
  EXPECT_EQ(window->read_pads(), (std::array<PadWord, 2>{0x0400, 0x0100}));

  // The third pad takes the first pad's slot; the second stays pad 2.
  pads.unplug(first);
  EXPECT_TRUE(window->pump());
  EXPECT_EQ(window->read_pads(), (std::array<PadWord, 2>{0x0040, 0x0100}));

  pads.unplug(second);
  EXPECT_TRUE(window->pump());
  EXPECT_EQ(window->read_pads(), (std::array<PadWord, 2>{0x0040, 0}));

  // A pad plugged in later fills the free slot.
  const size_t fourth = pads.plug();
  pads.press(fourth, SDL_CONTROLLER_BUTTON_Y);
  EXPECT_TRUE(window->pump());
  EXPECT_EQ(window->read_pads(), (std::array<PadWord, 2>{0x0040, 0x0020}));
}

TEST_F(HostWindowDummy, PadsConnectedBeforeTheWindowOpensAreTaken) {
  // Virtual pads can only be attached while SDL's joystick system runs, and here that is before
  // make_window. SDL counts these starts, so this one keeps the system up until the matching
  // SDL_QuitSubSystem, after the pads are gone.
  SDL_Init(SDL_INIT_GAMECONTROLLER);
  {
    VirtualPads pads;
    pads.press(pads.plug(), SDL_CONTROLLER_BUTTON_START);
    open();
    EXPECT_TRUE(window->pump());
    EXPECT_EQ(window->read_pads(), (std::array<PadWord, 2>{0x0800, 0}));
    window.reset();
  }
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

TEST_F(HostWindowDummy, FullScreenTakesTheDesktopSizeAndIgnoresSetSize) {
  open(true, 320, 200);
  int32_t w = 0, h = 0;
  window->size(w, h);
  SDL_DisplayMode desktop{};
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0) << SDL_GetError();
  EXPECT_EQ(w, desktop.w);
  EXPECT_EQ(h, desktop.h);
  // If the desktop happened to be 320 by 200, the checks above could not tell the desktop size
  // from the size asked.
  EXPECT_FALSE(w == 320 && h == 200);
  window->set_size(400, 300);
  int32_t w2 = 0, h2 = 0;
  window->size(w2, h2);
  EXPECT_EQ(w2, w);
  EXPECT_EQ(h2, h);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  window->set_fullscreen(false);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  window->set_fullscreen(true);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
}

TEST_F(HostWindowDummy, AWindowTakesTheSizeAskedAndHasNoKnownRefreshRate) {
  open(false, 512, 384);
  int32_t w = 0, h = 0;
  window->size(w, h);
  EXPECT_EQ(w, 512);
  EXPECT_EQ(h, 384);
  EXPECT_NE(window->native_handle(), nullptr);
  // The headless display reports no refresh rate.
  EXPECT_EQ(window->refresh_rate(), 0.0);
}

TEST(HostWindowErrors, AVideoDriverSdlLacksIsReported) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "no-such-driver");
  std::string error;
  EXPECT_FALSE(make_window("Kelvarn", 640, 480, false, error));
  // Only the start of the message is compared; the rest is left open.
  EXPECT_EQ(error.rfind("SDL could not start video and gamepads: ", 0), 0u) << error;
  // Hints last for the whole process, so the dummy driver is put back for later tests.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
}

}  // namespace
}  // namespace kelvarn::app
