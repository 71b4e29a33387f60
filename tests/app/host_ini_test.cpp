/*
 * Follows settings text through parse_ini into a list of lines, through lookups with ini_get and
 * edits with ini_set, and back to text with ini_text. A document keeps lines it can't interpret,
 * so a rewrite preserves what the user typed apart from line ends and stray carriage returns.
 * Errors are collected beside the document and don't stop the parse.
 */
#include <gtest/gtest.h>

#include "app/ini.h"

namespace kelvarn::app {
namespace {

// For texts that must parse without errors. The message after << is evaluated only when the
// expectation fails, so front() isn't called on an empty list.
IniDocument parse(std::string_view text) {
  std::vector<IniError> errors;
  IniDocument doc = parse_ini(text, errors);
  EXPECT_TRUE(errors.empty()) << errors.front().message;
  return doc;
}

TEST(Ini, LinesAndTheirErrors) {
  std::vector<IniError> errors;
  IniDocument doc = parse_ini(
      "top = 1\n"      // 1: above the first header
      "[video\n"       // 2
      "a = b = c\n"    // 3
      "= 5\n"          // 4
      "just text\n"    // 5
      "  # note\n"     // 6
      "[ game ]\n"     // 7
      "key =\n"        // 8
      "[]\n",          // 9
      errors);
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].line, 2);
  EXPECT_EQ(errors[0].message, "a section line must end with ]");
  EXPECT_EQ(errors[1].line, 4);
  EXPECT_EQ(errors[1].message, "not a section, a comment or key = value");
  EXPECT_EQ(errors[2].line, 5);
  EXPECT_EQ(errors[2].message, "not a section, a comment or key = value");

  ASSERT_EQ(doc.lines.size(), 9u);
  EXPECT_EQ(doc.lines[2].section, "");  // "[video" opened no section
  EXPECT_EQ(doc.lines[2].key, "a");
  // The split is at the first '='; later ones belong to the value.
  EXPECT_EQ(doc.lines[2].value, "b = c");
  // A line in error keeps its place with an empty key, which lets ini_text write it back
  // unchanged.
  EXPECT_EQ(doc.lines[3].key, "");
  EXPECT_EQ(doc.lines[6].section, "game");
  EXPECT_EQ(doc.lines[7].key, "key");
  EXPECT_EQ(doc.lines[7].value, "");
  // "[]" is accepted as a header with an empty name, so it ends the section "game" without an
  // error.
  EXPECT_EQ(doc.lines[8].section, "");
  EXPECT_EQ(ini_text(doc), "top = 1\n[video\na = b = c\n= 5\njust text\n  # note\n[ game ]\nkey =\n[]\n");
}

TEST(Ini, LineEndStyle) {
  struct Case {
    const char* text;
    bool crlf;
    size_t lines;
  };
  // The first line end decides the style: a line feed followed later by a carriage return and line
  // feed still gives false. A last line without an end counts, but a final line end doesn't add an
  // empty line.
  const Case cases[] = {
      {"", false, 0},           {"a = 1", false, 1},        {"a = 1\r\nb = 2\n", true, 2},
      {"a = 1\nb = 2\r\n", false, 2}, {"\r\n", true, 1},    {"\na = 1\r\n", false, 2},
      {"a = 1\n\n", false, 2},
  };
  for (const Case& c : cases) {
    IniDocument doc = parse(c.text);
    EXPECT_EQ(doc.crlf, c.crlf) << c.text;
    EXPECT_EQ(doc.lines.size(), c.lines) << c.text;
  }
}

TEST(Ini, TrimBlanksTakesSpacesAndTabsOffBothEndsAndCarriageReturnsOffTheEnd) {
  struct Case {
    const char* text;
    const char* trimmed;
  };
  // At the end, blanks and carriage returns come off in any mixture. A carriage return at the
  // front stays, as does one with text on both sides.
  const Case cases[] = {
      {"", ""},           {" \t ", ""},          {"a", "a"},         {"\t key = v \t", "key = v"},
      {"v \r\r", "v"},    {"v \r x\r", "v \r x"}, {"\rv", "\rv"},     {" a  b ", "a  b"},
  };
  for (const Case& c : cases) EXPECT_EQ(trim_blanks(c.text), c.trimmed) << '"' << c.text << '"';
}

