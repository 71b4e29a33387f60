// Damaged and unsupported images: each must be refused with a clear reason, never read wrongly.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "cd/big_endian.h"
#include "cd/chd_disc.h"
#include "cd/chd_fixtures.h"
#include "cd/chd_file.h"
#include "support/temp_dir.h"

namespace kelvarn::cd {
namespace {

using testing::ImageCase;
using testing::Layout;

const ImageCase kDefault{"cooked_default", Layout::kCooked, {}};
const ImageCase kHuffman{"cooked_huff", Layout::kCooked, {"huff"}};
const ImageCase kMixed{"mixed_default", Layout::kMixed, {}};

std::vector<uint8_t> image_bytes(const ImageCase& c) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(test::read_bytes(testing::built_image(c).chd, bytes));
  return bytes;
}

void put_be32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

size_t find_text(const std::vector<uint8_t>& bytes, const std::string& text, size_t from = 0) {
  auto it = std::search(bytes.begin() + std::ptrdiff_t(from), bytes.end(), text.begin(), text.end());
  EXPECT_NE(it, bytes.end()) << text;
  return size_t(it - bytes.begin());
}

struct HeaderDamage {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> damage;
  ChdError expected;
};

const HeaderDamage kHeaderDamage[] = {
    {"signature", [](auto& b) { b[0] = 'X'; }, ChdError::kNotAChd},
    {"version_3", [](auto& b) { put_be32(b, 12, 3); }, ChdError::kUnsupportedVersion},
    {"version_4", [](auto& b) { put_be32(b, 12, 4); }, ChdError::kUnsupportedVersion},
    {"header_length", [](auto& b) { put_be32(b, 8, 120); }, ChdError::kInvalidHeader},
    {"hunk_bytes_0", [](auto& b) { put_be32(b, 56, 0); }, ChdError::kInvalidHeader},
    {"hunk_bytes_not_frames", [](auto& b) { put_be32(b, 56, 19584 + 16); }, ChdError::kInvalidHeader},
    {"unit_bytes_not_cd", [](auto& b) { put_be32(b, 60, 2352); put_be32(b, 56, 2352 * 8); }, ChdError::kNotACdImage},
    {"unknown_codec", [](auto& b) { std::copy_n("avhu", 4, b.begin() + 16); }, ChdError::kUnknownCodec},
    {"parent", [](auto& b) { b[110] = 1; }, ChdError::kRequiresParent},
    {"huge_logical_size", [](auto& b) { b[32] = 0x7F; }, ChdError::kTooLarge},
    {"map_past_end", [](auto& b) { b[41] = 0x40; }, ChdError::kTruncated},
    {"map_bits", [](auto& b) { b[load_be64(b.data() + 40) + 20] ^= 0x10; }, ChdError::kCorruptMap},
    {"map_length_past_end", [](auto& b) { put_be32(b, size_t(load_be64(b.data() + 40)), 0xFFFFFFF0); },
     ChdError::kTruncated},
    {"metadata_loop", [](auto& b) { std::copy_n(b.begin() + 48, 8, b.begin() + std::ptrdiff_t(load_be64(b.data() + 48) + 8)); },
     ChdError::kCorruptMetadata},
    {"truncated_half", [](auto& b) { b.resize(b.size() / 2); }, ChdError::kTruncated},
    {"truncated_header", [](auto& b) { b.resize(60); }, ChdError::kTruncated},
    {"empty", [](auto& b) { b.clear(); }, ChdError::kNotAChd},
};

class HeaderDamageTest : public ::testing::TestWithParam<HeaderDamage> {};

TEST_P(HeaderDamageTest, OpenIsRefused) {
  std::vector<uint8_t> bytes = image_bytes(kDefault);
  GetParam().damage(bytes);
  test::TempDir dir;
  ASSERT_TRUE(test::write_bytes(dir / "damaged.chd", bytes));
  ChdError error = ChdError::kNone;
  EXPECT_FALSE(ChdFile::open(dir / "damaged.chd", error));
  EXPECT_EQ(error, GetParam().expected) << chd_error_string(error);

  std::string message;
  EXPECT_FALSE(open_chd((dir / "damaged.chd").string(), message));
  EXPECT_EQ(message, "cannot open " + (dir / "damaged.chd").string() + ": " + chd_error_string(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Chd, HeaderDamageTest, ::testing::ValuesIn(kHeaderDamage),
                         [](const ::testing::TestParamInfo<HeaderDamage>& info) { return std::string(info.param.name); });

// Hunks of one byte would give a 2.4 GB image billions of hunks, and a map to match; no CD image
// has more hunks than frames, so the header is refused before any map is read.
TEST(ChdHeaderDamage, HunksSmallerThanAFrameAreRefusedBeforeTheMap) {
  for (const ImageCase& c : {ImageCase{"cooked_none", Layout::kCooked, {"none"}},
                             ImageCase{"cooked_zlib", Layout::kCooked, {"zlib"}}}) {
    std::vector<uint8_t> bytes = image_bytes(c);
    put_be32(bytes, 32, 0);
    put_be32(bytes, 36, 0x90000000);  // logical bytes
    put_be32(bytes, 56, 1);           // hunk bytes
    put_be32(bytes, 60, 1);           // unit bytes
    test::TempDir dir;
    ASSERT_TRUE(test::write_bytes(dir / "tiny_hunks.chd", bytes));
    ChdError error = ChdError::kNone;
    EXPECT_FALSE(ChdFile::open(dir / "tiny_hunks.chd", error)) << c.name;
    EXPECT_EQ(error, ChdError::kNotACdImage) << c.name << ": " << chd_error_string(error);
  }
}

// The Huffman-coded image with one bit flipped inside its hunk data, which chdman lays out between
// the metadata and the map.
std::filesystem::path flipped_image(const test::TempDir& dir) {
  std::vector<uint8_t> bytes = image_bytes(kHuffman);
  bytes[size_t(load_be64(bytes.data() + 40) / 2)] ^= 0x01;
  EXPECT_TRUE(test::write_bytes(dir / "flipped.chd", bytes));
  return dir / "flipped.chd";
}

// A flipped byte inside stored hunk data opens (the map is intact) but fails that hunk's read,
// through the CRC when the codec still decodes.
TEST(ChdHunkDamage, FlippedHunkByteFailsItsReadOnly) {
  test::TempDir dir;
  flipped_image(dir);
  ChdError error = ChdError::kNone;
  auto chd = ChdFile::open(dir / "flipped.chd", error);
  ASSERT_TRUE(chd) << chd_error_string(error);
  std::vector<uint8_t> hunk(chd->header().hunk_bytes);
  std::vector<ChdError> failures;
  for (uint32_t i = 0; i < chd->header().hunk_count; ++i) {
    ChdError e = chd->read_hunk(i, hunk);
    if (e != ChdError::kNone) failures.push_back(e);
  }
  ASSERT_FALSE(failures.empty());
  for (ChdError e : failures) EXPECT_EQ(e, ChdError::kHunkCrcMismatch) << chd_error_string(e);
}

TEST(ChdHunkDamage, DiscReadReportsTheHunkOnEveryRead) {
  test::TempDir dir;
  std::string error;
  auto disc = open_chd(flipped_image(dir).string(), error);
  ASSERT_TRUE(disc) << error;
  std::array<uint8_t, kUserSectorBytes> sector;
  uint32_t bad = 0;
  while (bad < disc->sector_count() && disc->read_sector(bad, sector)) ++bad;
  ASSERT_LT(bad, disc->sector_count());
  const std::string first_error = disc->error();
  EXPECT_EQ(first_error, "hunk " + std::to_string(bad / 8) + ": hunk CRC mismatch");
  EXPECT_FALSE(disc->read_sector(bad, sector));  // not served from a half-decoded cache
  EXPECT_EQ(disc->error(), first_error);
  // Every other sector of the failed hunk fails the same way; a good hunk after it still reads.
  const uint32_t hunk_start = bad / 8 * 8;
  for (uint32_t n = hunk_start; n < std::min(hunk_start + 8, disc->sector_count()); ++n) {
    EXPECT_FALSE(disc->read_sector(n, sector)) << n;
    EXPECT_EQ(disc->error(), first_error) << n;
  }
  if (hunk_start + 8 < disc->sector_count()) EXPECT_TRUE(disc->read_sector(hunk_start + 8, sector)) << disc->error();
}

// The message of opening the patched image as a disc; empty when it opens.
std::string disc_open_error(const std::vector<uint8_t>& bytes) {
  test::TempDir dir;
  EXPECT_TRUE(test::write_bytes(dir / "patched.chd", bytes));
  std::string error;
  return open_chd((dir / "patched.chd").string(), error) ? "" : error;
}

TEST(ChdMetadata, MissingTrackMetadataIsNoCdImage) {
  std::vector<uint8_t> bytes = image_bytes(kDefault);
  bytes[find_text(bytes, "CHT2") + 3] = 'X';
  EXPECT_EQ(disc_open_error(bytes), "no CHT2 track metadata (not a CD image?)");
}

TEST(ChdMetadata, PregapLargerThanItsTrackIsRefused) {
  std::vector<uint8_t> bytes = image_bytes(kMixed);
  // Track 2 stores a 150-frame pregap in its 451 frames; make them 051.
  bytes[find_text(bytes, "FRAMES:", find_text(bytes, "TRACK:2")) + 7] = '0';
  EXPECT_EQ(disc_open_error(bytes), "track 2 has a pregap of 150 frames, more than its 51 frames");
}

// chdman writes a child image holding only what differs from its parent; without parent support
// such an image is refused when opened.
TEST(ChdParent, ChildImageRequiresItsParent) {
  const testing::BuiltImage& parent = testing::built_image(kDefault);
  test::TempDir dir;
  std::vector<uint8_t> iso = testing::fixture_iso();
  iso[iso.size() - 1] ^= 0xFF;
  std::string error;
  ASSERT_TRUE(test::write_bytes(dir / "child.iso", iso));
  ASSERT_TRUE(test::run_tool("chdman createcd -f -i " + test::shell_quote((dir / "child.iso").string()) + " -o " +
                                 test::shell_quote((dir / "child.chd").string()) + " -op " +
                                 test::shell_quote(parent.chd.string()),
                             dir.path(), error))
      << error;
  ChdError chd_error = ChdError::kNone;
  EXPECT_FALSE(ChdFile::open(dir / "child.chd", chd_error));
  EXPECT_EQ(chd_error, ChdError::kRequiresParent);
}

}  // namespace
}  // namespace kelvarn::cd
