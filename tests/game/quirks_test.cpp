/*
 * Tests a table of overrides for single calls: read_quirks fills it from a text file,
 * next_quirk_call numbers the calls made within a frame, and quirk_value replaces a value when
 * epoch, frame, ordinal and slot all match an entry. Table and counters share one global
 * quirk_state(), which the fixture clears before and after a test. A call has to be counted before
 * its values are looked up, because the lookup uses the epoch and frame that counting left behind.
 * The later tests cover the snapshot of these counters, so that replayed frames get the same
 * ordinals.
 */
#include "game/quirks.h"

#include <gtest/gtest.h>

#include <fstream>

#include "game/port_test_support.h"
#include "machine/snapshot.h"
#include "support/temp_dir.h"

namespace kelvarn::game {
namespace {

class QuirksTest : public PortTest {
 protected:
  void SetUp() override {
    PortTest::SetUp();
    quirk_state() = QuirkState{};
  }
  void TearDown() override {
    quirk_state() = QuirkState{};
    PortTest::TearDown();
  }

  std::string write_file(const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is handed to read_quirks. Binary mode keeps the \r\n endings as written.
    std::ofstream(path_, std::ios::binary) << text;
    return path_;
  }

  // Counts one cross product made while the race frame counter holds frame.
  int32_t call_at(uint32_t frame) {
    // The counter is written first because next_quirk_call reads the frame from guest memory.
    m.write32(kRaceFrameCounter, frame);
    return next_quirk_call();
  }

