// Reading real images made by chdman: every codec and hunk size must give back exactly what went
// into the image. The header's SHA-1 of the logical data, chdman's own extraction and the source
// files are the oracles.
#include <gtest/gtest.h>

#include <array>

#include "cd/chd_disc.h"
#include "cd/chd_fixtures.h"
#include "cd/chd_file.h"
#include "cd/iso9660.h"
#include "cd/sha1.h"
#include "support/temp_dir.h"

namespace kelvarn::cd {
namespace {

using testing::ImageCase;
using testing::Layout;

const ImageCase kCases[] = {
    {"cooked_default", Layout::kCooked, {}},
    {"cooked_none", Layout::kCooked, {"none"}},
    {"cooked_cdzl", Layout::kCooked, {"cdzl"}},
    {"cooked_cdlz", Layout::kCooked, {"cdlz"}},
    {"cooked_cdfl", Layout::kCooked, {"cdfl"}},
    {"cooked_1_frame", Layout::kCooked, {"", 2448}},
    {"cooked_3_frames", Layout::kCooked, {"", 3 * 2448}},    // the last hunk reaches past the data
    {"cooked_32_frames", Layout::kCooked, {"cdlz,cdzl", 32 * 2448}},  // 3-byte sector stream lengths
    {"cooked_zlib", Layout::kCooked, {"zlib"}},
    {"cooked_lzma", Layout::kCooked, {"lzma"}},
    {"cooked_huff", Layout::kCooked, {"huff"}},
    {"cooked_flac", Layout::kCooked, {"flac"}},
    {"raw_default", Layout::kRaw, {}},  // sectors with sync and parity stripped and rebuilt
    {"raw_cdzl", Layout::kRaw, {"cdzl"}},
    {"raw_none", Layout::kRaw, {"none"}},
    {"mixed_default", Layout::kMixed, {}},
    {"mixed_cdfl_3_frames", Layout::kMixed, {"cdfl", 3 * 2448}},
    {"mixed_none", Layout::kMixed, {"none"}},
};

// SHA-1 of the first logical_bytes of the decoded hunks.
std::string logical_sha1(ChdFile& chd) {
  const ChdHeader& h = chd.header();
  std::vector<uint8_t> hunk(h.hunk_bytes);
  Sha1 hash;
  uint64_t left = h.logical_bytes;
  for (uint32_t i = 0; i < h.hunk_count; ++i) {
    ChdError e = chd.read_hunk(i, hunk);
    EXPECT_EQ(e, ChdError::kNone) << "hunk " << i << ": " << chd_error_string(e);
    size_t n = size_t(std::min<uint64_t>(left, h.hunk_bytes));
    hash.update(hunk.data(), n);
    left -= n;
  }
  return hash.hex_digest();
}

std::string hex(const std::array<uint8_t, 20>& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : digest) out += {kHex[b >> 4], kHex[b & 15]};
  return out;
}

// The header SHA-1 of the same content made with chdman's default codecs: uncompressed images
// record none.
std::string reference_sha1(Layout layout) {
  const char* name = layout == Layout::kCooked ? "cooked_default" : layout == Layout::kRaw ? "raw_default"
                                                                                          : "mixed_default";
  ChdError error = ChdError::kNone;
  auto chd = ChdFile::open(testing::built_image({name, layout, {}}).chd, error);
  return chd ? hex(chd->header().raw_sha1) : chd_error_string(error);
}

class ChdImageTest : public ::testing::TestWithParam<ImageCase> {};

TEST_P(ChdImageTest, LogicalDataMatchesTheHeaderSha1) {
  ChdError error = ChdError::kNone;
  auto chd = ChdFile::open(testing::built_image(GetParam()).chd, error);
  ASSERT_TRUE(chd) << chd_error_string(error);
  EXPECT_EQ(logical_sha1(*chd), reference_sha1(GetParam().layout));
}

TEST_P(ChdImageTest, FilesReadBackAsWritten) {
  std::string error;
  auto disc = open_chd(testing::built_image(GetParam()).chd.string(), error);
  ASSERT_TRUE(disc) << error;
  auto volume = open_iso9660(*disc, error);
  ASSERT_TRUE(volume) << error;
  EXPECT_EQ(volume->entries().size(), testing::fixture_files().size());
  for (const test::DiscFile& f : testing::fixture_files()) {
    const IsoEntry* entry = volume->find_file(f.path);
    ASSERT_TRUE(entry) << f.path;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(volume->read_file(*entry, bytes, error)) << error;
    EXPECT_EQ(bytes, f.bytes) << f.path;
  }
}

// chdman's extraction gives each track's frames as stored (2048 bytes for a cooked track, audio
// little-endian). Track frames must hash like them; a cooked track like its raw sectors.
TEST_P(ChdImageTest, TrackFramesMatchChdmanExtraction) {
  const testing::BuiltImage& image = testing::built_image(GetParam());
  test::TempDir work;
  std::vector<uint8_t> bin;
  std::string error;
  ASSERT_TRUE(test::extract_cd(image.chd, work.path(), bin, error)) << error;
  auto disc = open_chd(image.chd.string(), error);
  ASSERT_TRUE(disc) << error;
  ASSERT_EQ(disc->tracks().size(), image.tracks.size());
  size_t at = 0;
  for (size_t t = 0; t < image.tracks.size(); ++t) {
    const test::TrackImage& source = image.tracks[t];
    const bool cooked = source.mode == test::TrackMode::kMode1Cooked;
    const size_t frame_bytes = cooked ? 2048 : 2352;
    ASSERT_LE(at + source.bytes.size(), bin.size());
    std::vector<uint8_t> extracted(bin.begin() + std::ptrdiff_t(at), bin.begin() + std::ptrdiff_t(at + source.bytes.size()));
    at += source.bytes.size();
    ASSERT_EQ(extracted, source.bytes) << "track " << t + 1;
    const std::vector<uint8_t> expected = cooked ? test::raw_mode1_track(extracted, image.first_lba[t]) : extracted;

    const ChdTrack& track = disc->tracks()[t];
    ASSERT_EQ(track.frames, source.bytes.size() / frame_bytes);
    Sha1 hash;
    std::array<uint8_t, kRawSectorBytes> frame;
    for (uint32_t i = 0; i < track.frames; ++i) {
      ASSERT_TRUE(disc->read_track_frame(track, i, frame)) << disc->error();
      hash.update(frame.data(), frame.size());
    }
    EXPECT_EQ(hash.hex_digest(), sha1_hex(expected.data(), expected.size())) << "track " << t + 1;
  }
  EXPECT_EQ(at, bin.size());
}

INSTANTIATE_TEST_SUITE_P(Codecs, ChdImageTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ImageCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvarn::cd
