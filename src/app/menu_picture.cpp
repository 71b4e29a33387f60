/*
 * Draws the settings menu into an RGBA picture of 320 x 240 pixels. draw_menu_picture clears the
 * picture, lays down the boxes, then draws the visible lines, and the line at the cursor fills in
 * a MenuFooter that is drawn last. Text and boxes both end in blend_at, which clips to the picture
 * and mixes with what is already there, so the order of drawing decides what lies on top.
 */
#include "app/menu_picture.h"

#include <algorithm>
#include <string>

#include "app/settings_menu.h"

namespace kelvarn::app {
namespace {

constexpr int32_t kMenuWidth = 320;
constexpr int32_t kMenuHeight = 240;
constexpr int32_t kVisibleLines = 13;
// Less than the 16 rows of a glyph, so neighbouring lines overlap by 4 rows; index 0 being
// transparent keeps the earlier line visible there. The 13th line starts at y 173 and ends at 189,
// inside the list box that ends at 191.
constexpr int32_t kLineHeight = 12;
constexpr int32_t kFirstLineY = 29;
// From x 12, 38 characters of 8 pixels end at 316, just inside the picture.
constexpr size_t kFooterCut = 38;
constexpr size_t kValueWindow = 20;  // characters of choices shown beside a label
constexpr uint8_t kDimmed = 110;

constexpr MenuColour kBlack{0, 0, 0};
constexpr MenuColour kWhite{255, 255, 255};

// The glyph of a character after upper-casing; -1 when the font has none.
int32_t glyph_of(char c) {
  if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c == '.') return 36;
  if (c == ':') return 37;
  return -1;
}

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

// Colour (r, g, b) with alpha a over the pixel, in integers: the pixel's own alpha weighs its colour.
void blend(uint8_t* px, uint8_t r, uint8_t g, uint8_t b, uint32_t a) {
  // Colours are stored unmultiplied, hence the division by the resulting alpha. White at alpha 28
  // over opaque black gives 28 in each channel and alpha 255; over an empty pixel the new colour
  // is kept unchanged with its own alpha.
  const uint32_t under = px[3];
  const uint32_t out_alpha = (255 - a) * under / 255 + a;
  // Both alphas are 0 here, and the division below would be by zero.
  if (out_alpha == 0) return;
  const uint8_t colour[3] = {r, g, b};
  for (int i = 0; i < 3; ++i) px[i] = uint8_t((under * px[i] * (255 - a) / 255 + colour[i] * a) / out_alpha);
  px[3] = uint8_t(out_alpha);
}

void blend_at(MenuPicture& picture, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t alpha) {
  if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return;
  blend(&picture.rgba[(size_t(y) * size_t(picture.width) + size_t(x)) * 4], r, g, b, alpha);
}

struct RowLook {
  int32_t label_palette;
  uint8_t alpha;
};

// The choice labels shown for a row: the current one and its neighbours while they fit in 20
// characters, trying the right side first each round. A value outside the choices comes first,
// in upper case, as the current one.
struct ValueWindow {
  std::vector<std::string> labels;
  size_t current = 0, first = 0, last = 0;
};

// The current label is taken even when it alone exceeds the window. With a current label of 5
// characters and neighbours of 6, the right one brings the total to 12 and the left one to 19,
// separators included, and nothing more fits. Each round adds a label or returns, so the loop
// ends.
ValueWindow value_window(int32_t row, const Settings& shown) {
  const SettingsMenuRow& r = settings_menu_rows()[size_t(row)];
  ValueWindow w;
  const int32_t index = choice_index(row, shown);
  if (index < 0) w.labels.push_back(upper(setting_text(shown, r.key)));
  for (const SettingChoice& c : r.choices) w.labels.push_back(c.label);
  w.current = index < 0 ? 0 : size_t(index);
  w.first = w.last = w.current;
  size_t used = w.labels[w.current].size();
  for (;;) {
    bool grew = false;
    if (w.last + 1 < w.labels.size() && used + 1 + w.labels[w.last + 1].size() <= kValueWindow) {
      used += 1 + w.labels[++w.last].size();
      grew = true;
    }
    if (w.first > 0 && used + 1 + w.labels[w.first - 1].size() <= kValueWindow) {
      used += 1 + w.labels[--w.first].size();
      grew = true;
    }
    if (!grew) return w;
  }
}

// The heading of a version's rows is dimmed while the other version is chosen.
bool heading_in_effect(uint8_t group, const Settings& effective) {
  if (group == 1) return effective.display == 0;
  if (group == 2) return effective.display == 1;
  return true;
}

void draw_setting_line(const SettingsMenu& menu, MenuPicture& picture, int32_t row, int32_t y, bool at_cursor,
                       MenuFooter& footer) {
  const SettingsMenuRow& r = settings_menu_rows()[size_t(row)];
  const bool by_command_line = menu.set_by_command_line(row);
  std::string note;
  // A row set by the command line is dimmed like one that has no effect, and its footer text takes
  // precedence over the note.
  const bool active = row_note(row, menu.effective_settings, note) && !by_command_line;
  const uint8_t alpha = active ? 255 : kDimmed;
  draw_text(menu.font, picture, 24, y, r.label, active ? (at_cursor ? 2 : 0) : 1, alpha);
  draw_text(menu.font, picture, 132, y, ":", active ? 0 : 1, alpha);

  // A row set by the command line shows the value in force, the others the value held for the
  // file.
  const ValueWindow w = value_window(row, by_command_line ? menu.effective_settings : menu.file_settings);
  int32_t x = 148;
  for (size_t i = w.first; i <= w.last; ++i) {
    const int32_t palette = active && i == w.current ? (at_cursor ? 3 : 2) : 1;
    // The 8 pixels are the one separating character that value_window counts, so a full window of
    // 20 characters ends at x 308, within the cursor bar.
    x += draw_text(menu.font, picture, x, y, w.labels[i], palette, alpha) + 8;
  }
  if (!at_cursor) return;
  footer.first = r.hint;
  if (by_command_line) {
    footer.second = "SET BY THE COMMAND LINE";
  } else if (!active) {
    footer.second = note;
  } else if (r.restart_only) {
    footer.second = "APPLIES AFTER A RESTART";
    footer.second_palette = 2;
  } else {
    footer.second = "APPLIES NOW";
  }
}

}  // namespace

