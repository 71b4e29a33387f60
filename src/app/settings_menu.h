#pragma once
// The in-game settings menu's model: the 17 settings it changes with their labels, hints and
// choices, its lines (headings, setting rows, RESTART and EXIT), and the four copies of the
// settings it keeps: as the file will hold them, as last written, as play started and as in
// effect now (the file's, with the keys play's options set kept from the start).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/menu_font.h"
#include "app/settings.h"

namespace kelvarn::app {

struct SettingChoice {
  std::string value;  // the key's text as the settings file writes it
  std::string label;  // what the menu shows
};

// One setting the menu changes.
struct SettingsMenuRow {
  uint8_t group;  // 0 none, 1 HD version, 2 CRT version, 3 picture, 4 window
  const char* key;
  const char* label;
  const char* hint;
  std::vector<SettingChoice> choices;
  bool restart_only;  // takes effect only after a restart
};

// v = first, first + step, ... up to last: the value is v with the suffix's first letter in lower
// case, the label v with the whole suffix; without a suffix both are the decimal.
std::vector<SettingChoice> numeric_choices(int32_t first, int32_t last, int32_t step, std::string_view suffix);

// The 17 rows, built once.
const std::vector<SettingsMenuRow>& settings_menu_rows();

// "HD VERSION", "CRT VERSION", "PICTURE", "WINDOW"; empty for any other group.
const char* group_heading(uint8_t group);

struct MenuLine {
  enum Kind : int32_t { kHeading = 0, kSetting = 1, kRestart = 2, kExit = 3 };
  int32_t kind;
  int32_t row;  // index into settings_menu_rows, -1 for the other kinds
  uint8_t group;
};

// The index of the row's choice that the settings hold, -1 when none; the aspect matches within 1e-4.
int32_t choice_index(int32_t row, const Settings& s);
// Sets the row's key to the choice; an index outside the choices changes nothing.
void set_row_choice(int32_t row, Settings& s, int32_t index);
// True when the row is in effect under the settings; otherwise false with the reason in note.
bool row_note(int32_t row, const Settings& s, std::string& note);
// Whether going from a to b needs the program started again.
bool restart_needed(const Settings& a, const Settings& b);

class SettingsMenu {
 public:
  SettingsMenu(std::string settings_path, const Settings& file, const Settings& running,
               std::vector<std::string> command_line_keys, bool interactive);

  // Opens the menu, only when the font is loaded.
  void open_menu(bool intro);
  // Puts the cursor on a selectable line, clamped to those there are.
  void set_menu_cursor(int32_t row);
  // Steps a setting line's value by +1 or -1, wrapping; rows set by the command line stay.
  void change_row_value(int32_t line, int32_t step);
  // The settings in effect when a value changed since the last take.
  bool take_menu_changes(Settings& out);
  bool set_by_command_line(int32_t row) const;

  std::string settings_path;
  Settings file_settings;
  Settings written_settings;
  Settings started_settings;
  Settings effective_settings;
  std::vector<std::string> command_line_keys;
  bool interactive;
  MenuFont font;
  std::vector<MenuLine> lines;
  std::vector<int32_t> selectable;
  int32_t cursor = 0;
  bool open = false;
  bool intro = false;
  bool changed = false;
  bool restart_requested = false;
  std::array<uint16_t, 2> previous_pads{};
  // Menu frames a direction has been held; -1 while only directions held since the opening are,
  // which never repeat.
  int32_t repeat_count = 0;
};

}  // namespace kelvarn::app
