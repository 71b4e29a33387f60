/*
 * Checks the input script language from text to held buttons: parse_input_script turns lines into
 * rules, and pads_at combines the rules that hold a field into one word for both pads. Rules add
 * up across lines and across files parsed into the same script. On top of that come last_field,
 * the recorded mark with the shift race_shift derives from it, and read_input_script, which
 * refuses what is not a regular file of limited size.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "app/input_script.h"
#include "app/input_script_reader.h"
#include "app/pad_word.h"
#include "support/temp_dir.h"

namespace kelvarn::app {
namespace {

// Uses EXPECT because gtest's ASSERT macros need a function returning void; after a failed parse
// the script is still returned. "s.txt" is only a label for error messages, and no such file is
// read.
InputScript parsed(std::string_view text) {
  InputScript script;
  std::string error;
  EXPECT_TRUE(parse_input_script(text, "s.txt", script, error)) << error;
  return script;
}

std::string parse_error(std::string_view text) {
  InputScript script;
  std::string error;
  EXPECT_FALSE(parse_input_script(text, "s.txt", script, error)) << text;
  return error;
}

TEST(PadWordTest, ButtonBitsFollowThePadLayout) {
  const std::pair<const char*, int> cases[] = {
      {"Right", 15}, {"Left", 14}, {"Down", 13}, {"Up", 12}, {"Start", 11}, {"A", 10}, {"C", 9},
      {"B", 8}, {"R", 7}, {"X", 6}, {"Y", 5}, {"Z", 4}, {"L", 3},
      {"a", -1}, {"start", -1}, {"", -1}, {"P1_A", -1}, {"A ", -1},
  };
  for (const auto& [name, bit] : cases) EXPECT_EQ(button_bit(name), bit) << name;
}

// In pads the low 16 bits are pad 1 and the high 16 bits pad 2, so Start (bit 11) on both is
// 0x08000800.
struct LineCase {
  const char* text;
  uint64_t field;
  uint32_t pads;
};

// A line is FIRST-LAST/PERIODxCOUNT and its buttons: 1000-1999/60x4 holds 1000 to 1003, 1060 to
// 1063 and so on. The last group is 1960 to 1963, so 1999 is empty. A reversed range or a count of
// 0 is valid and holds nothing, and one trailing comma is allowed.
TEST(InputScriptTest, LinesHoldTheirButtonsOnTheirFields) {
  const LineCase cases[] = {
      {"120 P1_Start", 120, 0x0800},
      {"120 P1_Start", 119, 0},
      {"120 P1_Start", 121, 0},
      {"300-420 P1_Up,P1_A", 300, 0x1400},
      {"300-420 P1_Up,P1_A", 420, 0x1400},
      {"300-420 P1_Up,P1_A", 421, 0},
      {"1000-1999/60x4 P1_Start,P2_Start", 1003, 0x08000800},
      {"1000-1999/60x4 P1_Start,P2_Start", 1004, 0},
      {"1000-1999/60x4 P1_Start,P2_Start", 1060, 0x08000800},
      {"1000-1999/60x4 P1_Start,P2_Start", 1999, 0},
      {"7 P1_B # brake", 7, 0x0100},
      {"  7\tP2_L  \r", 7, 0x00080000},
      {"5 P1_A,", 5, 0x0400},
      {"5-3 P1_A", 4, 0},
      {"5-3 P1_A", 5, 0},
      {"10-19/5x0 P1_A", 10, 0},
      {"10-19/5x9 P1_A", 14, 0x0400},  // a count of a whole period holds every field
      {"18446744073709551615 P1_A", 18446744073709551615u, 0x0400},
  };
  for (const LineCase& c : cases) EXPECT_EQ(parsed(c.text).pads_at(c.field), c.pads) << c.text << " @" << c.field;
}

// Field 50 is held by all four lines: B 0x0100, Left 0x4000, Up 0x1000 and pad 2's A 0x04000000
// give 0x04005100. The periodic line's last group is cut at 60.
TEST(InputScriptTest, LinesCoveringTheSameFieldAreOrCombined) {
  const InputScript script = parsed(
      "0-100 P1_B\n"
      "50 P1_Left\n"
      "40-60/10x2 P2_A\n"
      "50-200 P1_B,P1_Up\n");
  EXPECT_EQ(script.pads_at(49), 0x0100u);
  EXPECT_EQ(script.pads_at(50), 0x04005100u);
  EXPECT_EQ(script.pads_at(51), 0x04001100u);
  EXPECT_EQ(script.pads_at(52), 0x1100u);
  EXPECT_EQ(script.pads_at(150), 0x1100u);
  EXPECT_EQ(script.pads_at(201), 0u);
  EXPECT_EQ(script.last_field(), 200);
}

// Periodic lines of several periods, counts and phases, a held part that wraps past a period's end,
// and an early long line in front of many short ones: each field gets exactly the lines holding it.
TEST(InputScriptTest, PeriodicLinesOfManyShapesHoldOnlyTheirFields) {
  std::string text =
      "5-100/10x3 P1_A\n"      // 5-7, 15-17, ...
      "8-100/10x4 P1_B\n"      // 8-11, 18-21, ...: held across a multiple of 10
      "9-100/10x4 P1_C\n"      // 9-12, 19-22, ...
      "0-1000000/7x1 P2_A\n"   // every seventh field
      "3-30/7x1 P2_B\n";       // the same period and count, another phase
  // Each of these ranges spans two fields but holds just the first, so 2000 has Up and 2001 does
  // not; the last one held is 11990.
  for (int i = 0; i < 1000; ++i) text += std::to_string(2000 + 10 * i) + "-" + std::to_string(2001 + 10 * i) + "/2x1 P1_Up\n";
  const InputScript script = parsed(text);
  // The text is left empty as one script serves all rows. At field 10, B (8-11), C (9-12) and pad
  // 2's B (3, 10, 17, ...) overlap: 0x0100 + 0x0200 + 0x01000000 = 0x01000300.
  const LineCase cases[] = {
      {"", 5, 0x0400},       {"", 7, 0x04000400},   {"", 8, 0x0100},       {"", 10, 0x01000300},
      {"", 11, 0x0300},      {"", 12, 0x0200},      {"", 13, 0},           {"", 14, 0x04000000},
      {"", 17, 0x01000400},  {"", 21, 0x04000300},  {"", 101, 0},          {"", 2000, 0x1000},
      {"", 2001, 0},         {"", 2030, 0x04001000}, {"", 11990, 0x1000},  {"", 11992, 0},
  };
  for (const LineCase& c : cases) EXPECT_EQ(script.pads_at(c.field), c.pads) << c.field;
}

TEST(InputScriptTest, ASecondFileAddsToTheFirst) {
  InputScript script;
  std::string error;
  ASSERT_TRUE(parse_input_script("# Recorded by kelvarn run\n10 P1_A\n", "a", script, error));
  ASSERT_TRUE(parse_input_script("10 P1_B\n", "b", script, error));
  EXPECT_EQ(script.pads_at(10), 0x0500u);
  // The second file has no header, yet the mark set by the first one stays.
  EXPECT_TRUE(script.recorded);
}

TEST(InputScriptTest, OnlyTheRecorderHeaderOnLineOneMarksARecordedScript) {
  EXPECT_TRUE(parsed("# Recorded by kelvarn run --autodrive\n1 P1_A\n").recorded);
  EXPECT_TRUE(parsed("# Recorded by kelvarn\r\n").recorded);
  EXPECT_FALSE(parsed("# Recorded by kelvar\n").recorded);
  EXPECT_FALSE(parsed("\n# Recorded by kelvarn\n").recorded);
  EXPECT_FALSE(parsed(" # Recorded by kelvarn\n").recorded);
}

// The result is signed: -1 means no field is held, and fields past INT64_MAX are reported as
// INT64_MAX. A range's end counts only if it is held.
TEST(InputScriptTest, LastFieldIsTheLastFieldHeld) {
  const std::pair<const char*, int64_t> cases[] = {
      {"", -1},
      {"# only a comment\n\n", -1},
      {"5-3 P1_A", -1},
      {"10-19/5x0 P1_A", -1},
      {"10-19/5x2 P1_A", 16},  // 10, 11, 15, 16 held; 17 to 19 not
      {"10-16/5x2 P1_A", 16},
      {"10-15/5x2 P1_A", 15},
      {"3 P1_A\n2-9 P2_B", 9},
      {"18446744073709551615 P1_A", INT64_MAX},
  };
  for (const auto& [text, last] : cases) EXPECT_EQ(parsed(text).last_field(), last) << text;
}

// Blank and comment lines count towards the line number. Buttons are checked before the period, so
// a line wrong in both reports the button. An empty name between commas is an error, and a
// vertical tab is not a blank here, unlike in the alignment logs.
TEST(InputScriptTest, ErrorsNameTheFileAndLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"5 A", "s.txt:1: unknown button A"},
      {"5 P1_a", "s.txt:1: unknown button P1_a"},
      {"5 P1_A,,P1_B", "s.txt:1: unknown button "},
      {"5 ,P1_A", "s.txt:1: unknown button "},
      {"5 P3_A", "s.txt:1: unknown button P3_A"},
      {"5 P1_A,P1_Q", "s.txt:1: unknown button P1_Q"},
      {"5 P1_\x1b]0;x\a\x7f", "s.txt:1: unknown button P1_\\x1b]0;x\\x07\\x7f"},  // control bytes echoed safely
      {"10-19/0x1 P1_A", "s.txt:1: period 0"},
      {"10-19/0x1 P1_Q", "s.txt:1: unknown button P1_Q"},
      {"10/5x2 P1_A", "s.txt:1: bad line"},
      {"10-19/5 P1_A", "s.txt:1: bad line"},
      {"10- P1_A", "s.txt:1: bad line"},
      {"P1_A", "s.txt:1: bad line"},
      {"5", "s.txt:1: bad line"},
      {"5P1_A", "s.txt:1: bad line"},
      {"5 P1_A P1_B", "s.txt:1: bad line"},
      {"-5 P1_A", "s.txt:1: bad line"},
      {"\v", "s.txt:1: bad line"},
      {"18446744073709551616 P1_A", "s.txt:1: bad line"},
      {"0-99999999999999999999 P1_A", "s.txt:1: bad line"},
      {"\xEF\xBB\xBF# comment", "s.txt:1: bad line"},
      {"# a\n\n  \t\n1 P1_A\nx\n", "s.txt:5: bad line"},
      {"1 P1_A\r\n2 P1_B\r\n3 Q\r\n", "s.txt:3: unknown button Q"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(parse_error(text), message) << text;
}

// Expanding a range field by field would take minutes and gigabytes here.
TEST(InputScriptTest, AHugeRangeIsOneRule) {
  // Pad 2's B falls on multiples of 1000000, so 100000000000 holds it just after pad 1's A has
  // ended, and the next field holds nothing.
  const InputScript script = parsed("0-99999999999 P1_A\n0-18446744073709551615/1000000x1 P2_B\n");
  EXPECT_EQ(script.pads_at(0), 0x01000400u);
  EXPECT_EQ(script.pads_at(99999999999), 0x0400u);
  EXPECT_EQ(script.pads_at(100000000000), 0x01000000u);
  EXPECT_EQ(script.pads_at(100000000001), 0u);
  EXPECT_EQ(script.last_field(), INT64_MAX);
}

TEST(InputScriptTest, NegativeIndexHoldsNothing) {
  const InputScript script = parsed("0 P1_A");
  EXPECT_EQ(script.pads_at_index(-1), 0u);
  EXPECT_EQ(script.pads_at_index(0), 0x0400u);
}

// In the two race loop modes a hand-written script is read one field back: field 1001 gives the B
// of field 1000. Other modes, and recorded scripts, read the field itself. At field 0 the shifted
// index is -1, which holds nothing.
TEST(InputScriptTest, RaceLoopsLookOneFieldBackForHandWrittenScripts) {
  const InputScript hand = parsed("0 P1_A\n1000 P1_B\n1001 P1_C\n");
  const InputScript recorded = parsed("# Recorded by kelvarn\n1000 P1_B\n1001 P1_C\n");
  struct Case {
    const InputScript& script;
    uint64_t field;
    uint32_t mode;
    uint32_t pads;
  };
  const Case cases[] = {
      {hand, 1001, kRaceLoop, 0x0100},
      {hand, 1001, kTwoPlayerRaceLoop, 0x0100},
      {hand, 1001, 0x06015408, 0x0200},
      {recorded, 1001, kRaceLoop, 0x0200},
      {recorded, 1001, 0x06015408, 0x0200},
      {hand, 0, kRaceLoop, 0},
      {hand, 0, 0, 0x0400},
  };
  // The field is made signed before the shift is taken off, so that field 0 gives -1 rather than a
  // huge unsigned number.
  for (const Case& c : cases)
    EXPECT_EQ(c.script.pads_at_index(int64_t(c.field) - race_shift(c.script, c.mode)), c.pads)
        << c.field << " " << std::hex << c.mode;
}

TEST(InputScriptTest, FileReading) {
  const test::TempDir temp;
  const std::filesystem::path dir = temp.path();
  const std::string path = (dir / "pads.txt").string();
  // The temporary stream closes at the end of this statement, so the text is on file before it is
  // read.
  std::ofstream(path) << "# Recorded by kelvarn\n3-4 P1_C\n9 P1_A # last\n";
  InputScript script;
  std::string error;
  ASSERT_TRUE(read_input_script(path, script, error)) << error;
  EXPECT_TRUE(script.recorded);
  EXPECT_EQ(script.pads_at(4), 0x0200u);
  EXPECT_EQ(script.last_field(), 9);

  std::ofstream(dir / "huge.txt").put('#');
  std::filesystem::resize_file(dir / "huge.txt", kInputScriptLimit + 1);  // sparse: nothing is written
  // Opening a FIFO to read normally waits for a writer. None exists here, so a reader that simply
  // opened the path would hang the test.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const std::pair<std::filesystem::path, std::string> refused[] = {
      {dir / "missing.txt", "No such file or directory"},
      {dir, "not a regular file"},
      {dir / "fifo", "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {dir / "huge.txt", "larger than 67108864 bytes"},
  };
  for (const auto& [file, cause] : refused) {
    EXPECT_FALSE(read_input_script(file.string(), script, error));
    EXPECT_EQ(error, "cannot open input script " + file.string() + ": " + cause);
  }
}

}  // namespace
}  // namespace kelvarn::app