// Negative sizes become 0. Every pixel is reset to transparent black, even when the size stays the
// same, so nothing of an earlier picture remains.
void resize_menu_picture(MenuPicture& picture, int32_t width, int32_t height) {
  picture.width = std::max(width, 0);
  picture.height = std::max(height, 0);
  picture.rgba.assign(size_t(picture.width) * size_t(picture.height) * 4, 0);
}

void fill_box(MenuPicture& picture, int32_t x, int32_t y, int32_t width, int32_t height, MenuColour colour,
              uint8_t alpha) {
  // 64-bit sums keep x + width from overflowing. Clipping first bounds the loops by the picture,
  // and a negative width or height draws nothing.
  const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t(x) + width, picture.width);
  const int64_t y1 = std::min<int64_t>(int64_t(y) + height, picture.height);
  for (int64_t py = y0; py < y1; ++py)
    for (int64_t px = x0; px < x1; ++px)
      blend_at(picture, int32_t(px), int32_t(py), colour.r, colour.g, colour.b, alpha);
}

int32_t draw_text(const MenuFont& font, MenuPicture& picture, int32_t x, int32_t y, std::string_view text,
                  int32_t palette, uint8_t alpha) {
  const int32_t width = int32_t(text.size()) * 8;
  // The width is returned even when nothing can be drawn, so the caller's layout does not depend
  // on the font.
  if (!font.loaded || palette < 0 || palette > 3) return width;
  for (size_t i = 0; i < text.size(); ++i) {
    const int32_t glyph = glyph_of(text[i]);
    // A space or other character without a glyph still takes up its 8 pixels, since left is worked
    // out from the index.
    if (glyph < 0) continue;
    const int32_t left = x + int32_t(i) * 8;
    for (int32_t row = 0; row < 16; ++row) {
      for (int32_t column = 0; column < 8; ++column) {
        const uint8_t p = font.glyphs[size_t(glyph)][size_t(row * 8 + column)];
        if (p == 0) continue;
        // The mask keeps the index within the palette's 64 colours. The palette's own alpha is not
        // used; the caller's applies to the whole text.
        const std::array<uint8_t, 4>& c = font.palettes[size_t(palette)][p & 63u];
        blend_at(picture, left + column, y + row, c[0], c[1], c[2], alpha);
      }
    }
  }
  return width;
}

