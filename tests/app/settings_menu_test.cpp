/*
 * Checks the settings menu model without drawing anything: which lines it has, which choices each
 * row offers, when a row is marked as having no effect, and how changes move between settings.
 * Helpers look rows up by key, so the tests depend on row order only where the layout itself is
 * checked. make_menu builds a menu from the file's settings plus, optionally, the running ones. A
 * change to a line goes into both file_settings and effective_settings, and take_menu_changes then
 * hands it over once.
 */
#include "app/settings_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvarn::app {
namespace {

// Searches the shared row table by key. An unknown key records a failure but does not stop the
// test, so callers that use the result as an index must pass a key the table holds.
int32_t row_of(std::string_view key) {
  const auto& rows = settings_menu_rows();
  for (size_t i = 0; i < rows.size(); ++i)
    if (key == rows[i].key) return int32_t(i);
  ADD_FAILURE() << "no row " << key;
  return -1;
}

// The menu line of a row.
int32_t line_of(const SettingsMenu& menu, std::string_view key) {
  for (size_t i = 0; i < menu.lines.size(); ++i)
    if (menu.lines[i].row == row_of(key)) return int32_t(i);
  return -1;
}

// Applies the pairs in order on top of the defaults, so a later pair for the same key wins. A
// refused value is reported with its key and the remaining pairs are still applied.
Settings with(std::initializer_list<std::pair<const char*, const char*>> keys) {
  Settings s = init_settings();
  for (auto [key, value] : keys) EXPECT_TRUE(set_setting(key, value, s)) << key << " = " << value;
  return s;
}

// Without a running pointer the menu starts with the same settings as file and in effect. Pass one
// only when the two must differ, as a command-line option makes them.
SettingsMenu make_menu(const Settings& file, std::vector<std::string> command_line_keys = {},
                       const Settings* running = nullptr) {
  return SettingsMenu("kelvarn.ini", file, running ? *running : file, std::move(command_line_keys), true);
}

TEST(SettingsMenuModel, LinesAreTheRowsUnderTheirHeadingsThenRestartAndExit) {
  const SettingsMenu menu = make_menu(init_settings());
  std::string shape;
  for (const MenuLine& line : menu.lines) {
    // Each kind writes its own form into one string, so a single comparison covers order, grouping
    // and kind together.
    if (line.kind == MenuLine::kHeading) shape += "[" + std::string(group_heading(line.group)) + "]";
    if (line.kind == MenuLine::kSetting) shape += settings_menu_rows()[size_t(line.row)].key + std::string(" ");
    if (line.kind == MenuLine::kRestart) shape += "RESTART(" + std::to_string(line.group) + ") ";
    if (line.kind == MenuLine::kExit) shape += "EXIT(" + std::to_string(line.group) + ")";
  }
  EXPECT_EQ(shape,
            "display [HD VERSION]resolution [CRT VERSION]crt_resolution crt_mask crt_strength crt_beam "
            "crt_beam_brightness [PICTURE]aspect hud renderer texture_filter anisotropy geometry draw_distance tick "
            "[WINDOW]fullscreen scale []RESTART(4) EXIT(4)");
  ASSERT_EQ(menu.lines.size(), 24u);
  // Positions in menu.lines where the cursor may stop. The gaps 1, 3, 9, 18 and 21 are the five
  // headings: 17 rows, 5 headings, restart and exit make 24 lines, of which 19 can be selected.
  const std::vector<int32_t> selectable = {0, 2, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 19, 20, 22, 23};
  EXPECT_EQ(menu.selectable, selectable);
}

TEST(SettingsMenuModel, GeneratedChoices) {
  auto values = [](std::string_view key) {
    std::string out;
    for (const SettingChoice& c : settings_menu_rows()[size_t(row_of(key))].choices) out += c.value + "=" + c.label + " ";
    return out;
  };
  EXPECT_EQ(values("resolution"), "window=WINDOW 2x=2X 3x=3X 4x=4X 5x=5X 6x=6X 7x=7X 8x=8X original=ORIGINAL ");
  EXPECT_EQ(values("crt_strength"), "0=0 10=10 20=20 30=30 40=40 50=50 60=60 70=70 80=80 90=90 100=100 ");
  EXPECT_EQ(settings_menu_rows()[size_t(row_of("crt_beam_brightness"))].choices.size(), 16u);
  // Three entries of six characters make 18, enough to show that the list begins at 25 and rises
  // by 5.
  EXPECT_EQ(values("crt_beam_brightness").substr(0, 18), "25=25 30=30 35=35 ");
  EXPECT_EQ(values("scale"), "1=1X 2=2X 3=3X 4=4X 5=5X 6=6X 7=7X 8=8X ");
  EXPECT_EQ(settings_menu_rows().size(), 17u);
  // Every choice is a value the settings file takes back unchanged.
  for (size_t r = 0; r < settings_menu_rows().size(); ++r) {
    for (size_t i = 0; i < settings_menu_rows()[r].choices.size(); ++i) {
      // Fresh settings for each choice, so an index left by the previous one cannot pass for this
      // one. Two choices that stored the same setting would fail here, since both would read back
      // as one index.
      Settings s = init_settings();
      set_row_choice(int32_t(r), s, int32_t(i));
      EXPECT_EQ(choice_index(int32_t(r), s), int32_t(i)) << settings_menu_rows()[r].key << " " << i;
    }
  }
}

TEST(SettingsMenuModel, RowNotes) {
  struct Case {
    const char* key;
    Settings s;
    const char* note;  // empty: in effect
  };
  // Some cases fix which rule wins. Anisotropy with both the orvane renderer and bilinear
  // filtering must name the renderer, and the original resolution silences aspect only while the
  // CRT version is not chosen.
  const Case cases[] = {
      {"display", with({{"display", "crt"}}), ""},
      {"resolution", with({{"display", "crt"}}), "THE CRT VERSION IS CHOSEN"},
      {"resolution", with({{"display", "sharp"}}), ""},
      {"crt_mask", with({{"display", "sharp"}}), "THE HD VERSION IS CHOSEN"},
      {"crt_beam_brightness", with({{"display", "crt"}, {"crt_beam", "off"}}), "THE BEAM IS OFF"},
      {"crt_beam_brightness", with({{"display", "crt"}, {"crt_beam", "on"}}), ""},
      {"crt_beam", with({{"display", "crt"}, {"crt_beam", "off"}}), ""},
      {"aspect", with({{"resolution", "original"}}), "NO EFFECT AT THE ORIGINAL RESOLUTION"},
      {"aspect", with({{"resolution", "original"}, {"display", "crt"}}), ""},
      {"hud", with({{"aspect", "4:3"}}), "NO EFFECT AT 4:3"},
      {"hud", with({{"aspect", "fill"}}), ""},
      {"hud", with({{"aspect", "16:10"}}), ""},
      {"texture_filter", with({{"renderer", "orvane"}}), "NEEDS THE MODERN RENDERER"},
      {"draw_distance", with({{"renderer", "orvane"}}), "NEEDS THE MODERN RENDERER"},
      {"anisotropy", with({{"renderer", "orvane"}, {"texture_filter", "bilinear"}}), "NEEDS THE MODERN RENDERER"},
      {"anisotropy", with({{"texture_filter", "bilinear"}}), "NEEDS ANISOTROPIC TEXTURES"},
      {"anisotropy", with({{"texture_filter", "anisotropic"}}), ""},
      {"geometry", with({{"draw_distance", "game"}}), "NEEDS THE FULL DRAW DISTANCE"},
      {"geometry", with({{"draw_distance", "full"}}), ""},
      {"tick", with({{"renderer", "orvane"}}), ""},
      {"scale", with({{"fullscreen", "true"}}), "NO EFFECT IN FULL SCREEN"},
      {"scale", with({{"fullscreen", "false"}}), ""},
      {"fullscreen", with({{"fullscreen", "true"}}), ""},
  };
  for (const Case& c : cases) {
    // The starting text shows up in the comparison if row_note reports a row as out of effect
    // without setting a note.
    std::string note = "untouched";
    const bool in_effect = row_note(row_of(c.key), c.s, note);
    EXPECT_EQ(in_effect, std::string(c.note).empty()) << c.key << " " << c.note;
    if (!in_effect) EXPECT_EQ(note, c.note) << c.key;
  }
}

TEST(SettingsMenuModel, RestartNeeded) {
  const Settings base = with({{"display", "sharp"}, {"crt_beam", "on"}, {"resolution", "2x"}});
  struct Case {
    Settings changed;
    bool restart;
  };
  // The beam is on throughout, which is what makes the change from sharp to CRT need a restart. A
  // resolution change needs one when it goes to original, but not from 2x to 3x.
  const Case cases[] = {
      {with({{"display", "sharp"}, {"crt_beam", "on"}, {"resolution", "2x"}, {"texture_filter", "nearest"},
             {"aspect", "4:3"}, {"fullscreen", "false"}, {"scale", "5"}}),
       false},
      {with({{"display", "sharp"}, {"crt_beam", "on"}, {"resolution", "3x"}}), false},
      {with({{"display", "sharp"}, {"crt_beam", "on"}, {"resolution", "2x"}, {"renderer", "orvane"}}), true},
      {with({{"display", "crt"}, {"crt_beam", "on"}, {"resolution", "2x"}}), true},
      {with({{"display", "sharp"}, {"crt_beam", "on"}, {"resolution", "original"}}), true},
      {with({{"display", "sharp"}, {"crt_beam", "on"}, {"resolution", "2x"}, {"draw_distance", "game"}}), true},
      {with({{"display", "sharp"}, {"crt_beam", "on"}, {"resolution", "2x"}, {"geometry", "game"}}), true},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(restart_needed(base, cases[i].changed), cases[i].restart) << "case " << i;
    // The answer must not depend on direction, so each pair is also compared the other way round.
    EXPECT_EQ(restart_needed(cases[i].changed, base), cases[i].restart) << "case " << i;
  }
  // Sharp to CRT with the beam off restarts nothing.
  EXPECT_FALSE(restart_needed(with({{"resolution", "2x"}}), with({{"resolution", "2x"}, {"display", "crt"}})));
}

TEST(SettingsMenuModel, ChangesWrapAtBothEnds) {
  SettingsMenu menu = make_menu(with({{"scale", "8"}}));
  const int32_t scale = line_of(menu, "scale");
  // Scale runs from 1 to 8, so a step up from 8 gives 1, and two steps down from there give 8 and
  // then 7.
  menu.change_row_value(scale, +1);
  EXPECT_EQ(menu.file_settings.scale, 1);
  menu.change_row_value(scale, -1);
  EXPECT_EQ(menu.file_settings.scale, 8);
  menu.change_row_value(scale, -1);
  EXPECT_EQ(menu.file_settings.scale, 7);
  EXPECT_EQ(menu.effective_settings.scale, 7);
  Settings taken;
  EXPECT_TRUE(menu.take_menu_changes(taken));
  EXPECT_EQ(taken.scale, 7);
  // The first take clears the pending change, so a second one without a new edit returns false.
  EXPECT_FALSE(menu.take_menu_changes(taken));
  // Only setting lines change.
  menu.change_row_value(1, +1);
  menu.change_row_value(int32_t(menu.lines.size()) - 1, +1);
  EXPECT_FALSE(menu.changed);
}

TEST(SettingsMenuModel, AnAspectOutsideTheChoicesStartsFromEitherEnd) {
  const Settings wide = with({{"aspect", "32:9"}});
  // A valid aspect that is not among the choices has index -1. A step right then lands on the
  // first choice and a step left on the last; plain wrapping from -1 would put the left step on
  // the last but one.
  EXPECT_EQ(choice_index(row_of("aspect"), wide), -1);
  EXPECT_EQ(choice_index(row_of("aspect"), with({{"aspect", "16:10"}})), 2);
  SettingsMenu right = make_menu(wide);
  right.change_row_value(line_of(right, "aspect"), +1);
  EXPECT_EQ(setting_text(right.file_settings, "aspect"), "4:3");
  SettingsMenu left = make_menu(wide);
  left.change_row_value(line_of(left, "aspect"), -1);
  EXPECT_EQ(setting_text(left.file_settings, "aspect"), "fill");
}

TEST(SettingsMenuModel, ACommandLineRowStaysAndKeepsItsOptionValue) {
  const Settings file = with({{"hud", "race"}, {"scale", "3"}});
  const Settings running = with({{"hud", "stretch"}, {"scale", "3"}});
  SettingsMenu menu = make_menu(file, {"hud"}, &running);
  EXPECT_TRUE(menu.set_by_command_line(row_of("hud")));
  EXPECT_FALSE(menu.set_by_command_line(row_of("scale")));
  menu.change_row_value(line_of(menu, "hud"), +1);
  EXPECT_FALSE(menu.changed);
  EXPECT_EQ(menu.file_settings.hud, 0);
  // Editing another row must not carry the option's value into the file settings: hud stays 0
  // (race) there and 2 (stretch) in effect, while scale becomes 4 in both.
  menu.change_row_value(line_of(menu, "scale"), +1);
  EXPECT_EQ(menu.file_settings.scale, 4);
  EXPECT_EQ(menu.file_settings.hud, 0);
  EXPECT_EQ(menu.effective_settings.scale, 4);
  EXPECT_EQ(menu.effective_settings.hud, 2);
}

TEST(SettingsMenuModel, OpeningNeedsTheFontAndTheCursorIsClamped) {
  SettingsMenu menu = make_menu(init_settings());
  menu.open_menu(true);
  EXPECT_FALSE(menu.open);
  menu.font.loaded = true;
  menu.file_settings.scale = 6;
  menu.open_menu(true);
  EXPECT_TRUE(menu.open);
  EXPECT_TRUE(menu.intro);
  // Opening copies the file settings into written_settings, so the 6 assigned just before must
  // appear there.
  EXPECT_EQ(menu.written_settings.scale, 6);
  // Every button bit starts as set, as if all were already held when the menu opens.
  EXPECT_EQ(menu.previous_pads[0], 0xFFFF);
  menu.set_menu_cursor(40);
  // The cursor counts selectable lines, not all lines: 19 entries give 0 to 18, so 40 becomes 18
  // and -3 becomes 0.
  EXPECT_EQ(menu.cursor, 18);
  menu.set_menu_cursor(-3);
  EXPECT_EQ(menu.cursor, 0);
}

}  // namespace
}  // namespace kelvarn::app
