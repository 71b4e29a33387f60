/*
 * Checks the side file that keeps odd pads beside the save file: its path, its byte format, and
 * how it is opened and written. The encoding tests work on plain byte vectors; the fixture tests
 * go through save_sides(), which open_odd_pads_file() fills and write_odd_pads() stores. Decoding
 * gives one of three results that decide what opening does: complete loads the file, partial loads
 * its whole records and keeps the file aside, and damaged loads nothing and moves the file away.
 */
#include <gtest/gtest.h>

#include "game/save_side_file.h"
#include "save_fixture.h"

namespace kelvarn::game::test {
namespace {

using SideFile = SaveFixture;

const std::string kHeader = "KELVARN-ODD-PADS 1\n";

std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// Two sides: "0:GHOST" with two entries and "1:RUNS" with none.
SideMap two_sides() {
  return {{"0:GHOST", {0x1122334455667788ull, {{4, {0x8000, 0x30, false}}, {10, {0x0400, 0x10, false}}}}},
          {"1:RUNS", {0x99, {}}}};
}

TEST(OddPadsPath, IsTheSavePathWithThePadsExtensionAndNeverTheSaveItself) {
  const std::pair<const char*, const char*> cases[] = {
      {"kelvarn.sav", "kelvarn.pads"},     {"saves/my.game", "saves/my.pads"},
      {"dir.v2/kelvarn", "dir.v2/kelvarn.pads"}, {"ghost.pads", "ghost.pads.pads"},
      {"GHOST.PADS", "GHOST.PADS.pads"},
  };
  // Only an extension in the last part of the path is replaced. A save that already ends in .pads,
  // in small or capital letters, gets a second one, so the two paths differ even where file names
  // ignore case.
  for (const auto& [save, side] : cases) EXPECT_EQ(odd_pads_path(save), side) << save;
}

TEST(OddPadsEncoding, LaysRecordsOutLittleEndianInKeyOrder) {
  const std::vector<uint8_t> bytes = encode_odd_pads(two_sides());
  std::vector<uint8_t> expected = bytes_of(kHeader);
  // A record is a 4-byte key length, the key, an 8-byte hash, a 4-byte count and 8 bytes per
  // entry: 4 + 7 + 8 + 4 + 2 * 8 = 39 here. An entry starts with its 4-byte offset and 2-byte
  // half_pad, so 0x8000 is stored as 0x00, 0x80.
  const std::vector<uint8_t> ghost = {7, 0, 0, 0, '0', ':', 'G', 'H', 'O', 'S', 'T', 0x88, 0x77, 0x66, 0x55, 0x44,
                                      0x33, 0x22, 0x11, 2, 0, 0, 0, 4, 0, 0, 0, 0x00, 0x80, 0x30, 0, 10, 0, 0, 0,
                                      0x00, 0x04, 0x10, 0};
  const std::vector<uint8_t> runs = {6, 0, 0, 0, '1', ':', 'R', 'U', 'N', 'S', 0x99, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  expected.insert(expected.end(), ghost.begin(), ghost.end());
  expected.insert(expected.end(), runs.begin(), runs.end());
  EXPECT_EQ(bytes, expected);
  SideMap back;
  EXPECT_EQ(decode_odd_pads(bytes, back), SideFileLoad::complete);
  EXPECT_EQ(back, two_sides());
}

TEST(OddPadsEncoding, TruncatedAndCraftedFiles) {
  const std::vector<uint8_t> whole = encode_odd_pads(two_sides());
  // The first record ends here. Cuts past this point fall in "1:RUNS", whose key length takes 4
  // bytes and whose key takes 6.
  const size_t ghost_end = kHeader.size() + 39;
  auto cut = [&](size_t n) { return std::vector<uint8_t>(whole.begin(), whole.begin() + ptrdiff_t(n)); };
  auto with_tail = [&](std::vector<uint8_t> tail) {
    std::vector<uint8_t> b = cut(ghost_end);
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  // Only a last key that runs past the end gives partial, as the records before it are whole; the
  // cuts in other fields give damaged. A huge key length looks just like a cut key, so it is
  // partial too. A count must be held against the bytes left: 0xFFFFFFFF entries of 8 bytes would
  // need some 32 GB.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    SideFileLoad result;
    size_t sides;  // sides decoded, when not damaged
  } cases[] = {
      {"just the header", bytes_of(kHeader), SideFileLoad::complete, 0},
      {"a header cut short", bytes_of(kHeader.substr(0, 18)), SideFileLoad::damaged, 0},
      {"another header", bytes_of("KELVARN-ODD-PADS 2\n"), SideFileLoad::damaged, 0},
      {"cut inside a key length", cut(ghost_end + 2), SideFileLoad::damaged, 0},
      {"a last key running past the end", cut(ghost_end + 6), SideFileLoad::partial, 1},
      {"cut inside a hash", cut(ghost_end + 4 + 6 + 5), SideFileLoad::damaged, 0},
      {"cut inside a count", cut(ghost_end + 4 + 6 + 8 + 3), SideFileLoad::damaged, 0},
      {"cut inside a pad entry", cut(ghost_end - 3), SideFileLoad::damaged, 0},
      {"a count far beyond the bytes", with_tail({1, 0, 0, 0, 'K', 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}),
       SideFileLoad::damaged, 0},
      {"a key length far beyond the bytes", with_tail({0xFF, 0xFF, 0xFF, 0xFF, 'K'}), SideFileLoad::partial, 1},
  };
  for (const Case& c : cases) {
    SideMap out;
    EXPECT_EQ(decode_odd_pads(c.bytes, out), c.result) << c.what;
    // What out holds after a damaged result is left open, so nothing should rely on it.
    if (c.result != SideFileLoad::damaged) {
      EXPECT_EQ(out.size(), c.sides) << c.what;
    }
  }
}

TEST(OddPadsEncoding, AKeyMetTwiceKeepsTheLaterRecord) {
  SideMap first = {{"0:A", {1, {{0, {1, 0, false}}}}}};
  SideMap second = {{"0:A", {2, {}}}};
  std::vector<uint8_t> bytes = encode_odd_pads(first);
  const std::vector<uint8_t> more = encode_odd_pads(second);
  // The second header is skipped, as a file has just one. The later record replaces the earlier
  // one whole: the pad at 0 is gone, not merged.
  bytes.insert(bytes.end(), more.begin() + ptrdiff_t(kHeader.size()), more.end());
  SideMap out;
  ASSERT_EQ(decode_odd_pads(bytes, out), SideFileLoad::complete);
  EXPECT_EQ(out, second);
}

TEST_F(SideFile, OpeningReadsAWholeFileAndMovesADamagedOneAside) {
  const std::string side = path("kelvarn.pads");
  write_bytes(side, encode_odd_pads(two_sides()));
  open_odd_pads_file(side);
  EXPECT_EQ(save_sides(), two_sides());
  EXPECT_TRUE(std::filesystem::exists(side));

  std::vector<uint8_t> damaged = encode_odd_pads(two_sides());
  damaged.pop_back();  // cut inside the last entry
  write_bytes(side, damaged);
  // A side set by hand shows whether a damaged file disturbs what is already loaded.
  save_sides() = {{"0:KEPT", {5, {}}}};
  testing::internal::CaptureStderr();
  open_odd_pads_file(side);
  const std::string message = testing::internal::GetCapturedStderr();
  EXPECT_EQ(message.rfind("play: " + side + ": ", 0), 0u) << message;
  EXPECT_NE(message.find("moved to " + side + ".bad"), std::string::npos) << message;
  EXPECT_EQ(save_sides().size(), 1u);  // a damaged file changes nothing
  EXPECT_TRUE(file_bytes(side + ".bad") == damaged);
  EXPECT_FALSE(std::filesystem::exists(side));
  EXPECT_EQ(odd_pads_file(), side);  // later writes go to a fresh file
}

TEST_F(SideFile, APartialFileLoadsItsWholeRecordsAndIsKeptAside) {
  const std::string side = path("kelvarn.pads");
  std::vector<uint8_t> bytes = encode_odd_pads(two_sides());
  bytes.resize(kHeader.size() + 39 + 6);  // the key length of "1:RUNS" and two of its six key bytes
  write_bytes(side, bytes);
  testing::internal::CaptureStderr();
  open_odd_pads_file(side);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(save_sides().size(), 1u);
  // The record before the cut is usable at once, yet the file still goes to .bad so that the cut
  // bytes are not lost.
  EXPECT_TRUE(save_sides().count("0:GHOST"));
  EXPECT_TRUE(file_bytes(side + ".bad") == bytes);
}

TEST_F(SideFile, WritingReplacesTheFileOrRemovesItWhenNoSideHasPads) {
  const std::string side = path("kelvarn.pads");
  write_odd_pads();  // no path yet: nothing happens
  open_odd_pads_file(side);
  save_sides() = two_sides();
  write_odd_pads();
  EXPECT_TRUE(file_bytes(side) == encode_odd_pads(two_sides()));
  // The map still has a key, but with no pad under it the file is removed, not written with bare
  // keys.
  save_sides().erase("0:GHOST");  // "1:RUNS" has no entries
  write_odd_pads();
  EXPECT_FALSE(std::filesystem::exists(side));
}

}  // namespace
}  // namespace kelvarn::game::test
