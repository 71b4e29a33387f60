/*
 * Feeds button states to menu_pad_input one frame at a time and checks the menu's cursor, values
 * and settings file. The menu keeps state between frames, so order matters: a button held since
 * the opening, or since the frame before, is no new press. That is why the tests put an empty
 * frame ahead of a press. Closing the menu writes into a temporary folder, where the tests read
 * the result back.
 */
#include "app/menu_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "menu_fixture.h"
#include "support/host_temp_folder.h"

namespace kelvarn::app {
namespace {

constexpr uint16_t kRight = 0x8000, kLeft = 0x4000, kDown = 0x2000, kUp = 0x1000;
constexpr uint16_t kA = 0x0400, kB = 0x0100, kStart = 0x0800;
constexpr int32_t kRestart = 17, kExit = 18;  // selectable indices

class MenuInputTest : public HostTempFolder {
 protected:
  // settings_shown is set before the menu takes the settings, so that it is not a pending change
  // of its own.
  SettingsMenu open_menu(Settings file = init_settings()) {
    file.settings_shown = true;
    SettingsMenu menu = fixture_menu(file, {}, path("kelvarn.ini"));
    menu.open_menu(true);
    return menu;
  }
  // One menu frame with the buttons held on pad 1 (and pad 2).
  static void frame(SettingsMenu& menu, uint16_t pad1, uint16_t pad2 = 0) { menu_pad_input(menu, {pad1, pad2}); }
};

TEST_F(MenuInputTest, AHeldDirectionRepeatsAfter18FramesThenEvery5) {
  SettingsMenu menu = open_menu();
  frame(menu, 0);
  std::vector<int32_t> moves;
  int32_t cursor = menu.cursor;
  // Frame 1 is the press itself; the first repeat comes at 1 + 18 = 19, then at 24 and 29. The
  // next would be 34, past the end of the loop.
  for (int32_t f = 1; f <= 30; ++f) {
    frame(menu, kDown);
    if (menu.cursor != cursor) moves.push_back(f);
    cursor = menu.cursor;
  }
  EXPECT_EQ(moves, (std::vector<int32_t>{1, 19, 24, 29}));
  EXPECT_EQ(menu.cursor, 4);
  EXPECT_FALSE(menu.intro);
}

TEST_F(MenuInputTest, ButtonsHeldAtTheOpeningActOnlyAfterARelease) {
  SettingsMenu menu = open_menu();
  // Forty frames outlast the 18-frame repeat delay, so a held button must not start repeating
  // either.
  for (int32_t f = 0; f < 40; ++f) frame(menu, kRight, kA);
  EXPECT_EQ(menu.file_settings.display, 0);
  EXPECT_TRUE(menu.intro);
  EXPECT_FALSE(menu.changed);
  frame(menu, 0);
  frame(menu, kRight);
  EXPECT_EQ(menu.file_settings.display, 1);
  EXPECT_TRUE(menu.changed);
  frame(menu, 0, kA);  // pad 2 confirms on a setting row: the next value
  EXPECT_EQ(menu.file_settings.display, 0);
}

TEST_F(MenuInputTest, TheCursorWrapsAndLeftAndRightStepTheValue) {
  SettingsMenu menu = open_menu();
  frame(menu, 0);
  frame(menu, kUp);
  EXPECT_EQ(menu.cursor, kExit);
  frame(menu, 0);
  frame(menu, kDown);
  EXPECT_EQ(menu.cursor, 0);
  frame(menu, 0);
  frame(menu, kDown);  // the resolution, "window"
  frame(menu, 0);
  frame(menu, kLeft);
  EXPECT_EQ(menu.file_settings.resolution, 0);  // wrapped to "original"
  frame(menu, 0);
  frame(menu, kRight);
  EXPECT_EQ(menu.file_settings.resolution, -1);
  EXPECT_TRUE(menu.open);
}

TEST_F(MenuInputTest, RestartActsOnlyWhenARestartIsNeeded) {
  SettingsMenu menu = open_menu();
  menu.set_menu_cursor(kRestart);
  frame(menu, 0);
  frame(menu, kA);
  EXPECT_TRUE(menu.open);
  EXPECT_FALSE(menu.restart_requested);

  menu.set_menu_cursor(9);  // the renderer
  frame(menu, 0);
  frame(menu, kRight);
  menu.set_menu_cursor(kRestart);
  frame(menu, 0);
  // The changed renderer makes this row act, and Start confirms it as A would.
  frame(menu, kStart);
  EXPECT_FALSE(menu.open);
  EXPECT_TRUE(menu.restart_requested);
  EXPECT_NE(contents(path("kelvarn.ini")).find("renderer = orvane"), std::string::npos);
}

TEST_F(MenuInputTest, BF1EscapeAndExitCloseAndWrite) {
  const MenuInput closers[] = {{0, kB}, {0, 0, true, false}, {0, 0, false, true}};
  for (const MenuInput& input : closers) {
    SettingsMenu menu = open_menu();
    frame(menu, 0);
    frame(menu, kRight);  // the version: CRT
    menu_pad_input(menu, input);
    EXPECT_FALSE(menu.open);
    EXPECT_NE(contents(path("kelvarn.ini")).find("display = crt"), std::string::npos);
    // Removed so that the next closer cannot pass on the file this one wrote.
    std::filesystem::remove(path("kelvarn.ini"));
  }
  SettingsMenu menu = open_menu();
  menu.set_menu_cursor(kExit);
  frame(menu, 0);
  frame(menu, kA);
  EXPECT_FALSE(menu.open);
  // Closed, the menu takes no input.
  frame(menu, 0);
  // An open menu would wrap from EXIT to row 0 here, so an unmoved cursor shows that the press was
  // dropped.
  frame(menu, kDown);
  EXPECT_EQ(menu.cursor, kExit);
}

}  // namespace
}  // namespace kelvarn::app
