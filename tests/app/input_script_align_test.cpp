#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/input_script_align.h"
#include "support/temp_dir.h"

namespace kelvarn::app {
namespace {

class InputAlignTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path();
  }
  void write(const char* name, const char* text) { std::ofstream(dir_ / name) << text; }
  std::string path(const char* name) const { return (dir_ / name).string(); }

  test::TempDir temp_;
  std::filesystem::path dir_;
};

TEST_F(InputAlignTest, ReadsTheThreeLogsOfAnEarlierRun) {
  write("scenes.tsv", "frame\told\tnew\n1\t-\t06004000/00\n50\t06004000/00\t06011170/00\nbad line\n90\tx\n");
  write("handlers.tsv", "frame\told\tnew\n1\t-\t0602a000\n");
  write("counters.tsv", "frame\tkey\n1\t06004000/00#1@00000000\n7\n");
  InputAlign align;
  std::string error;
  ASSERT_TRUE(align_input_script(align, path("scenes.tsv"), error)) << error;
  EXPECT_TRUE(align.valid);
  const AlignEvents expected = {
      {"06004000/00", {1}}, {"06011170/00", {50}}, {"h:0602a000", {1}}, {"06004000/00#1@00000000", {1}}};
  EXPECT_EQ(align.earlier, expected);
}

TEST_F(InputAlignTest, MissingSideLogsAddNothingButAMissingMainLogFails) {
  write("scenes.tsv", "frame\told\tnew\n3\t-\ta\n");
  InputAlign align;
  std::string error;
  ASSERT_TRUE(align_input_script(align, path("scenes.tsv"), error));
  EXPECT_EQ(align.earlier.size(), 1u);

  InputAlign other;
  EXPECT_FALSE(align_input_script(other, path("none.tsv"), error));
  EXPECT_EQ(error, "cannot read " + path("none.tsv") + ": No such file or directory");
  EXPECT_FALSE(other.valid);

  // A folder, a device or a log over the limit holds no run that can be read: no alignment either.
  write("huge.tsv", "");
  std::filesystem::resize_file(path("huge.tsv"), kAlignLogLimit + 1);  // sparse: nothing is written
  const std::pair<std::string, std::string> refused[] = {
      {dir_.string(), "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {path("huge.tsv"), "larger than 268435456 bytes"},
  };
  for (const auto& [log, cause] : refused) {
    EXPECT_FALSE(align_input_script(other, log, error));
    EXPECT_EQ(error, "cannot read " + log + ": " + cause);
    EXPECT_FALSE(other.valid);
  }
}

// Each line alone after the header, as a scene log (FIELD OLD NEW): its event, or none.
TEST(ParseAlignLogTest, FieldsAndWordsReadAsAStreamReadsThem) {
  struct Case {
    const char* line;
    const char* key;  // null: the line adds nothing
    uint64_t field;
  };
  const Case cases[] = {
      {"7 a b", "b", 7},
      {"+7 a b", "b", 7},
      {"-1 a b", "b", UINT64_MAX},  // a minus sign wraps
      {"-0 a b", "b", 0},
      {"18446744073709551615 a b", "b", UINT64_MAX},
      {"000000000000000000000000012 a b", "b", 12},
      {"18446744073709551616 a b", nullptr, 0},  // past 2^64 - 1
      {"- 5 a b", nullptr, 0},
      {"+-5 a b", nullptr, 0},
      {"x 5 a", nullptr, 0},
      {"12x b", "b", 12},      // the first word starts right after the digits
      {"0x10 b", "b", 0},      // decimal only: "x10" is the first word
      {"1.5 a b", "a", 1},     // ".5" is the first word
      {"\v\f 5\ta\r b\r", "b", 5},  // tab, vertical tab, form feed and carriage return are blanks
      {"5 a", nullptr, 0},     // one word short
      {"", nullptr, 0},
  };
  for (const Case& c : cases) {
    AlignEvents events;
    parse_align_log(std::string("frame\told\tnew\n") + c.line, 2, "", events);
    const AlignEvents expected = c.key ? AlignEvents{{c.key, {c.field}}} : AlignEvents{};
    EXPECT_EQ(events, expected) << c.line;
  }
  // The first line is the header, whatever it holds; a last line without its line end counts.
  AlignEvents events;
  parse_align_log("1 a b\n2 c d\n\n3 e", 1, "c:", events);
  EXPECT_EQ(events, (AlignEvents{{"c:c", {2}}, {"c:e", {3}}}));
}

TEST(InputAlignEventTest, OffsetFollowsTheNthOccurrence) {
  InputAlign align;
  align.earlier = {{"race", {100, 400}}};
  align_event(align, "race", 90);  // first occurrence: the earlier run was 10 fields later
  EXPECT_EQ(align.offset, 10);
  align_event(align, "menu", 95);  // unknown to the earlier run: unchanged
  EXPECT_EQ(align.offset, 10);
  align_event(align, "race", 420);  // second occurrence: 20 fields earlier
  EXPECT_EQ(align.offset, -20);
  align_event(align, "race", 800);  // the earlier run had only two: unchanged
  EXPECT_EQ(align.offset, -20);
  EXPECT_EQ(align.counts["race"], 3u);
}

}  // namespace
}  // namespace kelvarn::app
