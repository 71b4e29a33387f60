/*
 * Turns settings into menu rows with fixed choices and steps through them. A step finds the
 * current choice by comparing setting texts, writes the next one into the file's copy through
 * set_setting, and rebuilds the copy in effect with the command line's keys laid back on top. The
 * caller then collects that copy through take_menu_changes. Row indexes, line indexes and cursor
 * positions are three different numberings, joined by the tables the constructor builds.
 */
#include "app/settings_menu.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/settings_values.h"

namespace kelvarn::app {
namespace {

// Choices whose value and label are the same text.
std::vector<SettingChoice> same(std::initializer_list<const char*> values) {
  std::vector<SettingChoice> out;
  for (const char* v : values) out.push_back({v, v});
  return out;
}

// The order is the stepping order: window, 2x to 8x, original. 1x has no entry, so a file that
// holds it matches no choice until the row is stepped.
std::vector<SettingChoice> build_resolution_choices() {
  std::vector<SettingChoice> out = {{"window", "WINDOW"}};
  for (SettingChoice& c : numeric_choices(2, 8, 1, "X")) out.push_back(std::move(c));
  out.push_back({"original", "ORIGINAL"});
  return out;
}

std::vector<SettingChoice> build_scale_choices() {
  std::vector<SettingChoice> out = numeric_choices(1, 8, 1, "X");
  // The scale's text form is a bare decimal, so the value "3x" from numeric_choices would never
  // match "3" in choice_index. The list starts at 1 in steps of 1, which is why i + 1 is the right
  // number.
  for (size_t i = 0; i < out.size(); ++i) out[i].value = std::to_string(i + 1);
  return out;
}

std::vector<SettingsMenuRow> build_rows() {
  // Rows of one group must stay next to each other, because the constructor adds a heading
  // wherever the group changes. Each choice value must be spelled as the key's text function
  // writes it, or choice_index will not find it.
  return {
      {0, "display", "VERSION", "HD: SHARP. CRT: AS ON A CRT SCREEN", {{"sharp", "HD"}, {"crt", "CRT"}}, false},
      {1, "resolution", "RESOLUTION", "THE SIZE THE PICTURE IS DRAWN AT", build_resolution_choices(), false},
      {2, "crt_resolution", "RESOLUTION", "1X: ORVANE DOTS. 2X: LESS SHIMMER", {{"1x", "1X"}, {"2x", "2X"}}, false},
      {2, "crt_mask", "MASK", "THE PHOSPHOR MASK OF THE SCREEN",
       {{"aperture", "APERTURE"}, {"slot", "SLOT"}, {"shadow", "SHADOW"}, {"none", "NONE"}}, false},
      {2, "crt_strength", "STRENGTH", "HOW DEEP THE SCANLINES AND MASK ARE", numeric_choices(0, 100, 10, ""), false},
      {2, "crt_beam", "BEAM", "A CRT BEAM. NEEDS 120 HZ OR MORE", {{"off", "OFF"}, {"on", "ON"}}, true},
      {2, "crt_beam_brightness", "BRIGHTNESS", "THE BEAM LIGHT. LOWER: MORE STROBE", numeric_choices(25, 100, 5, ""),
       false},
      {3, "aspect", "ASPECT", "THE PICTURE SHAPE. WIDER SEES MORE",
       [] {
         std::vector<SettingChoice> out = same({"4:3", "16:9", "16:10", "21:9"});
         out.push_back({"fill", "FILL"});
         return out;
       }(),
       false},
      {3, "hud", "HUD", "THE HUD ON A WIDE PICTURE", {{"race", "RACE"}, {"fixed", "FIXED"}, {"stretch", "STRETCH"}},
       false},
      {3, "renderer", "RENDERER", "MODERN: 3D AT THE FULL SIZE", {{"modern", "MODERN"}, {"orvane", "ORVANE"}}, true},
      {3, "texture_filter", "TEXTURES", "HOW THE TEXTURES ARE FILTERED",
       {{"nearest", "NEAREST"}, {"bilinear", "BILINEAR"}, {"anisotropic", "ANISOTROPIC"}}, false},
      {3, "anisotropy", "ANISOTROPY", "SHARPER ROAD AT A LOW ANGLE", same({"2", "4", "8", "16"}), false},
      {3, "geometry", "GEOMETRY", "FLOAT: EVERY MODEL DRAWN WHOLE", {{"float", "FLOAT"}, {"game", "GAME"}}, true},
      {3, "draw_distance", "DRAW DISTANCE", "FULL: THE WHOLE COURSE. NO POP IN", {{"full", "FULL"}, {"game", "GAME"}},
       true},
      {3, "tick", "GAME LOGIC", "60: EVERY FIELD. FROM THE NEXT RACE", same({"30", "60"}), false},
      {4, "fullscreen", "SCREEN", "A WINDOW OR THE FULL SCREEN", {{"false", "WINDOW"}, {"true", "FULL SCREEN"}}, false},
      {4, "scale", "WINDOW SIZE", "1X IS 320 BY 240", build_scale_choices(), false},
  };
}

const SettingsMenuRow& menu_row(int32_t row) { return settings_menu_rows()[size_t(row)]; }

bool valid_row(int32_t row) { return row >= 0 && size_t(row) < settings_menu_rows().size(); }

// 4:3 plus a thousandth: the HUD's layout only matters on a wider picture.
constexpr double kWiderThanFourThree = 4.0 / 3.0 + 0.001;

// The beam counts only with the CRT display, so switching crt_beam while the HD version is chosen
// asks for no restart.
bool beam_on(const Settings& s) { return s.crt_beam && s.display == 1 && effective_resolution(s) != 0; }

}  // namespace

// The step must be positive or the loop does not end. The last value appears only if the steps
// land on it: 25 to 100 by 5 gives 16 choices, ending exactly at 100.
std::vector<SettingChoice> numeric_choices(int32_t first, int32_t last, int32_t step, std::string_view suffix) {
  std::vector<SettingChoice> out;
  for (int32_t v = first; v <= last; v += step) {
    std::string decimal = std::to_string(v);
    if (suffix.empty()) {
      out.push_back({decimal, decimal});
    } else {
      // The cast matters because tolower is undefined for a negative char.
      out.push_back({decimal + char(std::tolower(static_cast<unsigned char>(suffix[0]))),
                     decimal + std::string(suffix)});
    }
  }
  return out;
}

const std::vector<SettingsMenuRow>& settings_menu_rows() {
  static const std::vector<SettingsMenuRow> rows = build_rows();
  return rows;
}

const char* group_heading(uint8_t group) {
  switch (group) {
    case 1: return "HD VERSION";
    case 2: return "CRT VERSION";
    case 3: return "PICTURE";
    case 4: return "WINDOW";
    default: return "";
  }
}

// Compares text with text, except for the aspect, which is compared as a number so that different
// spellings of one ratio still match. A hand-written crt_strength of 75 lies between the tens on
// offer and gives -1.
int32_t choice_index(int32_t row, const Settings& s) {
  if (!valid_row(row)) return -1;
  const SettingsMenuRow& r = menu_row(row);
  const std::string text = setting_text(s, r.key);
  for (size_t i = 0; i < r.choices.size(); ++i) {
    if (std::string_view(r.key) == "aspect") {
      double a = 0;
      if (parse_aspect(r.choices[i].value, a) && std::fabs(a - s.aspect) <= 1e-4) return int32_t(i);
    } else if (r.choices[i].value == text) {
      return int32_t(i);
    }
  }
  return -1;
}

void set_row_choice(int32_t row, Settings& s, int32_t index) {
  if (!valid_row(row)) return;
  const SettingsMenuRow& r = menu_row(row);
  if (index >= 0 && size_t(index) < r.choices.size()) set_setting(r.key, r.choices[size_t(index)].value, s);
}

// The note is written only when the result is false, so a caller must not read it after true. The
// display row, in group 0, has no case below and always counts as in effect.
bool row_note(int32_t row, const Settings& s, std::string& note) {
  if (!valid_row(row)) return true;
  const SettingsMenuRow& r = menu_row(row);
  const std::string_view key = r.key;
  const char* text = nullptr;
  switch (r.group) {
    case 1:
      if (s.display == 1) text = "THE CRT VERSION IS CHOSEN";
      break;
    case 2:
      if (s.display != 1) {
        text = "THE HD VERSION IS CHOSEN";
      } else if (key == "crt_beam_brightness" && !s.crt_beam) {
        text = "THE BEAM IS OFF";
      }
      break;
    case 3: {
      const bool modern_only =
          key == "texture_filter" || key == "anisotropy" || key == "geometry" || key == "draw_distance";
      // The first matching test wins, so the broadest reason comes first: anisotropy under the
      // orvane renderer with bilinear textures reports the renderer, not the textures. The aspect
      // > 0 test keeps fill out of the 4:3 note, since its shape depends on the window.
      if (effective_resolution(s) == 0) {
        text = "NO EFFECT AT THE ORIGINAL RESOLUTION";
      } else if (key == "hud" && s.aspect > 0 && s.aspect < kWiderThanFourThree) {
        text = "NO EFFECT AT 4:3";
      } else if (modern_only && s.renderer != 1) {
        text = "NEEDS THE MODERN RENDERER";
      } else if (key == "anisotropy" && s.texture_filter != 2) {
        text = "NEEDS ANISOTROPIC TEXTURES";
      } else if (key == "geometry" && s.draw_distance != 1) {
        text = "NEEDS THE FULL DRAW DISTANCE";
      }
      break;
    }
    case 4:
      if (key == "scale" && s.fullscreen) text = "NO EFFECT IN FULL SCREEN";
      break;
    default:
      break;
  }
  if (!text) return true;
  note = text;
  return false;
}

// Resolutions are compared only as original or not: 2x to 4x goes on running, original to 2x needs
// a restart. Changing the display can cross that line too, as from HD at original to CRT.
bool restart_needed(const Settings& a, const Settings& b) {
  return (effective_resolution(a) == 0) != (effective_resolution(b) == 0) || a.renderer != b.renderer ||
         a.draw_distance != b.draw_distance || a.geometry != b.geometry || beam_on(a) != beam_on(b);
}

// The file's settings and the running ones come in separately because command line options may
// make them differ; each pair of copies starts out equal.
SettingsMenu::SettingsMenu(std::string settings_path, const Settings& file, const Settings& running,
                           std::vector<std::string> command_line_keys, bool interactive)
    : settings_path(std::move(settings_path)),
      file_settings(file),
      written_settings(file),
      started_settings(running),
      effective_settings(running),
      command_line_keys(std::move(command_line_keys)),
      interactive(interactive) {
  const std::vector<SettingsMenuRow>& rows = settings_menu_rows();
  // Starting at 0 leaves the VERSION row, whose group is 0, without a heading above it.
  uint8_t previous = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].group != previous) lines.push_back({MenuLine::kHeading, -1, rows[i].group});
    lines.push_back({MenuLine::kSetting, int32_t(i), rows[i].group});
    previous = rows[i].group;
  }
  // Group 0 has an empty heading text, so this line separates RESTART and EXIT from the settings.
  lines.push_back({MenuLine::kHeading, -1, 0});
  lines.push_back({MenuLine::kRestart, -1, previous});
  lines.push_back({MenuLine::kExit, -1, previous});
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].kind != MenuLine::kHeading) selectable.push_back(int32_t(i));
}

