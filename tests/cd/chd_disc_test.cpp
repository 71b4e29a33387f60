// The disc view of an image: track list, frames, user sectors. Images are written directly in
// the uncompressed format so each layout is exactly what the test needs.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "cd/chd_disc.h"
#include "support/memory_sector_source.h"
#include "support/raw_chd_writer.h"
#include "support/temp_dir.h"

namespace kelvarn::cd {
namespace {

// Distance in bytes between frames in image.frames: a 2352-byte raw sector plus 96 bytes of
// subcode.
constexpr uint32_t kFrame = 2448;

class ChdDiscTest : public ::testing::Test {
 protected:
  // Returns null after a failed expectation, because ASSERT_* cannot be used in a function that
  // returns a value; callers assert the disc before using it.
  std::unique_ptr<ChdDisc> open(const test::RawChd& image) {
    const std::string path = (dir_ / "disc.chd").string();
    EXPECT_TRUE(test::write_raw_chd(path, image));
    auto disc = open_chd(path, error_);
    EXPECT_TRUE(disc) << error_;
    return disc;
  }
  std::string open_error(const test::RawChd& image) {
    const std::string path = (dir_ / "disc.chd").string();
    EXPECT_TRUE(test::write_raw_chd(path, image));
    EXPECT_FALSE(open_chd(path, error_));
    return error_;
  }
  // A raw Mode 1 frame whose user data starts with the frame's number.
  static void mode1_frame(uint8_t* frame, uint32_t n, uint8_t mode = 1) {
    // Byte 15 of a raw sector is its mode, after 12 sync bytes and 3 address bytes; user data
    // starts at byte 16.
    frame[15] = mode;
    std::memcpy(frame + 16, &n, sizeof n);
  }

