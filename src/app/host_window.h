#pragma once
// Play's window and input: the picture's window, the keyboard and up to two gamepads as the
// console's two pad words, the events that end play or open the settings menu, the display's
// refresh rate, and full-screen and size switching for the settings menu.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "app/pad_word.h"

namespace kelvarn::app {

class HostWindow {
 public:
  virtual ~HostWindow() = default;
  // The window for the renderer's surface (an SDL_Window*).
  virtual void* native_handle() = 0;
  // The window's size in pixels; 0 and 0 when it cannot be told.
  virtual void size(int32_t& width, int32_t& height) = 0;
  // Handles every pending event; false once play is to end.
  virtual bool pump() = 0;
  // Pad 1 is the keyboard OR the first gamepad, pad 2 the second gamepad.
  virtual std::array<PadWord, 2> read_pads() = 0;
  // Refresh rate in Hz of the display that holds the window; 0 when unknown.
  virtual double refresh_rate() = 0;
  // The settings key (F1 or a gamepad's Back) was pressed since the last take.
  virtual bool take_settings_key() = 0;
  // While the menu is open, Escape is latched for it instead of ending play.
  virtual void set_menu_open(bool open) = 0;
  virtual bool take_escape() = 0;
  // Borderless full screen at the desktop's size, on or off.
  virtual void set_fullscreen(bool on) = 0;
  // Sets the window's size, unless the window is in full screen.
  virtual void set_size(int32_t width, int32_t height) = 0;
};

// Opens the window; null with the reason in error ("SDL could not start video and gamepads: ...",
// "SDL could not make the window: ...").
std::unique_ptr<HostWindow> make_window(const std::string& title, int32_t width, int32_t height, bool fullscreen,
                                        std::string& error);

}  // namespace kelvarn::app
