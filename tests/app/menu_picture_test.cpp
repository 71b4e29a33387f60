/*
 * Checks the menu's software drawing from the bottom up: first the blending and clipping of
 * fill_box, then draw_text, then whole pictures from draw_menu_picture. Digests pin complete
 * pictures, while single lines are rebuilt with fill_box and draw_text over the same backdrop and
 * compared as bands of 12 rows. Those band checks therefore rest on the two primitives tested
 * before them. The fixture font and palettes feed the digests, so a change to either changes the
 * expected values.
 */
#include "app/menu_picture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "cd/sha1.h"
#include "menu_fixture.h"

namespace kelvarn::app {
namespace {

using Pixel = std::array<uint8_t, 4>;

// Pixels are stored row by row, 4 bytes each, so (x, y) starts at byte (y x width + x) x 4.
// Nothing checks the range: x and y must lie inside the picture.
Pixel pixel(const MenuPicture& p, int32_t x, int32_t y) {
  const uint8_t* px = &p.rgba[(size_t(y) * size_t(p.width) + size_t(x)) * 4];
  return {px[0], px[1], px[2], px[3]};
}

void set_pixel(MenuPicture& p, int32_t x, int32_t y, Pixel value) {
  std::copy(value.begin(), value.end(), &p.rgba[(size_t(y) * size_t(p.width) + size_t(x)) * 4]);
}

MenuPicture one_pixel(Pixel value) {
  MenuPicture p;
  resize_menu_picture(p, 1, 1);
  set_pixel(p, 0, 0, value);
  return p;
}

// Divisions drop the remainder. In the second case red is (40 x 227 + 255 x 28) / 255 = 16220 /
// 255 = 63.6, expected as 63; rounding to nearest would give 64 and fail.
TEST(MenuPictureBlend, ByHand) {
  MenuPicture p = one_pixel({0, 0, 0, 0});
  fill_box(p, 0, 0, 1, 1, {0, 0, 0}, 170);
  EXPECT_EQ(pixel(p, 0, 0), (Pixel{0, 0, 0, 170}));

  // A' = 227 x 255 / 255 + 28 = 255; R' = (255 x 40 x 227 / 255 + 255 x 28) / 255 = 63, ...
  p = one_pixel({40, 120, 160, 255});
  fill_box(p, 0, 0, 1, 1, {255, 255, 255}, 28);
  EXPECT_EQ(pixel(p, 0, 0), (Pixel{63, 134, 170, 255}));

  // A' = 155 x 128 / 255 + 100 = 177; R' = (128 x 40 x 155 / 255 + 200 x 100) / 177 = 130, ...
  p = one_pixel({40, 80, 120, 128});
  fill_box(p, 0, 0, 1, 1, {200, 100, 50}, 100);
  EXPECT_EQ(pixel(p, 0, 0), (Pixel{130, 91, 80, 177}));

  // Alpha 0 over alpha 0 makes A' = 0, which is the divisor in the colour formula. The pixel must
  // come through unchanged, its invisible colour included.
  p = one_pixel({10, 20, 30, 0});
  fill_box(p, 0, 0, 1, 1, {255, 255, 255}, 0);
  EXPECT_EQ(pixel(p, 0, 0), (Pixel{10, 20, 30, 0}));
}

TEST(MenuPictureBlend, BoxesAreClippedToThePicture) {
  MenuPicture p;
  resize_menu_picture(p, 3, 3);
  // The box spans x and y from -2 to 1, so only columns and rows 0 and 1 remain. The next one is
  // cut to the single pixel (2, 2), and the third has width 0 and draws nothing.
  fill_box(p, -2, -2, 4, 4, {255, 0, 0}, 255);
  fill_box(p, 2, 2, 50, 50, {0, 255, 0}, 255);
  fill_box(p, 1, 0, 0, 3, {0, 0, 255}, 255);
  const std::string expected[3] = {"RR.", "RR.", "..G"};
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 3; ++x) {
      const Pixel px = pixel(p, x, y);
      const char c = px == Pixel{255, 0, 0, 255} ? 'R' : px == Pixel{0, 255, 0, 255} ? 'G' : px == Pixel{} ? '.' : '?';
      EXPECT_EQ(c, expected[y][size_t(x)]) << x << "," << y;
    }
  }
}

