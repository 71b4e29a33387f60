// Writing the settings menu's changes, in a temporary folder. Tests run as root, so a write is
// failed through an injected writer and a read by a folder where the file should be.
#include "app/menu_writing.h"

#include <gtest/gtest.h>

#include "app/settings_file.h"
#include "menu_fixture.h"
#include "support/host_temp_folder.h"

namespace kelvarn::app {
namespace {

// Has what a rewrite could easily lose: a comment, CRLF line ends, blanks after a value and a key
// the menu does not know. The tests compare whole files, so these must survive byte for byte.
constexpr char kUserFile[] =
    "; my own notes\r\n"
    "[window]\r\n"
    "scale = 3  \r\n"
    "mystery = 12\r\n"
    "[game]\r\n"
    "settings_shown = false\r\n";

// Touches no file; the text it leaves in error is what the printed message ends with.
bool failing_writer(const std::string&, std::string_view, std::string& error) {
  error = "cannot write there: No space left on device";
  return false;
}

class MenuWritingTest : public HostTempFolder {
 protected:
  // The menu's settings come from init_settings and not from the file, which is read only when
  // writing. A test must therefore put the file's text there itself.
  SettingsMenu menu_over(const std::string& file, bool shown, bool interactive = true) {
    Settings s = init_settings();
    s.settings_shown = shown;
    SettingsMenu menu = fixture_menu(s, {}, file, interactive);
    menu.open_menu(false);
    return menu;
  }
  static std::string written_by(SettingsMenu& menu, SettingsFileWriter writer = files::write_file_atomically) {
    ::testing::internal::CaptureStderr();
    write_menu_settings(menu, writer);
    return ::testing::internal::GetCapturedStderr();
  }
};

TEST_F(MenuWritingTest, NoChangeWritesOnlyThatTheMenuWasShown) {
  const std::string file = path("kelvarn.ini");
  put(file, kUserFile);
  // With shown false, the opening itself leaves one change to write even though no row is touched.
  SettingsMenu menu = menu_over(file, false);
  EXPECT_EQ(written_by(menu), "");
  std::string expected = kUserFile;
  expected.replace(expected.find("false"), 5, "true");
  EXPECT_EQ(contents(file), expected);
  EXPECT_TRUE(menu.written_settings.settings_shown);
  // Nothing changed since: the next close writes nothing.
  put(file, "replaced");
  EXPECT_EQ(written_by(menu), "");
  EXPECT_EQ(contents(file), "replaced");
}

TEST_F(MenuWritingTest, OnlyChangedKeysAreRewritten) {
  const std::string file = path("kelvarn.ini");
  put(file, kUserFile);
  SettingsMenu menu = menu_over(file, true);
  // The index counts lines, headings included, unlike the cursor, which counts selectable rows
  // only. Counting from the end gives 24 - 4 = 20.
  menu.change_row_value(int32_t(menu.lines.size()) - 4, +1);  // the window size: 4
  EXPECT_EQ(written_by(menu), "");
  std::string expected = kUserFile;
  // The blanks after the old value go with it, but the line end stays. The file's settings_shown =
  // false also stays, because the menu already holds true and sees no change in that key.
  expected.replace(expected.find("scale = 3  "), 11, "scale = 4");
  EXPECT_EQ(contents(file), expected);
}

TEST_F(MenuWritingTest, AMissingFileIsWrittenFromTheHeader) {
  const std::string file = path("sub/kelvarn.ini");
  SettingsMenu menu = menu_over(file, false);
  EXPECT_EQ(written_by(menu), "");
  const std::string text = contents(file);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(text.rfind(kSettingsHeader, 0), 0u);
  EXPECT_NE(text.find("settings_shown = true"), std::string::npos);
  EXPECT_EQ(text.find("scale"), std::string::npos);
}

TEST_F(MenuWritingTest, AFailedWriteIsPrintedAndTriedAgainAtTheNextClose) {
  const std::string file = path("kelvarn.ini");
  put(file, kUserFile);
  SettingsMenu menu = menu_over(file, true);
  menu.change_row_value(0, +1);  // CRT
  EXPECT_EQ(written_by(menu, failing_writer), "play: settings not written: cannot write there: No space left on device\n");
  EXPECT_EQ(contents(file), kUserFile);
  // The failed write must not count as written; otherwise this second call would find no
  // difference and leave the file as it was.
  EXPECT_EQ(written_by(menu), "");
  EXPECT_NE(contents(file).find("display = crt"), std::string::npos);
}

TEST_F(MenuWritingTest, AFileThatCannotBeReadIsLeftAlone) {
  const std::string file = path("kelvarn.ini");
  std::filesystem::create_directory(file);
  SettingsMenu menu = menu_over(file, false);
  EXPECT_EQ(written_by(menu), "play: settings not written: cannot read " + file + ": not a regular file\n");
  EXPECT_TRUE(std::filesystem::is_directory(file));
  // An empty folder shows that no temporary file was left behind either.
  EXPECT_TRUE(names_in(file).empty());
  EXPECT_FALSE(menu.written_settings.settings_shown);
}

TEST_F(MenuWritingTest, ANonInteractiveMenuNeverWrites) {
  const std::string file = path("kelvarn.ini");
  // Both the first showing and the changed row below would be written by an interactive menu.
  SettingsMenu menu = menu_over(file, false, false);
  menu.change_row_value(0, +1);
  EXPECT_EQ(written_by(menu), "");
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace kelvarn::app
