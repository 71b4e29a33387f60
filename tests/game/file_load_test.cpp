/*
 * Runs the game's file loading against a synthetic disc and compares guest memory with the
 * expected bytes. FileLoadTest puts the files on the disc and then starts the library, which has
 * one file handle; later loads go by name or through a handle opened by number. The paths range
 * from a whole file to buffered sectors, streamed unpacking, archives and a load list that names
 * the others. They share the progress bytes, the handle table and the port stack, so several tests
 * check that the handle is closed and the stack pointer restored. The CD requests are read from
 * just below the stack's top.
 */
#include <gtest/gtest.h>

#include "game/bpe_stream.h"
#include "support/bpe_test_packer.h"
#include "game/file_load_progress.h"
#include "game/lom_fixture.h"
#include "game/port/page_0600e000.h"
#include "game/port/page_0600f000.h"
#include "game/port/page_06037000.h"

namespace kelvarn::game {
namespace {

using testing::counting_bytes;
using testing::expected_words;
using testing::pack_byte_pairs;
using testing::TestFile;

constexpr uint32_t kDestination = 0x00200000;
constexpr uint32_t kList = 0x06092000;

std::vector<uint8_t> be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

// An archive: its first sector lists the entries, whose data follow sector by sector.
struct ArchivePart {
  uint32_t destination;
  uint16_t kind, parameter;
  std::vector<uint8_t> data;
};
// Builds the file with 16 bytes an entry in the first 2048, big-endian: the destination at 0, the
// size at 4, the kind at 8 and the parameter at 10. The rest stays zero. That sector has room for
// 128 entries, so a list must not be longer.
std::vector<uint8_t> archive(const std::vector<ArchivePart>& parts) {
  std::vector<uint8_t> out(2048, 0);
  for (size_t i = 0; i < parts.size(); ++i) {
    const ArchivePart& p = parts[i];
    uint8_t* entry = &out[16 * i];
    for (int b = 0; b < 4; ++b) entry[b] = uint8_t(p.destination >> (24 - 8 * b));
    for (int b = 0; b < 4; ++b) entry[4 + b] = uint8_t(p.data.size() >> (24 - 8 * b));
    entry[8] = uint8_t(p.kind >> 8), entry[9] = uint8_t(p.kind);
    entry[10] = uint8_t(p.parameter >> 8), entry[11] = uint8_t(p.parameter);
  }
  for (const ArchivePart& p : parts) {
    if (p.kind > 2) continue;  // skipped entries read nothing, so their data are not in the file
    out.insert(out.end(), p.data.begin(), p.data.end());
    // Rounds up to the next sector start: 2048 + 3000 = 5048 becomes 6144. A part of size 0 adds
    // no sector, since a length that is already a multiple of 2048 stays as it is.
    out.resize((out.size() + 2047) / 2048 * 2048);
  }
  return out;
}

// Packed data of one all-literal block: exactly 4 + 3 + 2 + plain.size() bytes.
std::vector<uint8_t> literal_pack(const std::vector<uint8_t>& plain) {
  // The length word counts the bytes after itself, so it holds 5 + n. The block's own count has 16
  // bits, which limits plain to 65535 bytes. 2039 plain bytes make 4 + 5 + 2039 = 2048, one full
  // sector.
  std::vector<uint8_t> out = be32(uint32_t(3 + 2 + plain.size()));
  for (uint8_t b : {uint8_t(0xFF), uint8_t(0x80), uint8_t(0xFE), uint8_t(plain.size() >> 8), uint8_t(plain.size())})
    out.push_back(b);
  out.insert(out.end(), plain.begin(), plain.end());
  return out;
}

class FileLoadTest : public LomTest {
 protected:
  void SetUp() override {
    LomTest::SetUp();
    // The game's stage table: stage n's codes are 0x40 + n and 0x41 + n.
    for (uint32_t i = 0; i < 32; ++i) m.write8(LoadProgress::kStageTable + i, 0x40 + i);
  }