void SettingsMenu::open_menu(bool intro_footer) {
  if (!font.loaded) return;
  intro = intro_footer;
  open = true;
  cursor = 0;
  written_settings = file_settings;
  // All bits set makes every button count as already held, so the press that opened the menu does
  // not also act inside it.
  previous_pads = {0xFFFF, 0xFFFF};
  // deviation: a direction held at the opening would start repeating 18 menu frames later without
  // ever being pressed in the menu; it waits for a release and a press like every other button.
  repeat_count = -1;
}

void SettingsMenu::set_menu_cursor(int32_t row) {
  // The inner max keeps the upper bound at 0 for an empty list; std::clamp is undefined when the
  // upper bound is below the lower.
  cursor = std::clamp(row, 0, std::max(int32_t(selectable.size()) - 1, 0));
}

// Takes an index into lines, not a cursor position or a row. Headings, RESTART, EXIT and indexes
// out of range are ignored.
void SettingsMenu::change_row_value(int32_t line, int32_t step) {
  if (line < 0 || size_t(line) >= lines.size() || lines[size_t(line)].kind != MenuLine::kSetting) return;
  const int32_t row = lines[size_t(line)].row;
  if (set_by_command_line(row)) return;
  const int32_t i = choice_index(row, file_settings);
  const int32_t n = int32_t(menu_row(row).choices.size());
  // With no matching choice, a step up starts at the first and a step down at the last. Otherwise
  // n is added before the second remainder because C++ keeps the sign: from 0 by -1 with 8
  // choices, -1 + 8 gives 7.
  const int32_t next = i == -1 ? (step < 1 ? n - 1 : 0) : ((i + step) % n + n) % n;
  set_row_choice(row, file_settings, next);
  // Rebuilt from the file's copy at each change, then the command line's keys are restored from
  // the start of play, so an option for one run stays in effect without entering the file's copy.
  effective_settings = file_settings;
  for (const std::string& key : command_line_keys) copy_setting(started_settings, effective_settings, key);
  changed = true;
}

// Several changes between two calls arrive as one; out is untouched when the result is false.
bool SettingsMenu::take_menu_changes(Settings& out) {
  if (!changed) return false;
  changed = false;
  out = effective_settings;
  return true;
}

bool SettingsMenu::set_by_command_line(int32_t row) const {
  if (!valid_row(row)) return false;
  return std::find(command_line_keys.begin(), command_line_keys.end(), menu_row(row).key) !=
         command_line_keys.end();
}

}  // namespace kelvarn::app
