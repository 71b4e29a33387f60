// The disc commands end to end through the command line, on a disc built by genisoimage and
// chdman; sha1sum and chdman's extraction are the oracles.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <sstream>

#include "app/dispatch.h"
#include "cd/chd_disc.h"
#include "cd/iso9660.h"
#include "support/disc_builder.h"
#include "support/temp_dir.h"

namespace kelvarn::app {
namespace {
namespace fs = std::filesystem;

struct Output {
  int code;
  std::string out;
  std::string err;
};

// Runs one command line inside the test process, with both streams captured so that a test can
// compare them whole.
Output run(std::vector<std::string> words) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  int code = run_command_line(std::move(words));
  std::string out = ::testing::internal::GetCapturedStdout();
  return {code, out, ::testing::internal::GetCapturedStderr()};
}

// Collects what the command writes to standard output; if the pipe can't be opened the text stays
// empty.
std::string tool_output(const std::string& command) {
  std::string text;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, p)) text.append(buffer, n);
    pclose(p);
  }
  return text;
}

class DiscCommandsTest : public ::testing::Test {
 protected:
  // Builds the disc once for the whole suite, because the tests only read it. Track 2 has 12
  // stored frames, the first 2 of them its pregap. The two .bin files hold the bytes the track
  // hashes are compared with.
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    std::string error;
    std::vector<uint8_t> iso;
    ASSERT_TRUE(test::make_iso({{"README.TXT", {'h', 'i', '\n'}}, {"DATA/TABLE.BIN", std::vector<uint8_t>(5000, 7)}},
                               {}, dir_->path(), iso, error))
        << error;
    std::vector<test::TrackImage> tracks = {{test::TrackMode::kMode1Cooked, iso},
                                            {test::TrackMode::kAudio, test::audio_track(12, 4), 2, 0}};
    ASSERT_TRUE(test::make_chd(tracks, {}, *dir_ / "tracks", *dir_ / "disc.chd", error)) << error;
    ASSERT_TRUE(test::write_bytes(*dir_ / "t2.bin", tracks[1].bytes));
    ASSERT_TRUE(test::write_bytes(*dir_ / "t1_raw.bin", test::raw_mode1_track(iso, 0)));
    iso_sectors_ = uint32_t(iso.size() / 2048);
  }
  static void TearDownTestSuite() { delete dir_; }

  static std::string disc() { return (*dir_ / "disc.chd").string(); }
  // sha1sum prints the digest before the file name, and a SHA-1 in hex is 40 characters long.
  static std::string sha1sum(const fs::path& p) {
    return tool_output("sha1sum " + test::shell_quote(p.string())).substr(0, 40);
  }

  static test::TempDir* dir_;
  static uint32_t iso_sectors_;
};
test::TempDir* DiscCommandsTest::dir_ = nullptr;
uint32_t DiscCommandsTest::iso_sectors_ = 0;

TEST_F(DiscCommandsTest, InfoDescribesImageTracksAndFiles) {
  Output o = run({"--disc", disc(), "info"});
  ASSERT_EQ(o.code, 0) << o.err;
  // A CHD pads each track to a multiple of 4 frames, so track 2 starts in the image at the padded
  // count, while the fad numbers follow the unpadded one. With 181 sectors, track 2 starts at 184,
  // track 1 covers fad 150-331 and track 2 333-343: the gap of 2 is the pregap, and 10 of the 12
  // frames remain after it.
  const uint32_t padded = (iso_sectors_ + 3) / 4 * 4;
  char expected[512];
  std::snprintf(expected, sizeof expected,
                "disc: %s\nhunks: %u x 19584 bytes\n"
                "track01  MODE1     frames=%-6u pregap=0   pgtype=MODE1 start=0      fad=150-%u\n"
                "track02  AUDIO     frames=12     pregap=2   pgtype=VAUDIO start=%-6u fad=%u-%u\n"
                "data track: %u user sectors, 2 files\n",
                disc().c_str(), (padded + 12 + 3) / 8, iso_sectors_, 150 + iso_sectors_, padded,
                152 + iso_sectors_, 162 + iso_sectors_, iso_sectors_);
  EXPECT_EQ(o.out, expected);
}

