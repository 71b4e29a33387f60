// Zstandard images. The packaged chdman cannot write them, so two small ones are kept in data/.
// They were made once by hand with chdman 0.289 (the npm package "chdman"):
//   genisoimage -quiet -R -J -o data.iso tree/     tree/HELLO.TXT = kHelloText
//   t1.bin = test::raw_mode1_track(data.iso, 0)    (182 raw Mode 1 sectors, SHA-1 kTrackSha1)
//   disc.cue: FILE "t1.bin" BINARY / TRACK 01 MODE1/2352 / INDEX 01 00:00:00
//   chdman createcd -f -i disc.cue -o cdzs.chd -c cdzs
//   chdman createcd -f -i disc.cue -o zstd.chd -c zstd
#include <gtest/gtest.h>

#include <array>

#include "cd/chd_disc.h"
#include "cd/iso9660.h"
#include "cd/sha1.h"

namespace kelvarn::cd {
namespace {

constexpr char kHelloText[] = "This image was compressed with Zstandard.\n";
constexpr char kTrackSha1[] = "626e7c07024ad1afa929c240db555db9949bc38d";

class ZstdImageTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ZstdImageTest, TrackAndFileReadBack) {
  std::string error;
  auto disc = open_chd(std::string(KELVARN_CD_TEST_DATA) + "/" + GetParam(), error);
  ASSERT_TRUE(disc) << error;
  ASSERT_EQ(disc->tracks().size(), 1u);
  const ChdTrack& track = disc->tracks()[0];
  EXPECT_EQ(track.type, "MODE1_RAW");
  EXPECT_EQ(track.frames, 182u);
  Sha1 hash;
  std::array<uint8_t, kRawSectorBytes> frame;
  for (uint32_t i = 0; i < track.frames; ++i) {
    ASSERT_TRUE(disc->read_track_frame(track, i, frame)) << disc->error();
    hash.update(frame.data(), frame.size());
  }
  EXPECT_EQ(hash.hex_digest(), kTrackSha1);

  auto volume = open_iso9660(*disc, error);
  ASSERT_TRUE(volume) << error;
  const IsoEntry* hello = volume->find_file("hello.txt");
  ASSERT_TRUE(hello);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(volume->read_file(*hello, bytes, error)) << error;
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), kHelloText);
}

INSTANTIATE_TEST_SUITE_P(Committed, ZstdImageTest, ::testing::Values("cdzs.chd", "zstd.chd"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).substr(0, 4);
                         });

}  // namespace
}  // namespace kelvarn::cd
