/*
 * Applies one menu frame of pad and key input to an open SettingsMenu. Both pads are merged and
 * compared with the previous frame to find new presses, held directions are added as repeats, and
 * the result moves the cursor, then changes a value, then confirms or cancels. Each way of closing
 * goes through close_and_write, so the settings are written whenever the menu closes here.
 */
#include "app/menu_input.h"

#include "app/menu_writing.h"
#include "app/settings_menu.h"

namespace kelvarn::app {
namespace {

constexpr uint16_t kRight = 0x8000;
constexpr uint16_t kLeft = 0x4000;
constexpr uint16_t kDown = 0x2000;
constexpr uint16_t kUp = 0x1000;
constexpr uint16_t kDirections = kRight | kLeft | kDown | kUp;
constexpr uint16_t kConfirm = 0x0E00;  // A, C or Start
constexpr uint16_t kCancel = 0x0100;   // B
// A held direction acts again this many menu frames after it was pressed, then every kRepeatEvery.
constexpr int32_t kRepeatAfter = 18;
constexpr int32_t kRepeatEvery = 5;

void close_and_write(SettingsMenu& menu) {
  menu.open = false;
  write_menu_settings(menu);
}

}  // namespace

void menu_pad_input(SettingsMenu& menu, const MenuInput& input) {
  if (!menu.open) return;
  if (input.settings_key || input.escape) {
    close_and_write(menu);
    return;
  }
  const uint16_t held = input.pad1 | input.pad2;
  uint16_t pressed = held & uint16_t(~(menu.previous_pads[0] | menu.previous_pads[1]));
  menu.previous_pads = {held, held};
  // Releasing the directions or pressing a new one restarts the count. A held direction acts on
  // the press, then 18, 23, 28 frames later and so on; a negative count holds repeats back until
  // this reset.
  if (!(held & kDirections) || (pressed & kDirections)) {
    menu.repeat_count = 0;
  } else if (menu.repeat_count >= 0) {
    menu.repeat_count += 1;
    if (menu.repeat_count >= kRepeatAfter && (menu.repeat_count - kRepeatAfter) % kRepeatEvery == 0)
      pressed |= held & kDirections;
  }
  if (pressed == 0) return;
  menu.intro = false;

  const int32_t count = int32_t(menu.selectable.size());
  // Also keeps the modulo below from dividing by zero.
  if (count == 0) return;
  // Adding count - 1 steps back without going negative: of 5 entries, 0 leads to 4.
  if (pressed & kUp) menu.cursor = (menu.cursor + count - 1) % count;
  if (pressed & kDown) menu.cursor = (menu.cursor + 1) % count;
  const int32_t line = menu.selectable[size_t(menu.cursor)];
  if (pressed & kLeft) menu.change_row_value(line, -1);
  if (pressed & kRight) menu.change_row_value(line, +1);
  if (pressed & kConfirm) {
    switch (menu.lines[size_t(line)].kind) {
      case MenuLine::kExit:
        close_and_write(menu);
        break;
      case MenuLine::kRestart:
        if (restart_needed(menu.started_settings, menu.effective_settings)) {
          if (menu.open) close_and_write(menu);
          menu.restart_requested = true;
        }
        break;
      default:
        menu.change_row_value(line, +1);
        break;
    }
  }
  // The menu may have been closed by a confirm in this same frame; the open test avoids a second
  // write.
  if ((pressed & kCancel) && menu.open) close_and_write(menu);
}

}  // namespace kelvarn::app
