#pragma once
// A settings menu with a font of distinct glyphs (each with its own pixel pattern and colour
// indices, rows 12 to 15 left blank so that neighbouring lines never overlap) and palettes of
// distinct colours.
#include <string>
#include <vector>

#include "app/settings_menu.h"

namespace kelvarn::app {

inline MenuFont fixture_font() {
  MenuFont font;
  for (size_t g = 0; g < font.glyphs.size(); ++g)
    for (size_t row = 0; row < 12; ++row)
      for (size_t column = 0; column < 8; ++column)
        if ((row * 8 + column + g) % 3 == 0) font.glyphs[g][row * 8 + column] = uint8_t(1 + (g + row) % 63);
  for (size_t p = 0; p < 4; ++p)
    for (size_t c = 0; c < 64; ++c) font.palettes[p][c] = {uint8_t(40 + 50 * p), uint8_t(4 * c), uint8_t(255 - 3 * c), 255};
  font.loaded = true;
  return font;
}

inline SettingsMenu fixture_menu(const Settings& file = init_settings(), std::vector<std::string> command_line_keys = {},
                                 std::string path = "kelvarn.ini", bool interactive = true) {
  SettingsMenu menu(std::move(path), file, file, std::move(command_line_keys), interactive);
  menu.font = fixture_font();
  return menu;
}

}  // namespace kelvarn::app