TEST(Ini, GetMatchesNamesIgnoringCaseAndTakesTheLastLine) {
  IniDocument doc = parse(
      "crt_mask = none\n"
      "[VIDEO]\n"
      "CRT_Mask = slot\n"
      "[ video ]\n"
      "crt_mask = shadow \r\n"
      "[Game]\n"
      "tick = 30\n");
  // Both video sections are searched as one, so "shadow" from the second wins over "slot"; the
  // "none" above the first header belongs to no named section.
  EXPECT_EQ(ini_get(doc, "video", "crt_mask"), "shadow");
  EXPECT_EQ(ini_get(doc, "game", "TICK"), "30");
  EXPECT_EQ(ini_get(doc, "game", "crt_mask"), std::nullopt);
  EXPECT_EQ(ini_get(doc, "debug", "crt_mask"), std::nullopt);
  EXPECT_TRUE(equal_ignoring_case("Z_[", "z_["));
  // These two bytes differ by 0x20, just as 'A' and 'a' do, so folding by that bit alone would
  // wrongly make them equal.
  EXPECT_FALSE(equal_ignoring_case("\xC4", "\xE4"));  // only A to Z fold
}

TEST(Ini, SetKeepsUserLinesAndCrlf) {
  IniDocument doc = parse(
      "; mine\r\n"
      "[video]\r\n"
      "; my mask\r\n"
      "crt_mask = none\r\n"
      "crt_mask = shadow\r\n"
      "unknown = kept\r\n"
      "\r\n"
      "[other]\r\n"
      "x = 1");
  // Of two lines with the same key the last is changed, since that is the one ini_get reads. The
  // key exists, so the comment argument is not written.
  ini_set(doc, "video", "crt_mask", "slot", "; table comment");
  // A new key goes after the section's last line that isn't blank, ahead of the empty line before
  // [other]. The line feed inside the comment becomes the document's own line end.
  ini_set(doc, "VIDEO", "hud", "fixed", "; the hud\n; second line");
  // A missing section is appended after an empty line, and "x = 1", which had no line end, gains
  // one first.
  ini_set(doc, "debug", "frame_log", "", "");
  EXPECT_EQ(ini_text(doc),
            "; mine\r\n"
            "[video]\r\n"
            "; my mask\r\n"
            "crt_mask = none\r\n"
            "crt_mask = slot\r\n"
            "unknown = kept\r\n"
            "; the hud\r\n"
            "; second line\r\n"
            "hud = fixed\r\n"
            "\r\n"
            "[other]\r\n"
            "x = 1\r\n"
            "\r\n"
            "[debug]\r\n"
            "frame_log = \r\n");
  EXPECT_EQ(ini_get(doc, "video", "hud"), "fixed");
}

TEST(Ini, SetOnEmptyDocumentAndAfterBlankLastLine) {
  IniDocument doc = parse("");
  ini_set(doc, "game", "tick", "30", "");
  EXPECT_EQ(ini_text(doc), "[game]\ntick = 30\n");
  // The last line holds only blanks and already separates, so no further empty line is added
  // before the new header.
  IniDocument spaced = parse("a = 1\n  \t\n");
  ini_set(spaced, "game", "tick", "30", "");
  EXPECT_EQ(ini_text(spaced), "a = 1\n  \t\n[game]\ntick = 30\n");
}

TEST(Ini, TextDropsStrayCarriageReturns) {
  IniDocument doc = parse("a = 1\r\nb =\r2\r\r\nc = 3");
  // The first line sets the carriage return style, which the last line then receives although it
  // had no end at all.
  EXPECT_EQ(ini_text(doc), "a = 1\r\nb =2\r\nc = 3\r\n");
}

// Stray carriage returns are dropped as the line is read, so what is read is what a rewrite
// writes: a key or value never changes, and a line never turns into a key, on the way through.
TEST(Ini, StrayCarriageReturnsAreReadAsTheyAreWritten) {
  struct Case {
    const char* text;
    const char* section;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"[video]\naspect=1.5\r\r\rhh\n", "video", "aspect", "1.5hh"},
      {"[game]\r\nti\rck = 30\r\n", "game", "tick", "30"},
      {"[vid\reo]\nhud = fixed\n", "video", "hud", "fixed"},
      {"b =\r2\r\r\n", "", "b", "2"},
  };
  for (const Case& c : cases) {
    IniDocument doc = parse(c.text);
    IniDocument again = parse(ini_text(doc));
    // Checks the first reading and the reading of its rewritten text against the same value, so a
    // difference between the two fails.
    for (const IniDocument* d : {&doc, &again}) {
      std::optional<std::string> value = ini_get(*d, c.section, c.key);
      ASSERT_TRUE(value.has_value()) << c.text;
      EXPECT_EQ(*value, c.value) << c.text;
    }
  }
}

}  // namespace
}  // namespace kelvarn::app