  // Attaches the files and starts the library as the game does.
  void start(const std::vector<TestFile>& files) {
    insert_disc(files);
    f_0600ee8e();
  }

  std::vector<uint8_t> stage_codes() { return guest_bytes(LoadProgress::kStageCodes, 2); }
  uint32_t stack_pointer() { return m.port_stack_pointer; }
};

TEST_F(FileLoadTest, StartSetsUpTheLibraryForOneFile) {
  start({{"A.BIN", counting_bytes(10, 1)}, {"B.BIN", counting_bytes(10, 2)}});
  EXPECT_EQ(m.read32(0x0603D9FC), 1u);
  EXPECT_EQ(m.read32(0x0603DA00), 255u);
  EXPECT_EQ(m.read32(0x0603DA04), 0x002A4E08u);
  EXPECT_EQ(m.read32(0x0603DA0C), 3u);
  EXPECT_EQ(stage_codes(), (std::vector<uint8_t>{0x42, 0x43}));
  EXPECT_EQ(lom().registered_routine, 0x0600EE88u);
  // The first open takes the single handle, so a second one gets 0 for as long as the first is
  // out.
  EXPECT_EQ(f_060373ee(2), 0x002A4200u);
  EXPECT_EQ(f_060373ee(3), 0u);
}

TEST_F(FileLoadTest, WholeFileLoadByName) {
  const std::vector<uint8_t> data = counting_bytes(5000, 4);
  start({{"TRACK.BIN", data}, {"NONE.BIN", {}}});
  // The fill runs 4 bytes past the file, and those must survive: 5000 bytes take up 3 sectors,
  // 6144 bytes, on the disc, but the load stops at the file's size.
  fill_guest(kDestination, 5004, 0xEE);
  EXPECT_EQ(f_0600ef00(name("TRACK.BIN"), kDestination, 0), 5000u);
  EXPECT_EQ(guest_bytes(kDestination, 5004), [&] {
    auto expected = data;
    expected.insert(expected.end(), 4, 0xEE);
    return expected;
  }());
  EXPECT_EQ(m.read32(LoadProgress::kReadDestination), kDestination);
  EXPECT_EQ(m.read32(LoadProgress::kReadSize), 5000u);
  EXPECT_EQ(m.read32(LoadProgress::kSectorBytes), 5000u);
  EXPECT_EQ(stage_codes(), (std::vector<uint8_t>{0x40, 0x41}));
  EXPECT_TRUE(lom().handles.empty());
  EXPECT_EQ(stack_pointer(), orv::kPortStackTop);

  EXPECT_EQ(f_0600ef00(name("NONE.BIN"), kDestination, 0), 0u);  // asks for 0 sectors
  // A name that is not on the disc and a handle already in use both give 0xFFFFFFFF, so the result
  // does not say which it was. An empty file gives 0.
  EXPECT_EQ(f_0600ef00(name("MISSING.BIN"), kDestination, 0), 0xFFFFFFFFu);
  const uint32_t held = f_060373ee(2);  // the only handle
  EXPECT_EQ(f_0600ef00(name("TRACK.BIN"), kDestination, 0), 0xFFFFFFFFu);
  f_06037488(held);
  EXPECT_EQ(stack_pointer(), orv::kPortStackTop);
}

TEST_F(FileLoadTest, WholeFileLoadLimitsTheTransferModeToThree) {
  start({{"TRACK.BIN", counting_bytes(100, 4)}});
  disc->fail_sector(disc->sector_of("TRACK.BIN"));
  // The failing read leaves the handle open, so the mode the library was handed can be seen.
  for (const auto& [mode, handed] : {std::pair{5, 3}, std::pair{-2, -2}, std::pair{1, 1}}) {
    // The limit works upwards only: 5 becomes 3, while -2 and 1 go through unchanged. The stopped
    // run must still put the stack pointer back.
    EXPECT_EQ(fatal_text([&] { f_0600ef00(name("TRACK.BIN"), kDestination, int16_t(mode)); }),
              "LOM: cannot read sector of TRACK.BIN");
    ASSERT_EQ(lom().handles.size(), 1u);
    EXPECT_EQ(lom().handles.begin()->second.transfer_mode, handed) << mode;
    EXPECT_EQ(stack_pointer(), orv::kPortStackTop);
    // The stopped load did not reach its close, and the library has one handle, so it is dropped
    // by hand; otherwise the next pass could not open the file.
    lom().handles.clear();
  }
}

TEST_F(FileLoadTest, BufferedReadHandsOnExactlyTheSize) {
  const std::vector<uint8_t> data = counting_bytes(3 * 2048, 5);
  start({{"DATA.BIN", data}});
  const uint32_t h = f_060373ee(2);
  fill_guest(kDestination, 8192, 0xEE);
  // Three sectors hold 6144 bytes, but the copy stops at 5000: two sectors of 2048 and 904 bytes
  // of the third. The four bytes after them keep the fill, and the position of 3 shows that the
  // third sector counts as read.
  f_0600f274(h, 3, kDestination + 2, 5000);
  EXPECT_EQ(guest_bytes(kDestination + 2, 5000), std::vector<uint8_t>(data.begin(), data.begin() + 5000));
  EXPECT_EQ(guest_bytes(kDestination + 5002, 4), std::vector<uint8_t>(4, 0xEE));
  EXPECT_EQ(find_lom_handle(h)->position, 3u);
}

TEST_F(FileLoadTest, BufferedReadOfNothingCopiesNothing) {
  const std::vector<uint8_t> data = counting_bytes(4096, 5);
  start({{"DATA.BIN", data}});
  const uint32_t h = f_060373ee(2);
  // With a size of 0 there is no last part to copy; if the routine copied its buffer all the same,
  // these 0x55 bytes would appear at the destination.
  fill_guest(kSectorBufferOdd, 2048, 0x55);  // stale bytes of an earlier load
  fill_guest(kDestination, 2050, 0xEE);
  f_0600f274(h, 0, kDestination + 2, 0);
  EXPECT_EQ(guest_bytes(kDestination, 2050), std::vector<uint8_t>(2050, 0xEE));
  // A size that is a whole number of sectors ends with a whole sector.
  f_0600f274(h, 1, kDestination + 2, 2048);
  EXPECT_EQ(guest_bytes(kDestination + 2, 2048), std::vector<uint8_t>(data.begin(), data.begin() + 2048));
}

TEST_F(FileLoadTest, StreamedUnpackingAcrossSectors) {
  const std::vector<uint8_t> plain = counting_bytes(9000, 6);
  const std::vector<uint8_t> packed = pack_byte_pairs(plain, 1000);
  ASSERT_GT(packed.size(), 3 * 2048u);  // at least four sectors: both buffers are refilled
  start({{"PACKED.BIN", packed}});
  const std::vector<uint8_t> expected = expected_words(plain, 0x0100);
  fill_guest(kDestination, expected.size() + 2, 0xEE);
  // The result is the size of the packed file, not of the data written. The 16-bit words of the
  // plain data have the last argument, here 0x0100, added before they are stored.
  EXPECT_EQ(f_0600f154(name("PACKED.BIN"), kDestination, 0x0100), packed.size());
  EXPECT_EQ(guest_bytes(kDestination, expected.size() + 2), [&] {
    auto e = expected;
    e.insert(e.end(), 2, 0xEE);
    return e;
  }());
  EXPECT_EQ(m.read32(LoadProgress::kSectorBytes), 2048u);
  EXPECT_EQ(stage_codes(), (std::vector<uint8_t>{0x40, 0x41}));
  EXPECT_TRUE(lom().handles.empty());
  EXPECT_EQ(f_0600f154(name("MISSING.BIN"), kDestination, 0), 0xFFFFFFFFu);
}

TEST_F(FileLoadTest, StreamedUnpackingToAnOddDestinationStartsFromTheGamesAccumulator) {
  start({{"PACKED.BIN", literal_pack({0x01, 0x02, 0x03})}});
  fill_guest(kDestination, 6, 0xEE);
  // Words are stored at even addresses, so the first one lies at kDestination, a byte before the
  // address asked for. Its high byte 0xD9 comes from the accumulator: 0xD9AD + 1 = 0xD9AE.
  f_0600f154(name("PACKED.BIN"), kDestination + 1, 0x0001);
  // (0xD9AC | 0x01) + 1, then 0x0203 + 1; the data ends inside the file, so nothing is left unpaired.
  EXPECT_EQ(guest_bytes(kDestination, 6), (std::vector<uint8_t>{0xD9, 0xAE, 0x02, 0x04, 0xEE, 0xEE}));
}

TEST_F(FileLoadTest, StreamEndingAtTheLastSectorLeavesTheUnpairedByte) {
  // 2039 is odd: 1019 words and one byte over. Without a further byte in the file that last byte
  // is not stored, so 2038 bytes change; with one, a 1020th word is written.
  const std::vector<uint8_t> plain = counting_bytes(2039, 7);  // packs to exactly one sector
  std::vector<uint8_t> one_more = literal_pack(plain);
  ASSERT_EQ(one_more.size(), 2048u);
  one_more.push_back(0);  // the count byte after the last block, in a second sector
  start({{"EXACT.BIN", literal_pack(plain)}, {"LONGER.BIN", one_more}});
  const std::vector<uint8_t> words = expected_words(plain, 0);
  fill_guest(kDestination, 2040, 0xEE);
  EXPECT_EQ(f_0600f154(name("EXACT.BIN"), kDestination, 0), 2048u);
  EXPECT_EQ(guest_bytes(kDestination, 2040), [&] {
    std::vector<uint8_t> e(words.begin(), words.end() - 2);
    e.insert(e.end(), 2, 0xEE);
    return e;
  }());
  EXPECT_EQ(f_0600f154(name("LONGER.BIN"), kDestination, 0), 2049u);
  EXPECT_EQ(guest_bytes(kDestination, 2040), words);
}

TEST_F(FileLoadTest, StreamedCyclicTableStopsTheRun) {
  std::vector<uint8_t> packed = be32(9);
  for (uint8_t b : {0xFF, 0x81, 0x00, 0x00, 0x80, 0x00, 0xFD, 0x00, 0x01, 0x80}) packed.push_back(b);
  packed[3] = uint8_t(packed.size() - 4);
  start({{"CYCLE.BIN", packed}});
  EXPECT_EQ(fatal_text([&] { f_0600f154(name("CYCLE.BIN"), kDestination, 0); }),
            "0x0600f018: byte-pair table nests deeper than its 96-byte stack");
  EXPECT_EQ(stack_pointer(), orv::kPortStackTop);
}

TEST_F(FileLoadTest, StreamedUnpackingOfNoSectorsReadsNothing) {
  start({{"PACKED.BIN", literal_pack({1, 2})}});
  const uint32_t h = f_060373ee(2);
  // The count is signed: 0x80000000 and 0xFFFFFFFF are no sectors either.
  for (uint32_t sectors : {0u, 0x80000000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(f_0600f018(h, kDestination, 0, sectors), 0u) << sectors;
    EXPECT_EQ(find_lom_handle(h)->position, 0u) << sectors;
  }
}

// Data that runs on past the sectors given is cut there: the sector after them is never read.
TEST_F(FileLoadTest, StreamedUnpackingReadsNoSectorPastItsCount) {
  const std::vector<uint8_t> plain = counting_bytes(3000, 5);
  start({{"LONG.BIN", literal_pack(plain)}});  // two sectors
  const uint32_t h = f_060373ee(2);
  f_0600f018(h, kDestination, 0, 1);
  EXPECT_EQ(find_lom_handle(h)->position, 1u);  // sectors read
}

TEST_F(FileLoadTest, ArchivePlacesEachKindOfEntry) {
  const std::vector<uint8_t> plain = counting_bytes(3000, 1), buffered = counting_bytes(100, 2),
                             unpacked = counting_bytes(700, 3), skipped = counting_bytes(64, 4);
  // Kind 7 has no data in the file, so the result, file.size(), counts no sector for it. A kind 1
  // destination ending in 2 sends the data through the sector buffers rather than straight to its
  // place, and the 0x0100 of the kind 2 entry is added to its unpacked words.
  const std::vector<uint8_t> file = archive({{0x00210000, 0, 0, plain},
                                             {0x00220002, 1, 0, buffered},
                                             {0x00230000, 2, 0x0100, pack_byte_pairs(unpacked)},
                                             {0x00240002, 0, 0, {}},
                                             {0x00250000, 7, 0, skipped}});
  start({{"PARTS.ARC", file}});
  for (uint32_t at : {0x00210000u, 0x00220000u, 0x00230000u, 0x00240000u, 0x00250000u}) fill_guest(at, 0x1000, 0xEE);
  EXPECT_EQ(f_0600f354(name("PARTS.ARC")), file.size());
  EXPECT_EQ(guest_bytes(0x00210000, 3002), [&] {
    auto e = plain;
    e.insert(e.end(), 2, 0xEE);  // read straight, limited to the size
    return e;
  }());
  EXPECT_EQ(guest_bytes(0x00220002, 102), [&] {
    auto e = buffered;
    e.insert(e.end(), 2, 0xEE);
    return e;
  }());
  EXPECT_EQ(guest_bytes(0x00230000, 700), expected_words(unpacked, 0x0100));
  EXPECT_EQ(guest_bytes(0x00240000, 8), std::vector<uint8_t>(8, 0xEE));  // size 0: nothing
  EXPECT_EQ(guest_bytes(0x00250000, 8), std::vector<uint8_t>(8, 0xEE));  // other kinds: nothing
  EXPECT_EQ(guest_bytes(LoadProgress::kName, 12), (std::vector<uint8_t>{'P', 'A', 'R', 'T', 'S', '.', 'A', 'R', 'C', 0, 0, 0}));
  EXPECT_TRUE(lom().handles.empty());
  EXPECT_EQ(stack_pointer(), orv::kPortStackTop);
  EXPECT_EQ(f_0600f354(name("MISSING.ARC")), 0xFFFFFFFFu);
}

// What the progress bytes said when a sector was read: the stage's first code, the read's
// destination and its size.
struct ReadProgress {
  uint8_t stage;
  uint32_t destination, bytes;
  bool operator==(const ReadProgress&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ReadProgress& r) {
  return out << "{stage code 0x" << std::hex << int(r.stage) << ", 0x" << r.destination << ", " << std::dec << r.bytes << "}";
}

TEST_F(FileLoadTest, EveryReadIsAnnouncedInTheProgressBytes) {
  const std::vector<uint8_t> file = archive({{0x00210000, 0, 0, counting_bytes(3000, 1)},
                                             {0x00220000, 1, 0, counting_bytes(100, 2)},
                                             {0x00230002, 1, 0, counting_bytes(100, 3)},
                                             {0x00240000, 2, 0, pack_byte_pairs(counting_bytes(300, 4))}});
  start({{"PARTS.ARC", file}, {"WHOLE.BIN", counting_bytes(3000, 5)}});
  std::vector<ReadProgress> reads;
  // Runs at a sector read, so it records what the progress bytes held at that moment; values set
  // only after the read would show up one read late.
  disc->on_read = [&](uint32_t) {
    reads.push_back({uint8_t(m.read8(LoadProgress::kStageCodes)), m.read32(LoadProgress::kReadDestination),
                     m.read32(LoadProgress::kReadSize)});
  };
  constexpr uint8_t kRead = 0x40 + 18, kPlainRead = 0x40 + 28;
  f_0600f354(name("PARTS.ARC"));
  // A part of 3000 bytes takes two sectors, and both reads carry the same destination and the full
  // size. Kind 1 depends on its destination: 0x00220000 is read straight with stage 28's code,
  // while 0x00230002 goes through the even buffer in a read of 2048.
  const std::vector<ReadProgress> archive_reads = {
      {kRead, orv::kPortStackTop - 16, 2048},                        // the directory, into the frame
      {kRead, 0x00210000, 3000}, {kRead, 0x00210000, 3000},          // kind 0, read straight
      {kPlainRead, 0x00220000, 100},                                 // kind 1, read straight
      {kRead, kSectorBufferEven, 2048},                              // kind 1 through the buffers
      {kRead, kSectorBufferEven, 2048},                              // kind 2, streamed
  };
  EXPECT_EQ(reads, archive_reads);
  reads.clear();
  f_0600ef00(name("WHOLE.BIN"), 0x00250000, 0);
  EXPECT_EQ(reads, (std::vector<ReadProgress>{{kRead, 0x00250000, 3000}, {kRead, 0x00250000, 3000}}));
}

}  // namespace
}  // namespace kelvarn::game

namespace kelvarn::game {
namespace {

// A load list in guest memory, 24 bytes an entry.
class LoadListTest : public FileLoadTest {
 protected:
  struct Entry {
    int16_t kind;
    int16_t method = 0;
    uint32_t destination = 0;
    uint16_t parameter = 0;
    std::string name = {};
  };