TEST_F(DiscCommandsTest, LsListsEveryFileAndNothingElse) {
  // Here the command comes before `--disc`, in the other tests after it; both orders have to work.
  Output o = run({"ls", "--disc", disc()});
  ASSERT_EQ(o.code, 0) << o.err;
  std::istringstream lines(o.out);
  std::vector<std::string> paths;
  for (std::string line; std::getline(lines, line);) {
    // Must hold before the line is cut up, since `substr` throws when it starts beyond the end of
    // the string.
    ASSERT_GT(line.size(), 20u) << line;
    EXPECT_EQ(line.substr(18, 2), "  ") << line;  // "%7u %10u  " before the path
    paths.push_back(line.substr(20));
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"DATA/TABLE.BIN", "README.TXT"}));
  EXPECT_NE(o.out.find("       5000  DATA/TABLE.BIN\n"), std::string::npos);
}

TEST_F(DiscCommandsTest, Sha1AndExtractOfAFileMatchTheSource) {
  // The leading slash, the backslash and the lower case must all still find the file, and the
  // output shows the path as the disc spells it.
  Output o = run({"--disc", disc(), "sha1", "/data\\table.bin"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out, sha1sum(*dir_ / "tree" / "DATA" / "TABLE.BIN") + "  DATA/TABLE.BIN\n");

  test::TempDir out;
  const std::string target = (out / "table.out").string();
  ASSERT_TRUE(test::write_bytes(target, std::vector<uint8_t>(9000, 1)));  // longer than the file: replaced whole
  o = run({"--disc", disc(), "extract", "data/table.bin", target});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out, "DATA/TABLE.BIN: 5000 bytes -> " + target + "\n");
  EXPECT_EQ(sha1sum(target), sha1sum(*dir_ / "tree" / "DATA" / "TABLE.BIN"));
}

TEST_F(DiscCommandsTest, Sha1OfATrackHashesItsRawFrames) {
  // The hash covers all 12 stored frames, pregap included, as t2.bin was written from the same
  // bytes.
  Output o = run({"--disc", disc(), "sha1", "track:2"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out, sha1sum(*dir_ / "t2.bin") + "  track02.bin\n");
  o = run({"--disc", disc(), "sha1", "track:1"});
  ASSERT_EQ(o.code, 0) << o.err;
  // The 2048-byte image's frames are hashed as the complete sectors of a raw dump.
  EXPECT_EQ(o.out, sha1sum(*dir_ / "t1_raw.bin") + "  track01.bin\n");
}

// Code 1 goes with a well-formed command that fails on this disc, code 2 with a wrong command
// line, which prints the usage text. Both leave standard output empty. A track number that isn't
// numeric is reported as track 0.
TEST_F(DiscCommandsTest, Failures) {
  struct Case {
    std::vector<std::string> words;
    int code;
    std::string err;
  };
  const std::string usage_text = kUsageText;
  const std::vector<Case> cases = {
      {{"sha1", "NOPE.BIN"}, 1, "kelvarn: no file NOPE.BIN on the disc\n"},
      {{"extract", "NOPE.BIN", "x"}, 1, "kelvarn: no file NOPE.BIN on the disc\n"},
      {{"extract", "README.TXT", (*dir_ / "no" / "such" / "x").string()}, 1,
       "kelvarn: cannot write " + (*dir_ / "no" / "such" / "x").string() + "\n"},
      {{"sha1", "track:x"}, 1, "kelvarn: no track 0\n"},
      {{"sha1", "track:3"}, 1, "kelvarn: no track 3\n"},
      {{"sha1", "track:2", "x"}, 2, usage_text},
      {{"info", "x"}, 2, usage_text},
      {{"Play"}, 2, usage_text},
      {{"default-settings"}, 2, usage_text},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = c.words;
    words.insert(words.begin(), {"--disc", disc()});
    Output o = run(words);
    EXPECT_EQ(o.code, c.code) << c.words[0];
    EXPECT_EQ(o.err, c.err) << c.words[0];
    EXPECT_EQ(o.out, "") << c.words[0];
  }
}

// Counts the sectors the walk reads from the disc.
class CountingSource final : public cd::SectorSource {
 public:
  explicit CountingSource(cd::SectorSource& inner) : inner_(inner) {}
  uint32_t sector_count() const override { return inner_.sector_count(); }
  bool read_sector(uint32_t n, std::span<uint8_t, cd::kUserSectorBytes> out) override {
    // Counted before the inner read, so a failed read counts too.
    ++reads;
    return inner_.read_sector(n, out);
  }
  uint32_t reads = 0;

 private:
  cd::SectorSource& inner_;
};

// ISO 9660 stores such numbers twice, little-endian and then big-endian. 2048 (0x800) becomes 00
// 08 00 00 00 00 08 00.
void put_both_endian32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)), p[7 - i] = uint8_t(v >> (8 * i));
}