TEST(MenuPictureText, GlyphsAreUpperCasedAndMissingOnesLeaveGaps) {
  const MenuFont font = fixture_font();
  MenuPicture lower, upper, gaps, parts;
  for (MenuPicture* p : {&lower, &upper, &gaps, &parts}) resize_menu_picture(*p, 64, 20);
  // The result is the advance in pixels, 8 for each character: 4 x 8 = 32.
  EXPECT_EQ(draw_text(font, lower, 1, 2, "a.z:", 2, 255), 32);
  draw_text(font, upper, 1, 2, "A.Z:", 2, 255);
  EXPECT_EQ(lower.rgba, upper.rgba);

  // The blank and the hyphen draw nothing but still advance 8 pixels each, which puts Q at x = 24.
  EXPECT_EQ(draw_text(font, gaps, 0, 0, "7 -Q", 1, 200), 32);
  draw_text(font, parts, 0, 0, "7", 1, 200);
  draw_text(font, parts, 24, 0, "Q", 1, 200);
  EXPECT_EQ(gaps.rgba, parts.rgba);

  // Glyph pixels take the palette's colour of their index.
  MenuPicture one;
  resize_menu_picture(one, 8, 16);
  draw_text(font, one, 0, 0, "1", 3, 255);
  // In the fixture font, glyph 1 sets pixel 2 of row 0 because (2 + 1) % 3 is 0, with index 1 + 1
  // = 2. Pixel 1 gives 2 % 3, so it stays index 0, which is not drawn.
  EXPECT_EQ(pixel(one, 2, 0), font.palettes[3][font.glyphs[1][2]]);
  EXPECT_EQ(pixel(one, 1, 0), (Pixel{}));

  // A font that is not loaded draws nothing, yet the advance is still 2 x 8 = 16, so the layout
  // does not depend on it.
  MenuFont none = font;
  none.loaded = false;
  MenuPicture blank;
  resize_menu_picture(blank, 64, 20);
  EXPECT_EQ(draw_text(none, blank, 0, 0, "AB", 0, 255), 16);
  EXPECT_EQ(blank.rgba, std::vector<uint8_t>(64 * 20 * 4, 0));
}

std::string digest(const MenuPicture& p) { return cd::sha1_hex(p.rgba.data(), p.rgba.size()); }

// Takes the place among the 13 lines shown, not the index in the whole menu: place 0 is y = 29 and
// place 12 is y = 173.
int32_t line_y(int32_t visible_index) { return visible_index * 12 + 29; }

// The rows' backdrop alone, as draw_menu_picture lays it.
MenuPicture rows_backdrop() {
  MenuPicture p;
  resize_menu_picture(p, 320, 240);
  fill_box(p, 8, 29, 304, 162, {0, 0, 0}, 190);
  return p;
}

// Rows y to y + 11 from x on are the same in both pictures.
void expect_same_band(const MenuPicture& a, const MenuPicture& b, int32_t x, int32_t y) {
  // The highlight starts 2 rows below its line's top and is 12 high, so its last 2 rows fall
  // outside this band. A failed ASSERT leaves only this helper, at the first differing pixel; the
  // calling test goes on.
  for (int32_t row = y; row < y + 12; ++row)
    for (int32_t column = x; column < 320; ++column)
      ASSERT_EQ(pixel(a, column, row), pixel(b, column, row)) << column << "," << row;
}

