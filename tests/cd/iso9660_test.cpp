// The ISO 9660 walk over volumes written sector by sector in memory, damage included.
#include "cd/iso9660.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/memory_sector_source.h"

namespace kelvarn::cd {
namespace {

struct Record {
  std::string name;  // "\0" and "\1" for the directory itself and its parent
  uint32_t extent = 0;
  uint32_t size = 0;
  bool directory = false;
};

void put_le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Writes one directory record at p and returns its length.
uint32_t put_record(uint8_t* p, const Record& r) {
  const uint32_t length = (33 + uint32_t(r.name.size()) + 1) & ~1u;
  p[0] = uint8_t(length);
  put_le32(p + 2, r.extent);
  put_le32(p + 10, r.size);
  p[25] = r.directory ? 0x02 : 0;
  p[32] = uint8_t(r.name.size());
  std::memcpy(p + 33, r.name.data(), r.name.size());
  return length;
}

class VolumeBuilder {
 public:
  explicit VolumeBuilder(uint32_t sectors = 64) : source(sectors) {
    uint8_t* d = source.sector(16);
    d[0] = 1;
    std::memcpy(d + 1, "CD001", 5);
    d[6] = 1;
    root(20, 2048);
  }
  void root(uint32_t extent, uint32_t size) {
    put_le32(source.sector(16) + 158, extent);
    put_le32(source.sector(16) + 166, size);
  }
  // A directory at `extent` holding its "." and ".." records, then the records.
  void directory(uint32_t extent, const std::vector<Record>& records) {
    uint8_t* p = source.sector(extent);
    p += put_record(p, {std::string(1, '\0'), extent, 2048, true});
    p += put_record(p, {std::string(1, '\1'), 20, 2048, true});
    for (const Record& r : records) p += put_record(p, r);
  }
  std::optional<Iso9660> open() { return open_iso9660(source, error); }

