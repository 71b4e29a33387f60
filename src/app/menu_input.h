#pragma once
// The settings menu's input, once a menu frame: the cursor, value changes, RESTART and closing,
// with held directions repeating.
#include <cstdint>

namespace kelvarn::app {

class SettingsMenu;

struct MenuInput {
  uint16_t pad1 = 0;
  uint16_t pad2 = 0;
  bool settings_key = false;
  bool escape = false;
};

// Buttons held when the menu opened act only after they were released; closing writes the file.
void menu_pad_input(SettingsMenu& menu, const MenuInput& input);

}  // namespace kelvarn::app