void draw_menu_footer(const MenuFont& font, MenuPicture& picture, const MenuFooter& footer) {
  // Only this line is cut to the width; the other two are drawn at full length.
  draw_text(font, picture, 12, 193, std::string_view(footer.first).substr(0, kFooterCut), 0, 255);
  draw_text(font, picture, 12, 207, footer.second, footer.second_palette, 255);
  if (footer.restart_needed) {
    draw_text(font, picture, 12, 221, "RESTART TO APPLY ALL", 3, 255);
  } else {
    draw_text(font, picture, 12, 221, "B OR F1: BACK TO THE GAME", 1, 255);
  }
}

void draw_menu_picture(const SettingsMenu& menu, MenuPicture& picture) {
  resize_menu_picture(picture, kMenuWidth, kMenuHeight);
  const MenuFont& font = menu.font;
  fill_box(picture, 0, 0, kMenuWidth, 26, kBlack, 170);
  draw_text(font, picture, 16, 5, "SETTINGS", 2, 255);
  draw_text(font, picture, 248, 5, "KELVARN", 1, 255);
  fill_box(picture, 0, 24, kMenuWidth, 1, {40, 120, 160}, 255);
  fill_box(picture, 0, 25, kMenuWidth, 1, {120, 210, 230}, 255);
  fill_box(picture, 0, 26, kMenuWidth, 1, {40, 120, 160}, 255);
  fill_box(picture, 8, 29, 304, 162, kBlack, 190);
  fill_box(picture, 8, 194, 304, 42, kBlack, 200);

  const bool restart = restart_needed(menu.started_settings, menu.effective_settings);
  MenuFooter footer;
  footer.restart_needed = restart;
  const int32_t count = int32_t(menu.lines.size());
  const bool has_cursor = menu.cursor >= 0 && size_t(menu.cursor) < menu.selectable.size();
  const int32_t cursor_line = has_cursor ? menu.selectable[size_t(menu.cursor)] : 0;
  const int32_t first = std::min(std::max(count - kVisibleLines, 0), std::max(cursor_line - 6, 0));
  for (int32_t i = first; i < std::min(count, first + kVisibleLines); ++i) {
    const MenuLine& line = menu.lines[size_t(i)];
    const int32_t y = (i - first) * kLineHeight + kFirstLineY;
    const bool at_cursor = i == cursor_line;
    // Drawn before the line's text, so that it lies behind it.
    if (at_cursor) fill_box(picture, 10, y + 2, 300, 12, kWhite, 28);
    switch (line.kind) {
      case MenuLine::kHeading: {
        const bool in_effect = heading_in_effect(line.group, menu.effective_settings);
        draw_text(font, picture, 12, y, group_heading(line.group), in_effect ? 0 : 1, in_effect ? 255 : kDimmed);
        break;
      }
      case MenuLine::kRestart:
        draw_text(font, picture, 24, y, "RESTART", restart ? (at_cursor ? 2 : 0) : 1, restart ? 255 : kDimmed);
        if (at_cursor) {
          footer.first = restart ? "STARTS KELVARN AGAIN WITH THESE" : "NOTHING WAITS FOR A RESTART";
          if (restart) footer.second = "PRESS A OR START";
        }
        break;
      case MenuLine::kExit:
        draw_text(font, picture, 24, y, "EXIT", at_cursor ? 2 : 0, 255);
        if (at_cursor) {
          footer.first = "BACK TO THE GAME";
          footer.second = "PRESS A. B OR F1 ALSO CLOSE";
        }
        break;
      default:
        draw_setting_line(menu, picture, line.row, y, at_cursor, footer);
        break;
    }
  }
  // Comes after the loop to replace the hints set by the cursor's line, including the palette that
  // a restart-only row sets to 2.
  if (menu.intro) {
    footer.first = "F1 OR BACK OPENS THIS MENU AT ANY TIME";
    footer.second = "UP DOWN: CHOOSE. LEFT RIGHT: CHANGE";
    footer.second_palette = 0;
  }
  draw_menu_footer(font, picture, footer);
}

}  // namespace kelvarn::app