  test::MemorySectorSource source;
  std::string error;
};

TEST(Iso9660, ListsFilesDepthFirstAndFindsThemByAnySpelling) {
  VolumeBuilder v;
  v.directory(20, {{"FIRST.BIN;1", 40, 10}, {"DATA", 21, 2048, true}, {"FILE.DAT;1", 41, 5000}});
  v.directory(21, {{"FILE.DAT;1", 43, 7}});
  auto volume = v.open();
  ASSERT_TRUE(volume) << v.error;
  ASSERT_EQ(volume->entries().size(), 3u);
  EXPECT_EQ(volume->entries()[0].path, "FIRST.BIN");
  EXPECT_EQ(volume->entries()[1].path, "DATA/FILE.DAT");
  EXPECT_EQ(volume->entries()[1].first_sector, 43u);
  EXPECT_EQ(volume->entries()[2].path, "FILE.DAT");
  EXPECT_EQ(volume->entries()[2].size, 5000u);
  for (const char* name : {"\\data\\file.dat", "/DATA/FILE.DAT", "data/File.Dat"})
    EXPECT_EQ(volume->find_file(name), &volume->entries()[1]) << name;
  EXPECT_EQ(volume->find_file("DATA"), nullptr);

  std::memset(v.source.sector(41), 0x5A, 3 * 2048);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(volume->read_file(volume->entries()[2], bytes, v.error));
  EXPECT_EQ(bytes, std::vector<uint8_t>(5000, 0x5A));
}

TEST(Iso9660, DescriptorMustBeThePrimaryOne) {
  VolumeBuilder v;
  v.directory(20, {});
  v.source.sector(16)[6] = 2;  // the version byte is not looked at
  EXPECT_TRUE(v.open());
  v.source.sector(16)[0] = 2;
  EXPECT_FALSE(v.open());
  EXPECT_EQ(v.error, "no ISO9660 primary volume descriptor at sector 16");
  test::MemorySectorSource tiny(10);
  std::string error;
  EXPECT_FALSE(open_iso9660(tiny, error));
  EXPECT_EQ(error, "sectors 16+1 are past the end of the track");
}

TEST(Iso9660, RecordsGoOnInTheNextSectorAfterPadding) {
  VolumeBuilder v;
  v.root(20, 3 * 2048);
  v.directory(20, {{"A.BIN;1", 40, 1}});  // then zeros: the rest of sector 20 is padding
  // 49 records of 42 bytes from the start of sector 21: the last one reaches into sector 22.
  uint8_t* p = v.source.sector(21);
  for (int i = 0; i < 49; ++i) p += put_record(p, {"F" + std::to_string(10 + i) + ".BIN;1", uint32_t(40 + i), 1});
  auto volume = v.open();
  ASSERT_TRUE(volume) << v.error;
  ASSERT_EQ(volume->entries().size(), 50u);
  EXPECT_EQ(volume->entries()[1].path, "F10.BIN");
  EXPECT_EQ(volume->entries()[49].path, "F58.BIN");
  EXPECT_EQ(volume->entries()[49].first_sector, 88u);
}

TEST(Iso9660, DamagedRecordsAreNamed) {
  VolumeBuilder v;
  v.directory(20, {{"A.BIN;1", 40, 1}});
  uint8_t* third = v.source.sector(20) + 68;  // after the two 34-byte records
  third[0] = 33;
  EXPECT_FALSE(v.open());
  EXPECT_EQ(v.error, "bad directory record at sector 20 offset 68");
  third[0] = 40;
  third[32] = 8;  // a name of 8 bytes needs 41
  EXPECT_FALSE(v.open());
  EXPECT_EQ(v.error, "bad name length in a directory record at sector 20");
}

TEST(Iso9660, NestingStopsBelowEightLevels) {
  for (uint32_t levels : {8u, 9u}) {
    VolumeBuilder v;
    for (uint32_t d = 0; d < levels; ++d) v.directory(20 + d, {{"D" + std::to_string(d + 1), 21 + d, 2048, true}});
    v.directory(20 + levels, {{"LEAF.TXT;1", 50, 3}});
    auto volume = v.open();
    if (levels == 8) {
      ASSERT_TRUE(volume) << v.error;
      EXPECT_EQ(volume->entries()[0].path, "D1/D2/D3/D4/D5/D6/D7/D8/LEAF.TXT");
    } else {
      EXPECT_FALSE(volume);
      EXPECT_EQ(v.error, "directory nesting deeper than 8 at D1/D2/D3/D4/D5/D6/D7/D8/D9");
    }
  }
}

// Directory loops and repeats would make the walk list the same files over and over.
TEST(Iso9660, DirectoriesListedAgainFailInsteadOfRepeating) {
  VolumeBuilder loop;
  loop.directory(20, {{"SUB", 21, 2048, true}});
  loop.directory(21, {{"BACK", 20, 2048, true}});
  EXPECT_FALSE(loop.open());
  EXPECT_EQ(loop.error, "directory loop at SUB/BACK: sector 20 is listed twice");

  VolumeBuilder twice;
  twice.directory(20, {{"ONE", 21, 2048, true}, {"TWO", 21, 2048, true}});
  twice.directory(21, {{"X.BIN;1", 40, 1}});
  EXPECT_FALSE(twice.open());
  EXPECT_EQ(twice.error, "directory loop at TWO: sector 21 is listed twice");
}

TEST(Iso9660, ClaimedDirectorySizeIsCheckedBeforeAnyRead) {
  VolumeBuilder v;
  v.directory(20, {{"HUGE", 30, 0xFFFFF800u, true}});
  EXPECT_FALSE(v.open());
  EXPECT_EQ(v.error, "sectors 30+2097151 are past the end of the track");
  EXPECT_EQ(v.source.reads(), (std::vector<uint32_t>{16, 20}));
}

// Seven nested directories with names of name_bytes each, the last a directory of `sectors`
// sectors holding `files` small file records from its first sector on (56 a sector): the shape
// of a tiny compressed image whose sectors are all alike.
void nested_file_records(VolumeBuilder& v, uint32_t name_bytes, uint32_t sectors, uint32_t files) {
  constexpr uint32_t kLevels = 7, kRecords = 30;
  for (uint32_t d = 0; d < kLevels; ++d) {
    const bool last = d + 1 == kLevels;
    v.directory(20 + d, {{std::string(name_bytes, char('A' + d)), last ? kRecords : 21 + d,
                          last ? sectors * 2048 : 2048, true}});
  }
  for (uint32_t i = 0; i < files; ++i) put_record(v.source.sector(kRecords + i / 56) + i % 56 * 36, {"F;1", 50, 1});
}

TEST(Iso9660, TheListIsBoundedInFilesAndInBytesOfPaths) {
  struct Case {
    uint32_t name_bytes;
    uint32_t files;
    std::string error;   // empty: the volume opens with every file
    uint32_t last_read;  // the walk's last sector read
  };
  const Case cases[] = {
      {1, 65536, "", 30 + 1999},
      {1, 112000, "more than 65536 files in the volume", 30 + 1170},  // file 65537 is in sector 1171
      // Paths of 1408 bytes: file 11916 passes 16 MB; it is in sector 213.
      {200, 112000, "more than 16777216 bytes of file paths in the volume", 30 + 212},
  };
  for (const Case& c : cases) {
    VolumeBuilder v(30 + 2000);
    nested_file_records(v, c.name_bytes, 2000, c.files);
    auto volume = v.open();
    EXPECT_EQ(v.source.reads().back(), c.last_read) << c.error;
    if (c.error.empty()) {
      ASSERT_TRUE(volume) << v.error;
      EXPECT_EQ(volume->entries().size(), c.files);
      EXPECT_EQ(volume->entries().back().path, "A/B/C/D/E/F/G/F");
    } else {
      EXPECT_FALSE(volume);
      EXPECT_EQ(v.error, c.error);
    }
  }
}

TEST(NormalizePath, SeparatorsCaseAndLeadingSlashes) {
  EXPECT_EQ(normalize_path("//a\\b/c.Txt"), "A/B/C.TXT");
  EXPECT_EQ(normalize_path("/"), "");
  EXPECT_EQ(normalize_path(""), "");
}

}  // namespace
}  // namespace kelvarn::cd