  // Each test has its own folder: the tests of this file run in parallel processes.
  test::TempDir folder_;
  // Must stay below folder_: members are initialized in declaration order, and this path is built
  // from the folder.
  std::string path_ = folder_ / "quirks.txt";
};

TEST_F(QuirksTest, ReadsEntriesSkippingCommentsAndBlankLines) {
  std::string error;
  ASSERT_TRUE(read_quirks(write_file("# quirks of one run\n"
                                     "1 1a4 2 0 fffe0000 # the first\n"
                                     "   \t\r\n"
                                     "\n"
                                     "-3\t0x10 1 2 0XFFFFFFFF extra fields\r\n"),
                          error))
      << error;
  // Frame and value are hexadecimal with or without a prefix, so 1a4 is 0x1A4. A negative epoch is
  // accepted, and fields after the fifth are ignored.
  const std::vector<QuirkEntry> expected = {{1, 0x1A4, 2, 0, 0xFFFE0000}, {-3, 0x10, 1, 2, 0xFFFFFFFF}};
  EXPECT_EQ(quirk_state().entries, expected);
}

TEST_F(QuirksTest, ReadingAppendsToTheTableAndKeepsTheCounters) {
  quirk_state().entries.push_back({7, 1, 1, 1, 1});
  quirk_state().epoch = 4;
  std::string error;
  ASSERT_TRUE(read_quirks(write_file("1 2 3 0 4\n"), error));
  ASSERT_EQ(quirk_state().entries.size(), 2u);
  EXPECT_EQ(quirk_state().entries[0].epoch, 7);
  EXPECT_EQ(quirk_state().epoch, 4);
}

TEST_F(QuirksTest, BadLinesFailWithTheirMessage) {
  struct Case {
    const char* line;
    const char* message;  // after the path
  };
  // A comment is cut off before the fields are counted, so the second case has four fields and its
  // message ends at the cut. An epoch of 3000000000 exceeds a signed 32-bit number and makes a bad
  // line, but an oversized slot is still reported as out of range; valid slots are 0 to 2. Control
  // characters are escaped in the message.
  const Case cases[] = {
      {"1 1a4", ": bad line: 1 1a4"},
      {"1 1a4 2 0 # value in the comment", ": bad line: 1 1a4 2 0 "},
      {"x 1a4 2 0 5", ": bad line: x 1a4 2 0 5"},
      {"1 1a4 2.5 0 5", ": bad line: 1 1a4 2.5 0 5"},
      {"3000000000 1a4 2 0 5", ": bad line: 3000000000 1a4 2 0 5"},
      {"1 1a4 2 3 5", ": slot out of range: 1 1a4 2 3 5"},
      {"1 1a4 2 -1 5", ": slot out of range: 1 1a4 2 -1 5"},
      {"1 1a4 2 99999999999 5", ": slot out of range: 1 1a4 2 99999999999 5"},
      {"1 1ffffffff 2 0 5", ": frame is not a 32-bit hexadecimal number: 1 1ffffffff 2 0 5"},
      {"1 0x 2 0 5", ": frame is not a 32-bit hexadecimal number: 1 0x 2 0 5"},
      {"1 1a4 2 0 fffe0000g", ": value is not a 32-bit hexadecimal number: 1 1a4 2 0 fffe0000g"},
      {"1 1a4 2 0 -1", ": value is not a 32-bit hexadecimal number: 1 1a4 2 0 -1"},
      {"1 1a4 2 0 100000000", ": value is not a 32-bit hexadecimal number: 1 1a4 2 0 100000000"},
      {"1 1a4\x1b[2J 2 0 5", ": frame is not a 32-bit hexadecimal number: 1 1a4\\x1b[2J 2 0 5"},
  };
  for (const Case& c : cases) {
    // Reading appends to the table, so entries of the previous case would spoil the count of one
    // below.
    quirk_state() = QuirkState{};
    std::string error;
    EXPECT_FALSE(read_quirks(write_file(std::string("0 0 1 0 0\n") + c.line + "\n2 0 1 0 0\n"), error)) << c.line;
    EXPECT_EQ(error, path_ + c.message);
    // The entry before the bad line stays; the one after it is not read.
    EXPECT_EQ(quirk_state().entries.size(), 1u) << c.line;
  }
}

TEST_F(QuirksTest, OnlyARegularFileWithinTheLimitIsRead) {
  const std::string path = ::testing::TempDir() + "kelvarn_no_such_quirks_file";
  const std::pair<std::string, std::string> refused[] = {
      {path, "No such file or directory"},
      {::testing::TempDir(), "not a regular file"},
      {"/dev/zero", "not a regular file"},  // would be read without end
  };
  for (const auto& [file, cause] : refused) {
    std::string error;
    EXPECT_FALSE(read_quirks(file, error));
    EXPECT_EQ(error, "cannot read " + file + ": " + cause);
  }
}

TEST_F(QuirksTest, OrdinalsCountWithinAFrameAndEpochsOpenWhenTheCounterGoesBack) {
  // Calls are counted only while the table has an entry. The first counted call opens epoch 1.
  quirk_state().entries.push_back({1, 0x1A4, 3, 0, 0x1234});
  EXPECT_EQ(call_at(0x1A4), 1);
  EXPECT_EQ(quirk_state().epoch, 1);
  EXPECT_EQ(call_at(0x1A4), 2);
  EXPECT_EQ(call_at(0x1A4), 3);
  EXPECT_EQ(quirk_state().epoch, 1);
  EXPECT_EQ(call_at(0x1A5), 1);  // next frame: ordinals start again, same scene
  EXPECT_EQ(quirk_state().epoch, 1);
  EXPECT_EQ(call_at(0), 1);  // the counter dropped back: a new scene
  EXPECT_EQ(quirk_state().epoch, 2);
  EXPECT_EQ(call_at(0xFFFFFFFF), 1);  // the counter is signed: -1 is below 0
  EXPECT_EQ(quirk_state().epoch, 3);
}

TEST_F(QuirksTest, ValueReplacesOnlyTheMatchingCallAndSlot) {
  // Both entries name the same frame and ordinal, so only epoch and slot tell them apart.
  quirk_state().entries = {{1, 0x1A4, 2, 1, 0xFFFE0000}, {2, 0x1A4, 2, 0, 0x00030000}};
  call_at(0x1A4);
  EXPECT_EQ(quirk_value(1, 1, 77), 77);  // ordinal 1 is not listed
  // The second call in frame 0x1A4 gets ordinal 2, which the first entry lists for slot 1.
  const int32_t ordinal = call_at(0x1A4);
  EXPECT_EQ(quirk_value(ordinal, 1, 77), int32_t(0xFFFE0000));
  EXPECT_EQ(quirk_value(ordinal, 0, 77), 77);  // slot 0 is listed for epoch 2 only
  EXPECT_EQ(quirk_value(0, 1, 77), 77);        // ordinal 0: no quirks counted
  call_at(0x1A3);                              // back: epoch 2
  // This is ordinal 1 of frame 0x1A4 in epoch 2. The call inside the next check is ordinal 2 and
  // matches the second entry.
  call_at(0x1A4);
  EXPECT_EQ(quirk_value(call_at(0x1A4), 0, 77), 0x00030000);
}

TEST_F(QuirksTest, EmptyTableCountsNothing) {
  EXPECT_EQ(call_at(0x1A4), 0);
  // The counter drops back here, yet no epoch opens, because an empty table stops the counting
  // altogether.
  EXPECT_EQ(call_at(0), 0);
  EXPECT_EQ(quirk_state().epoch, 0);
  EXPECT_EQ(quirk_state().ordinal, 0);
  EXPECT_FALSE(quirk_state().valid);
  EXPECT_EQ(quirk_value(0, 0, -5), -5);
}

TEST_F(QuirksTest, SnapshotRestoresTheCounters) {
  register_quirk_state();
  // The entry is there only to switch counting on; ordinal 9 is never reached.
  quirk_state().entries.push_back({1, 0x1A4, 9, 0, 1});
  call_at(0x1A4);
  call_at(0x1A4);
  const orv::Snapshot snapshot = orv::capture_snapshot(m);
  // These two calls move on to ordinal 3 and then to epoch 2, so the restore has something to
  // undo.
  call_at(0x1A4);
  call_at(0);
  orv::restore_snapshot(m, snapshot);
  EXPECT_EQ(quirk_state().epoch, 1);
  EXPECT_EQ(quirk_state().ordinal, 2);
  // Ordinal 3 also shows that the last frame seen was restored: had it stayed 0, frame 0x1A4 would
  // count as new and give 1.
  EXPECT_EQ(call_at(0x1A4), 3);  // replayed frames meet the same ordinals
}

}  // namespace
}  // namespace kelvarn::game
