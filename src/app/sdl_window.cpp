// The window and pads on SDL 2: video and game controllers, gamepads kept in their slot while
// connected, and full-screen and size changes waited for until the window system shows them.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "app/host_window.h"
#include "app/pad_mapping.h"

namespace kelvarn::app {

namespace {

constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER;
// How long a full-screen or size change is waited for.
constexpr Uint64 kSettleMs = 250;

GamepadState gamepad_state(SDL_GameController* c) {
  auto button = [c](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(c, b) != 0; };
  auto axis = [c](SDL_GameControllerAxis a) { return SDL_GameControllerGetAxis(c, a); };
  GamepadState s;
  s.dpad_right = button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  s.dpad_left = button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  s.dpad_down = button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  s.dpad_up = button(SDL_CONTROLLER_BUTTON_DPAD_UP);
  s.start = button(SDL_CONTROLLER_BUTTON_START);
  // With button labels off, A B X Y name the positions South, East, West and North.
  s.south = button(SDL_CONTROLLER_BUTTON_A);
  s.east = button(SDL_CONTROLLER_BUTTON_B);
  s.west = button(SDL_CONTROLLER_BUTTON_X);
  s.north = button(SDL_CONTROLLER_BUTTON_Y);
  s.left_shoulder = button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
  s.right_shoulder = button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
  s.left_x = axis(SDL_CONTROLLER_AXIS_LEFTX);
  s.left_y = axis(SDL_CONTROLLER_AXIS_LEFTY);
  s.left_trigger = axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
  s.right_trigger = axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
  return s;
}

class SdlWindow final : public HostWindow {
 public:
  ~SdlWindow() override {
    for (SDL_GameController*& pad : pads) close_pad(pad);
    if (window) SDL_DestroyWindow(window);
    // Only what was started here: SDL's audio belongs to the sound output.
    if (sdl_started) SDL_QuitSubSystem(kSubsystems);
  }

  bool open_window(const std::string& title, int32_t width, int32_t height, bool fullscreen, std::string& error);

  void* native_handle() override { return window; }

  void size(int32_t& width, int32_t& height) override {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    width = w;
    height = h;
  }

  bool pump() override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    return open;
  }

  std::array<PadWord, 2> read_pads() override {
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    std::array<GamepadState, 2> states;
    std::array<const GamepadState*, 2> slots{};
    for (size_t k = 0; k < pads.size(); ++k)
      if (pads[k]) slots[k] = &(states[k] = gamepad_state(pads[k]));
    return pad_words({keys, size_t(count)}, slots[0], slots[1]);
  }

  double refresh_rate() override {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return mode.refresh_rate;
  }

  bool take_settings_key() override { return std::exchange(settings_key, false); }

  void set_menu_open(bool value) override {
    menu_open = value;
    escape = false;
  }

  bool take_escape() override { return std::exchange(escape, false); }

  void set_fullscreen(bool on) override {
    SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_DisplayMode desktop{};
    const bool known = on && SDL_GetDesktopDisplayMode(std::max(SDL_GetWindowDisplayIndex(window), 0), &desktop) == 0;
    wait_until([&] {
      if (is_fullscreen() != on) return false;
      if (!known) return true;
      int32_t w = 0, h = 0;
      size(w, h);
      return w == desktop.w && h == desktop.h;
    });
    SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
  }

  void set_size(int32_t width, int32_t height) override {
    if (is_fullscreen()) return;
    SDL_SetWindowSize(window, width, height);
    wait_until([&] {
      int32_t w = 0, h = 0;
      size(w, h);
      return w == width && h == height;
    });
  }

