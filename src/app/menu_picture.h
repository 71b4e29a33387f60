#pragma once
// The settings menu's picture: 320 x 240 RGBA drawn on the CPU with the game's own font and
// colours, which the renderer lays over the last game picture.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/menu_font.h"

namespace kelvarn::app {

class SettingsMenu;

struct MenuPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;  // R G B A a pixel, rows top to bottom
};

struct MenuColour {
  uint8_t r, g, b;
};

// Sets the size, every byte 0 (transparent black).
void resize_menu_picture(MenuPicture& picture, int32_t width, int32_t height);
// Blends the colour with alpha over the rectangle, clipped to the picture.
void fill_box(MenuPicture& picture, int32_t x, int32_t y, int32_t width, int32_t height, MenuColour colour,
              uint8_t alpha);
// Draws the text upper-cased in the palette's colours; a character without a glyph leaves its
// 8 pixels empty. Returns the width: 8 pixels a character.
int32_t draw_text(const MenuFont& font, MenuPicture& picture, int32_t x, int32_t y, std::string_view text,
                  int32_t palette, uint8_t alpha);

// The three lines under the rows: what the cursor's line does and how to leave.
struct MenuFooter {
  std::string first;          // cut to 38 characters when drawn
  std::string second;
  int32_t second_palette = 1;
  bool restart_needed = false;
};
void draw_menu_footer(const MenuFont& font, MenuPicture& picture, const MenuFooter& footer);

// The whole menu as it stands, onto a 320 x 240 picture cleared first.
void draw_menu_picture(const SettingsMenu& menu, MenuPicture& picture);

}  // namespace kelvarn::app