  // The kind decides the layout: kind 0 has method, destination, parameter and name at 2, 4, 8 and
  // 10, kind 1 its name at 4 and kind 2 its name at 2. Other kinds store the kind alone, and -1
  // ends the walk.
  void put_list(const std::vector<Entry>& entries) {
    for (size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      const uint32_t at = kList + 24 * uint32_t(i);
      fill_guest(at, 24, 0);
      m.write16(at, uint16_t(e.kind));
      if (e.kind == 0) {
        m.write16(at + 2, uint16_t(e.method));
        m.write32(at + 4, e.destination);
        m.write16(at + 8, e.parameter);
        name(e.name, at + 10);
      } else if (e.kind == 1) {
        name(e.name, at + 4);
      } else if (e.kind == 2) {
        name(e.name, at + 2);
      }
    }
  }

  // The walk's result and what it printed on standard error.
  std::pair<uint32_t, std::string> walk() {
    ::testing::internal::CaptureStderr();
    const uint32_t result = f_0600f550(kList);
    return {result, ::testing::internal::GetCapturedStderr()};
  }

  const std::vector<uint8_t> plain = counting_bytes(3000, 1), unpacked = counting_bytes(500, 2),
                             part = counting_bytes(40, 3);
  void start_files() {
    start({{"PLAIN.BIN", plain},
           {"PACKED.BIN", pack_byte_pairs(unpacked)},
           {"PARTS.ARC", archive({{0x00230000, 0, 0, part}})}});
  }
};

TEST_F(LoadListTest, WalksEveryKindToTheEnd) {
  start_files();
  put_list({{0, 4, 0x00210000, 0x0001, "PACKED.BIN"},
            {1, 0, 0, 0, "PLAIN.BIN"},
            {9},
            {0, 1, 0x00220000, 0, "PLAIN.BIN"},
            {2, 0, 0, 0, "PARTS.ARC"},
            {-1}});
  const auto [result, printed] = walk();
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(printed, "");
  EXPECT_EQ(guest_bytes(0x00210000, 500), expected_words(unpacked, 0x0001));
  EXPECT_EQ(guest_bytes(0x00220000, 3000), plain);
  EXPECT_EQ(guest_bytes(0x00230000, 40), part);
  // The index stops on the -1 entry, number 5. The destination is that of entry 3, as the archive
  // entry after it does not write one.
  EXPECT_EQ(m.read32(LoadProgress::kListIndex), 5u);
  EXPECT_EQ(m.read32(LoadProgress::kListDestination), 0x00220000u);
}

TEST_F(LoadListTest, EachEntryLeavesItsCodesDestinationAndName) {
  start_files();
  // The game's code tables: one byte per method at 0x0603D9D4, one per kind at 0x0603D9D9 (kind 2's
  // is the stage table's first byte, 0x40 here).
  put_guest_bytes(LoadProgress::kMethodCodes, {0x60, 0x61, 0x62, 0x63, 0x64, 0x70, 0x71});
  auto padded = [](std::string text) {
    text.resize(12);
    return std::vector<uint8_t>(text.begin(), text.end());
  };
  struct Case {
    Entry entry;
    uint8_t kind_code, method_code;
    uint32_t destination;
    std::vector<uint8_t> name;
  };
  // The tables lie end to end: five method codes, the codes of kinds 0 and 1, then the stage
  // table. Higher kinds run on into it, so kind 9 reads 9 - 2 = 7 places in and gets 0x47.
  const Case cases[] = {
      {{0, 1, 0x00220000, 0, "PLAIN.BIN"}, 0x70, 0x61, 0x00220000, padded("PLAIN.BIN")},
      {{0, 4, 0x00210000, 0, "PACKED.BIN"}, 0x70, 0x64, 0x00210000, padded("PACKED.BIN")},
      {{1, 0, 0, 0, "PLAIN.BIN"}, 0x71, 0xEE, 0xEEEEEEEE, std::vector<uint8_t>(12, 0xEE)},
      {{2, 0, 0, 0, "PARTS.ARC"}, 0x40, 0xEE, 0xEEEEEEEE, padded("PARTS.ARC")},
      {{9}, 0x47, 0xEE, 0xEEEEEEEE, std::vector<uint8_t>(12, 0xEE)},
  };
  for (const Case& c : cases) {
    // 0xEE marks what an entry leaves alone: kind 1 writes neither name nor destination here, and
    // kind 2 writes the name but no destination.
    fill_guest(LoadProgress::kName, 12, 0xEE);
    fill_guest(LoadProgress::kListKindCode, 2, 0xEE);
    fill_guest(LoadProgress::kListDestination, 4, 0xEE);
    put_list({c.entry, {-1}});
    EXPECT_EQ(walk().first, 0u);
    EXPECT_EQ(m.read8(LoadProgress::kListKindCode), c.kind_code) << c.entry.kind;
    EXPECT_EQ(m.read8(LoadProgress::kMethodCode), c.method_code) << c.entry.kind;
    EXPECT_EQ(m.read32(LoadProgress::kListDestination), c.destination) << c.entry.kind;
    EXPECT_EQ(guest_bytes(LoadProgress::kName, 12), c.name) << c.entry.kind;
  }
}

TEST_F(LoadListTest, FailuresReturnMinusTheIndexAndSaySoOnStandardError) {
  start_files();
  struct Case {
    std::vector<Entry> list;
    uint32_t result;
    std::string printed;
    uint32_t index_after;
  };
  // Entry 2 failing gives 0 - 2 = 0xFFFFFFFE, and the index stays at 2. The kind 1 entry at the
  // head of that list names a file that is not on the disc, yet the walk passes it without
  // printing a line.
  const Case cases[] = {
      {{{1, 0, 0, 0, "NONE"}, {2, 0, 0, 0, "PARTS.ARC"}, {0, 0, 0x00220000, 0, "MISSING.BIN"}, {-1}},
       0xFFFFFFFE,
       "0x0600f550: load list entry 2: cannot load \"MISSING.BIN\"\n",
       2},
      // Entry 0 failing returns 0, like a walk that succeeded: only the line tells them apart.
      {{{2, 0, 0, 0, "MISSING.ARC"}, {-1}}, 0, "0x0600f550: load list entry 0: cannot load \"MISSING.ARC\"\n", 0},
      // Unpacking by name is not examined: the walk goes on.
      {{{0, 4, 0x00210000, 0, "NOPACK.BIN"}, {-1}}, 0, "0x0600f550: load list entry 0: cannot load \"NOPACK.BIN\"\n", 1},
  };
  for (const Case& c : cases) {
    put_list(c.list);
    const auto [result, printed] = walk();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(printed, c.printed);
    EXPECT_EQ(m.read32(LoadProgress::kListIndex), c.index_after);
  }
}

class CdRequestTest : public FileLoadTest {
 protected:
  void SetUp() override {
    FileLoadTest::SetUp();
    m.cd.toc[2] = {1000, 2000};
    m.cd.toc[3] = {2000, 3000};
  }
  // The request the routine built, left below the port stack's top.
  std::vector<uint8_t> request(uint32_t bytes) { return guest_bytes(orv::kPortStackTop - bytes, bytes); }
};

TEST_F(CdRequestTest, PlayByTrackAdjustsOnlyTheStartTrack) {
  m.write8(0x060020CC, 1);  // the disc's tracks are numbered one higher
  m.write8(0x060020CD, 1);
  f_0600f756(2, 0x0F);
  // Start track 2 becomes 3 and the end track stays 2; the last argument, 0x0F, follows both
  // positions. The drive therefore stands at 2000, the start given to track 3 in the fixture's
  // table.
  EXPECT_EQ(request(20), (std::vector<uint8_t>{0, 0, 0, 2, 3, 1, 0, 0, 0, 0, 0, 2, 2, 1, 0, 0, 0x0F, 0, 0, 0}));
  EXPECT_EQ(m.cd.status, orv::CdState::kPlaying);
  EXPECT_EQ(m.cd.position, 2000u);
  EXPECT_EQ(stack_pointer(), orv::kPortStackTop);
}

TEST_F(CdRequestTest, SeeksAndPlaysAsTheGameAsks) {
  f_0600f804(3);
  // Has to be read straight after the call, as the routine has released this frame and the next
  // request is built in the same place. A play request takes 20 bytes, a seek 8.
  EXPECT_EQ(request(8), (std::vector<uint8_t>{0, 0, 0, 2, 3, 1, 0, 0}));
  EXPECT_EQ(m.cd.status, orv::CdState::kPaused);
  EXPECT_EQ(m.cd.position, 2000u);
  f_0600f7e4();
  // Playing without a track puts 3 in the first word of both positions and 0xFF where a play by
  // track has its last argument. The pause that follows sends a single position of the same form.
  EXPECT_EQ(request(20), (std::vector<uint8_t>{0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0xFF, 0, 0, 0}));
  EXPECT_EQ(m.cd.status, orv::CdState::kPlaying);
  f_0600f7be();
  EXPECT_EQ(request(8), (std::vector<uint8_t>{0, 0, 0, 3, 0, 0, 0, 0}));
  EXPECT_EQ(m.cd.status, orv::CdState::kPaused);
}

TEST_F(CdRequestTest, StatusByteIsSignExtended) {
  m.cd.status = orv::CdState::kPlaying;
  EXPECT_EQ(f_0600f866(), 3u);
  m.cd.status = 0x83;
  // The byte 0x83 arrives as -125, so a caller that compares whole words sees 0xFFFFFF83 and not
  // 0x83.
  EXPECT_EQ(f_0600f866(), 0xFFFFFF83u);
}

}  // namespace
}  // namespace kelvarn::game