 private:
  void handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        open = false;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
        break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_ESCAPE) {
          if (menu_open)
            escape = true;
          else
            open = false;
        } else if (e.key.keysym.sym == SDLK_F1 && !e.key.repeat) {
          settings_key = true;
        }
        break;
      case SDL_CONTROLLERBUTTONDOWN:
        if (e.cbutton.button == SDL_CONTROLLER_BUTTON_BACK) settings_key = true;
        break;
      case SDL_CONTROLLERDEVICEADDED:
        // The added event carries a device index, not an instance id.
        open_gamepads(SDL_JoystickGetDeviceInstanceID(e.cdevice.which));
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        for (SDL_GameController*& pad : pads)
          if (pad && instance_id(pad) == e.cdevice.which) close_pad(pad);
        open_gamepads(-1);
        break;
      default:
        break;
    }
  }

  // Opens the gamepad of instance id `id` (when not -1), then every connected one, each into the
  // first empty slot unless a slot holds it already.
  void open_gamepads(SDL_JoystickID id) {
    if (id >= 0) open_into_free_slot(id);
    for (int index = 0; index < SDL_NumJoysticks(); ++index)
      if (SDL_IsGameController(index)) open_into_free_slot(SDL_JoystickGetDeviceInstanceID(index));
  }

  void open_into_free_slot(SDL_JoystickID id) {
    for (SDL_GameController* pad : pads)
      if (pad && instance_id(pad) == id) return;
    for (SDL_GameController*& pad : pads)
      if (!pad) {
        pad = open_by_instance(id);
        return;
      }
  }

  static SDL_GameController* open_by_instance(SDL_JoystickID id) {
    for (int index = 0; index < SDL_NumJoysticks(); ++index)
      if (SDL_JoystickGetDeviceInstanceID(index) == id && SDL_IsGameController(index))
        return SDL_GameControllerOpen(index);
    return nullptr;
  }

  static SDL_JoystickID instance_id(SDL_GameController* pad) {
    return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
  }

  static void close_pad(SDL_GameController*& pad) {
    if (pad) SDL_GameControllerClose(pad);
    pad = nullptr;
  }

  bool is_fullscreen() const { return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0; }

  // SDL 2 has no window synchronisation: pump (leaving the events queued) and look again until
  // the window shows the change or the time is up.
  template <class Done>
  void wait_until(Done done) {
    const Uint64 until = SDL_GetTicks64() + kSettleMs;
    while (!done() && SDL_GetTicks64() < until) {
      SDL_PumpEvents();
      SDL_Delay(1);
    }
  }

  SDL_Window* window = nullptr;
  bool sdl_started = false;
  bool open = true;
  bool menu_open = false;
  bool settings_key = false;
  bool escape = false;
  // Slot 0 feeds pad 1 together with the keyboard, slot 1 feeds pad 2.
  std::array<SDL_GameController*, 2> pads{};
};

bool SdlWindow::open_window(const std::string& title, int32_t width, int32_t height, bool fullscreen,
                            std::string& error) {
  // Face buttons by position, whatever their labels.
  SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
  if (SDL_InitSubSystem(kSubsystems) != 0) {
    error = std::string("SDL could not start video and gamepads: ") + SDL_GetError();
    return false;
  }
  sdl_started = true;
  if (fullscreen) {
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
      width = desktop.w;
      height = desktop.h;
    }
  }
  Uint32 flags = fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_RESIZABLE;
  // The renderer makes its Vulkan surface on the window; the headless drivers have no Vulkan.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || (std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0))
    flags |= SDL_WINDOW_VULKAN;
  window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
  if (!window) {
    error = std::string("SDL could not make the window: ") + SDL_GetError();
    return false;
  }
  if (fullscreen) SDL_ShowCursor(SDL_DISABLE);
  open_gamepads(-1);
  return true;
}

}  // namespace

std::unique_ptr<HostWindow> make_window(const std::string& title, int32_t width, int32_t height, bool fullscreen,
                                        std::string& error) {
  auto window = std::make_unique<SdlWindow>();
  if (!window->open_window(title, width, height, fullscreen, error)) return nullptr;
  return window;
}

}  // namespace kelvarn::app