TEST(MenuPictureDrawing, GoldenPictures) {
  SettingsMenu menu = fixture_menu();
  menu.open_menu(true);
  MenuPicture picture;
  draw_menu_picture(menu, picture);
  ASSERT_EQ(picture.width, 320);
  ASSERT_EQ(picture.height, 240);
  // The digest covers the pixel bytes alone, so the size is checked separately above.
  EXPECT_EQ(digest(picture), "173eadfce80da8fa1cd107a00be2f3b92aed85f4");

  // The intro footer's first line is exactly 38 characters: its last glyph, "E", is drawn.
  bool last_glyph_drawn = false;
  // Character 38 starts at x = 12 + 37 x 8 = 308 and ends at 315, inside the 320 columns. Alpha
  // 255 marks a glyph pixel here.
  for (int32_t y = 193; y < 205; ++y)
    for (int32_t x = 12 + 37 * 8; x < 12 + 38 * 8; ++x) last_glyph_drawn |= pixel(picture, x, y)[3] == 255;
  EXPECT_TRUE(last_glyph_drawn);

  // On EXIT the last 13 lines (11 to 23) are shown.
  menu.set_menu_cursor(18);
  menu.intro = false;
  draw_menu_picture(menu, picture);
  EXPECT_EQ(digest(picture), "1eb96e5dbee7ea529ddd63909dd31db571d23510");
  MenuPicture exit_line = rows_backdrop();
  fill_box(exit_line, 10, line_y(12) + 2, 300, 12, {255, 255, 255}, 28);
  draw_text(menu.font, exit_line, 24, line_y(12), "EXIT", 2, 255);
  expect_same_band(picture, exit_line, 0, line_y(12));
  MenuPicture hud_line = rows_backdrop();  // line 11 at the top: hud with RACE FIXED STRETCH
  // Palette 0 draws a row's name, or 2 when the cursor is on it. The current value takes palette
  // 2, or 3 on the cursor's row, and the other values take 1. Each value starts one blank after
  // the last: RACE is 32 pixels wide, so FIXED is 40 further on.
  draw_text(menu.font, hud_line, 24, line_y(0), "HUD", 0, 255);
  draw_text(menu.font, hud_line, 132, line_y(0), ":", 0, 255);
  draw_text(menu.font, hud_line, 148, line_y(0), "RACE", 2, 255);
  draw_text(menu.font, hud_line, 148 + 40, line_y(0), "FIXED", 1, 255);
  draw_text(menu.font, hud_line, 148 + 88, line_y(0), "STRETCH", 1, 255);
  expect_same_band(picture, hud_line, 0, line_y(0));
}

TEST(MenuPictureDrawing, DimmedRowsAndValuesOutsideTheChoices) {
  Settings s = init_settings();
  ASSERT_TRUE(set_setting("aspect", "32:9", s));
  SettingsMenu menu = fixture_menu(s);
  menu.open_menu(false);
  MenuPicture picture;
  draw_menu_picture(menu, picture);

  // Line 3, the CRT heading, and line 4, the CRT resolution, are dimmed under the HD version.
  MenuPicture crt = rows_backdrop();
  // A dimmed row uses palette 1 at alpha 110 throughout, so its current value is not marked.
  draw_text(menu.font, crt, 24, line_y(4), "RESOLUTION", 1, 110);
  draw_text(menu.font, crt, 132, line_y(4), ":", 1, 110);
  draw_text(menu.font, crt, 148, line_y(4), "1X", 1, 110);
  draw_text(menu.font, crt, 148 + 24, line_y(4), "2X", 1, 110);
  expect_same_band(picture, crt, 0, line_y(4));
  MenuPicture heading = rows_backdrop();
  draw_text(menu.font, heading, 12, line_y(3), "CRT VERSION", 1, 110);
  expect_same_band(picture, heading, 0, line_y(3));

  // Line 10, the aspect: 32:9 matches no choice and comes first, as the current one.
  MenuPicture aspect = rows_backdrop();
  draw_text(menu.font, aspect, 24, line_y(10), "ASPECT", 0, 255);
  draw_text(menu.font, aspect, 132, line_y(10), ":", 0, 255);
  int32_t x = 148;
  x += draw_text(menu.font, aspect, x, line_y(10), "32:9", 2, 255) + 8;
  x += draw_text(menu.font, aspect, x, line_y(10), "4:3", 1, 255) + 8;
  x += draw_text(menu.font, aspect, x, line_y(10), "16:9", 1, 255) + 8;
  draw_text(menu.font, aspect, x, line_y(10), "16:10", 1, 255);
  expect_same_band(picture, aspect, 0, line_y(10));
}