  test::TempDir dir_;
  std::string error_;
};

TEST_F(ChdDiscTest, FramesAreFoundInTheirHunk) {
  test::RawChd image;
  uint8_t* f = test::add_frames(image.frames, 16);
  for (uint32_t i = 0; i < 16; ++i) f[i * kFrame] = uint8_t(i + 1);
  image.track_texts = {"TRACK:1 TYPE:MODE1_RAW SUBTYPE:NONE FRAMES:16 PREGAP:0 PGTYPE:MODE1 PGSUB:NONE POSTGAP:0"};
  auto disc = open(image);
  ASSERT_TRUE(disc);
  EXPECT_EQ(disc->hunk_count(), 2u);
  const uint8_t* nine = disc->read_frame(9);
  ASSERT_TRUE(nine);
  EXPECT_EQ(nine[0], 10);
  EXPECT_EQ(disc->read_frame(8), nine - kFrame);  // the same decoded hunk
  EXPECT_FALSE(disc->read_frame(16));
  EXPECT_EQ(disc->error(), "frame 16 is past the end of the disc");
}

TEST_F(ChdDiscTest, TracksStartOnWholeGroupsOfFourFrames) {
  test::RawChd image;
  test::add_frames(image.frames, 304 + 8);
  // Track 1's 301 frames are padded to 304, the next multiple of four, so track 2 starts there;
  // its 8 frames already include the 2 stored pregap frames, giving 304 + 8 = 312.
  image.track_texts = {"TRACK:1 TYPE:MODE1_RAW FRAMES:301", "TRACK:2 TYPE:AUDIO FRAMES:8 PREGAP:2 PGTYPE:VAUDIO"};
  auto disc = open(image);
  ASSERT_TRUE(disc);
  ASSERT_EQ(disc->tracks().size(), 2u);
  EXPECT_EQ(disc->tracks()[1].start_frame, 304u);
  EXPECT_EQ(disc->data_track(), &disc->tracks()[0]);

  image.frames.resize(image.frames.size() - kFrame * 4);
  EXPECT_EQ(open_error(image), "track layout (312 frames) does not match the logical size");
}

TEST(TrackMetadata, WordsKeysAndNumbers) {
  ChdTrack t;
  std::string error;
  // A word without a colon is skipped, the last of two FRAMES wins, and the V in PGTYPE marks the
  // pregap as stored.
  ASSERT_TRUE(parse_track_metadata("TRACK:2 TYPE:AUDIO noise FRAMES:9 FRAMES:1000 PREGAP:150 PGTYPE:VAUDIO", t, error));
  EXPECT_EQ(t.number, 2);
  EXPECT_EQ(t.type, "AUDIO");
  EXPECT_EQ(t.frames, 1000u);
  EXPECT_EQ(t.pregap, 150u);
  EXPECT_TRUE(t.pregap_stored());
  // Parsing into a used track resets what the text leaves out: number goes from 2 to 0 and frames
  // from 1000 to 0.
  ASSERT_TRUE(parse_track_metadata("TYPE:MODE1", t, error));
  EXPECT_EQ(t.number, 0);
  EXPECT_EQ(t.frames, 0u);
  EXPECT_EQ(t.pgtype, "");
  // Values must be digits only and fit: 4294967296 is one past the 32-bit unsigned range, and
  // 2147483648 one past the signed range, which limits TRACK.
  for (const char* bad : {"FRAMES:x", "FRAMES:-1", "FRAMES:+1", "FRAMES:", "FRAMES:4294967296", "TRACK:2147483648",
                          "PREGAP:12a"}) {
    EXPECT_FALSE(parse_track_metadata(bad, t, error)) << bad;
  }
  // The string holds the message of the last bad text, so PREGAP:12a has to stay at the end of the
  // list.
  EXPECT_EQ(error, "track metadata has a bad PREGAP value \"12a\"");
}

TEST_F(ChdDiscTest, StoredPregapIsSkippedBySectors) {
  for (const char* pgtype : {"VMODE1_RAW", "MODE1"}) {
    test::RawChd image;
    uint8_t* f = test::add_frames(image.frames, 200);
    for (uint32_t i = 0; i < 200; ++i) mode1_frame(f + i * kFrame, i);
    // With the V, FRAMES counts the 150 pregap frames, so 200 - 150 = 50 sectors are left and
    // sector 0 is frame 150. Without it the pregap is not in the image, and sector 0 is frame 0.
    image.track_texts = {std::string("TRACK:1 TYPE:MODE1_RAW FRAMES:200 PREGAP:150 PGTYPE:") + pgtype};
    auto disc = open(image);
    ASSERT_TRUE(disc);
    const bool stored = pgtype[0] == 'V';
    EXPECT_EQ(disc->sector_count(), stored ? 50u : 200u);
    std::array<uint8_t, kUserSectorBytes> sector;
    ASSERT_TRUE(disc->read_sector(0, sector)) << disc->error();
    uint32_t first = 0;
    std::memcpy(&first, sector.data(), sizeof first);
    EXPECT_EQ(first, stored ? 150u : 0u);
  }
}

TEST_F(ChdDiscTest, SectorsMustBeMode1) {
  test::RawChd image;
  uint8_t* f = test::add_frames(image.frames, 4);
  mode1_frame(f, 0);
  mode1_frame(f + kFrame, 1, 2);
  image.track_texts = {"TRACK:1 TYPE:MODE1_RAW FRAMES:4"};
  auto disc = open(image);
  ASSERT_TRUE(disc);
  std::array<uint8_t, kUserSectorBytes> sector;
  EXPECT_TRUE(disc->read_sector(0, sector));
  EXPECT_FALSE(disc->read_sector(1, sector));
  EXPECT_EQ(disc->error(), "sector 1 is not MODE1");
  EXPECT_FALSE(disc->read_sector(4, sector));
  EXPECT_EQ(disc->error(), "frame 4 is past the end of track 1");
}

// An image made from a 2048-byte image keeps the user data at the start of each frame, with no
// sync or header; its raw frames are rebuilt at their disc addresses.
TEST_F(ChdDiscTest, CookedMode1TrackReadsUserDataAndRebuildsRawFrames) {
  test::RawChd image;
  uint8_t* f = test::add_frames(image.frames, 8);
  for (uint32_t i = 0; i < 4; ++i) std::memset(f + i * kFrame, int('a' + i), kUserSectorBytes);
  for (uint32_t i = 4; i < 8; ++i) std::memset(f + i * kFrame, int('e' + i), kUserSectorBytes);
  image.track_texts = {"TRACK:1 TYPE:AUDIO FRAMES:3 PREGAP:2", "TRACK:2 TYPE:MODE1 FRAMES:4 PREGAP:3 PGTYPE:MODE1"};
  auto disc = open(image);
  ASSERT_TRUE(disc);
  std::array<uint8_t, kUserSectorBytes> sector;
  // Track 1's 3 frames are padded to 4 and track 2's pregap is not stored, so sector 1 is frame 5,
  // filled with 'e' + 5. Forgetting the padding would give frame 4.
  ASSERT_TRUE(disc->read_sector(1, sector)) << disc->error();
  EXPECT_EQ(sector[0], 'e' + 5);
  EXPECT_EQ(sector[2047], 'e' + 5);

  std::array<uint8_t, kRawSectorBytes> raw;
  ASSERT_TRUE(disc->read_track_frame(disc->tracks()[1], 1, raw));
  // The sector buffer still holds sector 1's user data, which is the input here; the padding frame
  // in the image does not count towards the disc address.
  std::array<uint8_t, kRawSectorBytes> expected;
  // Track 2 begins after track 1's 2 + 3 frames and its own 3-frame gap: disc address 8.
  build_mode1_sector(8 + 1, sector, expected);
  EXPECT_EQ(raw, expected);
}

TEST_F(ChdDiscTest, AudioSamplesComeOutLittleEndian) {
  test::RawChd image;
  uint8_t* f = test::add_frames(image.frames, 8);
  f[0] = 0x12, f[1] = 0x34;
  f[4 * kFrame] = 0x12, f[4 * kFrame + 1] = 0x34;
  image.track_texts = {"TRACK:1 TYPE:AUDIO FRAMES:4", "TRACK:2 TYPE:MODE1_RAW FRAMES:4"};
  auto disc = open(image);
  ASSERT_TRUE(disc);
  std::array<uint8_t, kRawSectorBytes> frame;
  ASSERT_TRUE(disc->read_track_frame(disc->tracks()[0], 0, frame));
  EXPECT_EQ(frame[0], 0x34);
  EXPECT_EQ(frame[1], 0x12);
  ASSERT_TRUE(disc->read_track_frame(disc->tracks()[1], 0, frame));
  EXPECT_EQ(frame[0], 0x12);
  EXPECT_EQ(frame[1], 0x34);
  // Frame 4 exists in the image but belongs to track 2, so the limit is the track's own length.
  EXPECT_FALSE(disc->read_track_frame(disc->tracks()[0], 4, frame));
  EXPECT_EQ(disc->error(), "frame 4 is past the end of track 1");
}

TEST_F(ChdDiscTest, DiscWithoutDataTrackOpensButHasNoSectors) {
  test::RawChd image;
  test::add_frames(image.frames, 4);
  // Track 2 has no FRAMES and so adds none to the layout; its type MODE is only the start of MODE1
  // and must not count as a data track.
  image.track_texts = {"TRACK:1 TYPE:AUDIO FRAMES:4", "TRACK:2 TYPE:MODE"};
  auto disc = open(image);
  ASSERT_TRUE(disc);
  EXPECT_EQ(disc->sector_count(), 0u);
  std::array<uint8_t, kUserSectorBytes> sector;
  EXPECT_FALSE(disc->read_sector(0, sector));
  EXPECT_EQ(disc->error(), "the disc has no MODE1 data track");
}

TEST_F(ChdDiscTest, OpenErrors) {
  test::RawChd image;
  test::add_frames(image.frames, 4);
  EXPECT_EQ(open_error(image), "no CHT2 track metadata (not a CD image?)");
  image.track_texts = {"TRACK:1 TYPE:MODE1_RAW FRAMES:four"};
  EXPECT_EQ(open_error(image), "track metadata has a bad FRAMES value \"four\"");
  image.track_texts = {"TRACK:1 TYPE:MODE1_RAW FRAMES:4 PREGAP:5"};
  EXPECT_EQ(open_error(image), "track 1 has a pregap of 5 frames, more than its 4 frames");
  image.track_texts = {"TRACK:1 TYPE:MODE1_RAW FRAMES:4"};
  image.unit_bytes = 512;
  image.hunk_bytes = 4096;
  EXPECT_EQ(open_error(image), "hunk size 4096 is not a whole number of CD frames");
}

TEST(SectorSource, ReadsCoveringSectorsAndRefusesRangesPastTheEnd) {
  test::MemorySectorSource source(4);
  for (uint32_t s = 0; s < 4; ++s) std::memset(source.sector(s), int(s + 1), kUserSectorBytes);
  std::vector<uint8_t> bytes;
  std::string error;
  // 5000 bytes from sector 1 need two whole sectors and 904 bytes of a third, so byte 4999 comes
  // from sector 3, filled with 4.
  ASSERT_TRUE(source.read_sectors(1, 5000, bytes, error));
  EXPECT_EQ(source.reads(), (std::vector<uint32_t>{1, 2, 3}));
  ASSERT_EQ(bytes.size(), 5000u);
  EXPECT_EQ(bytes[0], 2);
  EXPECT_EQ(bytes[4999], 4);

  // 4097 bytes need three sectors, 2 to 4, and the last valid one is 3. The range is checked
  // before reading, so reads() does not grow.
  EXPECT_FALSE(source.read_sectors(2, 4097, bytes, error));
  EXPECT_EQ(error, "sectors 2+3 are past the end of the track");
  EXPECT_EQ(source.reads().size(), 3u);  // nothing more was read
  EXPECT_TRUE(source.read_sectors(4, 0, bytes, error));
  EXPECT_TRUE(bytes.empty());
  // Two sectors from 0xFFFFFFFF would end at 1 if the sum wrapped in 32 bits, and pass as in
  // range.
  EXPECT_FALSE(source.read_sectors(0xFFFFFFFF, 4096, bytes, error));
}

}  // namespace
}  // namespace kelvarn::cd