// A disc made by genisoimage and chdman whose deepest of seven nested directories is re-pointed
// at `sectors` identical sectors of 56 small file records each, appended to the image: chdman
// packs them into a few hundred bytes, and they list more files than any CD holds.
std::filesystem::path file_flood_disc(const fs::path& work, uint32_t sectors, std::string& error) {
  std::vector<uint8_t> iso;
  if (!test::make_iso({{"D1/D2/D3/D4/D5/D6/D7/F.BIN", {1}}}, {}, work, iso, error)) return {};
  // 56 records of 36 bytes fill 2016 of the 2048 bytes. The 32 left over stay zero, and a zero
  // length byte ends the records of a sector.
  std::vector<uint8_t> records(cd::kUserSectorBytes, 0);
  for (uint32_t i = 0; i < 56; ++i) {
    uint8_t* r = records.data() + i * 36;
    // The length is 33 fixed bytes plus the 3 of the name "F;1". The flags at byte 25 stay zero,
    // which makes the record a file and not a directory.
    r[0] = 36;
    r[32] = 3;
    std::memcpy(r + 33, "F;1", 3);
  }
  // Taken before the flood is appended: it is both the sector number where the new records begin
  // and the limit of the search below.
  const uint32_t first = uint32_t(iso.size() / cd::kUserSectorBytes);
  for (uint32_t i = 0; i < sectors; ++i) iso.insert(iso.end(), records.begin(), records.end());
  // D7's record in D6's directory: a directory record named "D7".
  for (size_t at = 0; at + 35 < size_t(first) * cd::kUserSectorBytes; ++at) {
    // The bytes are tested for a record length of at least 36 (33 + 2, padded to even), the
    // directory flag, and a name of length 2 that reads "D7". The loop bound keeps the last byte
    // looked at, `at + 34`, inside the original image.
    if (iso[at] >= 36 && (iso[at + 25] & 0x02) && iso[at + 32] == 2 && std::memcmp(&iso[at + 33], "D7", 2) == 0) {
      // Byte 2 holds the extent's first sector and byte 10 its length in bytes, so both must
      // change for the walk to read the whole flood.
      put_both_endian32(&iso[at + 2], first);
      put_both_endian32(&iso[at + 10], sectors * cd::kUserSectorBytes);
    }
  }
  const fs::path chd = work / "flood.chd";
  if (!test::make_chd({{test::TrackMode::kMode1Cooked, iso}}, {}, work / "tracks", chd, error)) return {};
  return chd;
}

TEST(DiscFileFlood, ATinyImageListingTooManyFilesIsRefusedEarly) {
  test::TempDir dir;
  std::string error;
  // 2000 sectors of 56 records list 112000 files, well over the limit of 65536.
  const fs::path chd = file_flood_disc(dir.path(), 2000, error);
  ASSERT_FALSE(chd.empty()) << error;
  ASSERT_LT(fs::file_size(chd), 64u * 1024);

  // Both commands must refuse the volume before printing anything, so no partial listing appears.
  for (const char* command : {"info", "ls"}) {
    const Output o = run({"--disc", chd.string(), command});
    EXPECT_EQ(o.code, 1) << command;
    EXPECT_EQ(o.err, "kelvarn: more than 65536 files in the volume\n") << command;
    EXPECT_EQ(o.out, "") << command;
  }
  // The walk stops at file 65537, in the 1171st sector of records, not after all 2000.
  auto disc = cd::open_chd(chd.string(), error);
  ASSERT_TRUE(disc) << error;
  CountingSource counted(*disc);
  EXPECT_FALSE(cd::open_iso9660(counted, error));
  // 1170 sectors hold 65520 records, so file 65537 needs one more. The upper bound leaves 28 reads
  // for the volume descriptors and the nested directories, yet stays far below the 2000 of a full
  // walk.
  EXPECT_LT(counted.reads, 1200u);
  EXPECT_GE(counted.reads, 1171u);
}

}  // namespace
}  // namespace kelvarn::app