TEST(MenuPictureDrawing, TheValueWindowGrowsRightThenLeftWithinTwentyCharacters) {
  Settings s = init_settings();
  ASSERT_TRUE(set_setting("crt_beam_brightness", "60", s));
  // The CRT version has to be chosen, since its rows are dimmed under the HD one and this row is
  // expected at full strength.
  ASSERT_TRUE(set_setting("display", "crt", s));
  ASSERT_TRUE(set_setting("crt_beam", "on", s));
  SettingsMenu menu = fixture_menu(s);
  menu.open_menu(false);
  menu.set_menu_cursor(6);  // the beam brightness, line 8
  MenuPicture picture;
  draw_menu_picture(menu, picture);
  // 60 alone, then 65, 55, 70, 50, 75, 45: 20 characters with the blanks.
  const int32_t visible = 6;  // lines 2 to 14 are shown
  MenuPicture row = rows_backdrop();
  fill_box(row, 10, line_y(visible) + 2, 300, 12, {255, 255, 255}, 28);
  draw_text(menu.font, row, 24, line_y(visible), "BRIGHTNESS", 2, 255);
  draw_text(menu.font, row, 132, line_y(visible), ":", 0, 255);
  int32_t x = 148;
  for (const char* label : {"45", "50", "55", "60", "65", "70", "75"})
    x += draw_text(menu.font, row, x, line_y(visible), label, std::string(label) == "60" ? 3 : 1, 255) + 8;
  expect_same_band(picture, row, 0, line_y(visible));

  // BILINEAR and ANISOTROPIC fill the 20 characters: tried first, the right side wins over NEAREST.
  menu.set_menu_cursor(10);  // the textures, line 13; lines 7 to 19 are shown
  draw_menu_picture(menu, picture);
  MenuPicture textures = rows_backdrop();
  // BILINEAR, a blank and ANISOTROPIC make 8 + 1 + 11 = 20 characters. NEAREST would also have
  // fitted beside BILINEAR, so this shows which side is tried first.
  fill_box(textures, 10, line_y(6) + 2, 300, 12, {255, 255, 255}, 28);
  draw_text(menu.font, textures, 24, line_y(6), "TEXTURES", 2, 255);
  draw_text(menu.font, textures, 132, line_y(6), ":", 0, 255);
  draw_text(menu.font, textures, 148, line_y(6), "BILINEAR", 3, 255);
  draw_text(menu.font, textures, 148 + 72, line_y(6), "ANISOTROPIC", 1, 255);
  expect_same_band(picture, textures, 0, line_y(6));
}

TEST(MenuPictureDrawing, FooterLinesAreCutAt38Characters) {
  const MenuFont font = fixture_font();
  // Character 39 would start at x = 12 + 38 x 8 = 316, leaving four of its columns inside the
  // picture. Clipping at the edge alone would not hide it.
  const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABC";
  ASSERT_EQ(text.size(), 39u);
  MenuPicture cut, kept, whole;
  for (MenuPicture* p : {&cut, &kept, &whole}) resize_menu_picture(*p, 320, 240);
  draw_menu_footer(font, cut, {text, "", 1, false});
  draw_menu_footer(font, kept, {text.substr(0, 38), "", 1, false});
  EXPECT_EQ(cut.rgba, kept.rgba);
  draw_text(font, whole, 12, 193, text, 0, 255);
  draw_text(font, whole, 12, 221, "B OR F1: BACK TO THE GAME", 1, 255);
  EXPECT_NE(cut.rgba, whole.rgba);
}

}  // namespace
}  // namespace kelvarn::app
