// The disc commands end to end through the command line, on a disc built by genisoimage and
// chdman; sha1sum and chdman's extraction are the oracles.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "app/dispatch.h"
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

Output run(std::vector<std::string> words) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  int code = run_command_line(std::move(words));
  std::string out = ::testing::internal::GetCapturedStdout();
  return {code, out, ::testing::internal::GetCapturedStderr()};
}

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
  Output o = run({"ls", "--disc", disc()});
  ASSERT_EQ(o.code, 0) << o.err;
  std::istringstream lines(o.out);
  std::vector<std::string> paths;
  for (std::string line; std::getline(lines, line);) {
    ASSERT_GT(line.size(), 20u) << line;
    EXPECT_EQ(line.substr(18, 2), "  ") << line;  // "%7u %10u  " before the path
    paths.push_back(line.substr(20));
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"DATA/TABLE.BIN", "README.TXT"}));
  EXPECT_NE(o.out.find("       5000  DATA/TABLE.BIN\n"), std::string::npos);
}

TEST_F(DiscCommandsTest, Sha1AndExtractOfAFileMatchTheSource) {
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
  Output o = run({"--disc", disc(), "sha1", "track:2"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out, sha1sum(*dir_ / "t2.bin") + "  track02.bin\n");
  o = run({"--disc", disc(), "sha1", "track:1"});
  ASSERT_EQ(o.code, 0) << o.err;
  // The 2048-byte image's frames are hashed as the complete sectors of a raw dump.
  EXPECT_EQ(o.out, sha1sum(*dir_ / "t1_raw.bin") + "  track01.bin\n");
}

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

}  // namespace
}  // namespace kelvarn::app
