/*
 * Checks the unpacking of byte-pair data from guest memory into 16-bit big-endian words, with a
 * parameter added to each word, and the table-driven routine that runs several such jobs. The
 * tests place packed data in high work RAM, call the ported routine and compare the returned size
 * and the bytes written to low work RAM. Data comes from the test packer, or is built by hand
 * where the pair table itself matters. Filler bytes of 0xEE around or in place of the output
 * reveal writes that should not happen. Malformed or oversized data must stop the run with an
 * exact message.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "game/bpe_blocks.h"
#include "support/bpe_test_packer.h"
#include "game/port/page_06015000.h"
#include "game/lom_fixture.h"

namespace kelvarn::game {
namespace {

using testing::expected_words;
using testing::pack_byte_pairs;

// Source and destination lie in different RAM regions, so the output cannot overwrite packed data
// still to be read.
constexpr uint32_t kSource = 0x06080000;
constexpr uint32_t kDestination = 0x00200000;

std::vector<uint8_t> text_bytes(size_t n) {
  const std::string phrase = "the car turns into the bend, the car leaves the bend; ";
  std::vector<uint8_t> out;
  // The 54-byte phrase repeats, which gives the packer pairs to replace, and its letters move up
  // by one after each 97 bytes, so the common pairs change along the data.
  for (size_t i = 0; i < n; ++i) out.push_back(uint8_t(phrase[i % phrase.size()] + i / 97));
  return out;
}

std::vector<uint8_t> noise_bytes(size_t n) {
  // A fixed seed makes the noise the same in each run.
  std::mt19937 random(6);
  std::vector<uint8_t> out;
  for (size_t i = 0; i < n; ++i) out.push_back(uint8_t(random()));
  return out;
}

// Packed data of one block: L, the pair table bytes, the count and the packed bytes.
std::vector<uint8_t> one_block(const std::vector<uint8_t>& table, const std::vector<uint8_t>& packed) {
  std::vector<uint8_t> block = table;
  block.push_back(uint8_t(packed.size() >> 8));
  block.push_back(uint8_t(packed.size()));
  block.insert(block.end(), packed.begin(), packed.end());
  // L counts the table, the two count bytes and the packed bytes, but not its own four: a table of
  // 4 with 3 packed bytes gives 4 + 2 + 3 = 9. Both L and the count are stored high byte first.
  const uint32_t n = uint32_t(block.size());
  std::vector<uint8_t> out = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
  out.insert(out.end(), block.begin(), block.end());
  return out;
}

using BytePairMemoryTest = PortTest;

TEST_F(BytePairMemoryTest, RoundTripsPackedData) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    size_t block_bytes;
    uint16_t parameter;
    bool nests;  // the packer found pairs, so expansions nest
  };
  const Case cases[] = {
      {"text in one block", text_bytes(700), 4096, 0, true},
      {"text in blocks of 100", text_bytes(701), 100, 0x0100, true},
      {"noise uses every code", noise_bytes(3000), 4096, 0x8000, false},
      {"one byte", {0x5A}, 4096, 0xFFFF, false},
      {"runs of one byte", std::vector<uint8_t>(2000, 0x33), 512, 0x7FFF, true},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> packed = pack_byte_pairs(c.data, c.block_bytes);
    // Pairs found make the packed form smaller than the data. Noise and a single byte come out no
    // smaller, as the block's table and count have to be stored as well.
    EXPECT_EQ(packed.size() < c.data.size(), c.nests) << c.name;
    put_guest_bytes(kSource, packed);
    const std::vector<uint8_t> expected = expected_words(c.data, c.parameter);
    // The four bytes after the expected output are filled too, and must still hold 0xEE after the
    // call.
    fill_guest(kDestination, expected.size() + 4, 0xEE);
    EXPECT_EQ(f_06015870(kSource, kDestination, c.parameter), expected.size()) << c.name;
    EXPECT_EQ(guest_bytes(kDestination, expected.size()), expected) << c.name;
    EXPECT_EQ(guest_bytes(kDestination + uint32_t(expected.size()), 4), std::vector<uint8_t>(4, 0xEE)) << c.name;
  }
}

// 'A' 'B' is 0x4142, plus 0x0100 gives 0x4242. The odd seventh byte becomes the high half of a
// word padded with zero, 0x4700, which gives 0x4800, so the size returned is 8 and not 7.
TEST_F(BytePairMemoryTest, SevenBytesMakeFourWordsWithTheParameterAdded) {
  put_guest_bytes(kSource, pack_byte_pairs(std::vector<uint8_t>{'A', 'B', 'C', 'D', 'E', 'F', 'G'}));
  fill_guest(kDestination, 10, 0xEE);
  EXPECT_EQ(f_06015870(kSource, kDestination, 0x0100), 8u);
  EXPECT_EQ(guest_bytes(kDestination, 10),
            (std::vector<uint8_t>{0x42, 0x42, 0x44, 0x44, 0x46, 0x46, 0x48, 0x00, 0xEE, 0xEE}));
}

TEST_F(BytePairMemoryTest, OddDestinationStartsWithTheWordBeforeIt) {
  put_guest_bytes(kSource, pack_byte_pairs(std::vector<uint8_t>{0x41, 0x42, 0x43}));
  fill_guest(kDestination, 6, 0xEE);
  // The output ends at kDestination + 4, three bytes past the odd address passed in, and 3 is the
  // size returned.
  EXPECT_EQ(f_06015870(kSource, kDestination + 1, 0x0001), 3u);
  // (0 | 0x41) + 1 at the even address before; then 0x4243 + 1.
  EXPECT_EQ(guest_bytes(kDestination, 6), (std::vector<uint8_t>{0x00, 0x42, 0x42, 0x44, 0xEE, 0xEE}));
}

TEST_F(BytePairMemoryTest, EmptyDataWritesNothing) {
  // L is 0, so the two 0xFF bytes after it are not part of the data and must not be taken for a
  // block.
  put_guest_bytes(kSource, {0, 0, 0, 0, 0xFF, 0xFF});
  fill_guest(kDestination, 4, 0xEE);
  EXPECT_EQ(f_06015870(kSource, kDestination, 0x1234), 0u);
  EXPECT_EQ(guest_bytes(kDestination, 4), std::vector<uint8_t>(4, 0xEE));
}

TEST_F(BytePairMemoryTest, SkipCountDescribesTheCodeAfterTheSkip) {
  // 0xFF skips codes 0-127 and describes code 128 = 'A' 'B'; 0xFE then skips the 127 codes left.
  put_guest_bytes(kSource, one_block({0xFF, 0x41, 0x42, 0xFE}, {0x80, 0x43, 0x80}));
  // A table byte above 127 skips its value less 127 codes: 0xFF skips 128 and 0xFE skips 127. The
  // packed bytes expand to A B C A B, and a zero fills the third word.
  EXPECT_EQ(f_06015870(kSource, kDestination, 0), 6u);
  EXPECT_EQ(guest_bytes(kDestination, 6), (std::vector<uint8_t>{'A', 'B', 'C', 'A', 'B', 0}));
}

TEST_F(BytePairMemoryTest, BlocksOfNoAndOfTheLargestCount) {
  // An all-literal table (code 128 described as itself, without a right byte), in a block of
  // count 0 followed by one of count 0xFFFF.
  const std::vector<uint8_t> literal_table = {0xFF, 0x80, 0xFE};
  std::vector<uint8_t> data = one_block(literal_table, {});
  const std::vector<uint8_t> plain = noise_bytes(0xFFFF);
  std::vector<uint8_t> second = one_block(literal_table, plain);
  // The second block goes in without its own L, since one L at the start covers all blocks; it is
  // then worked out again for the joined data.
  data.insert(data.end(), second.begin() + 4, second.end());
  const uint32_t length = uint32_t(data.size() - 4);
  data[0] = uint8_t(length >> 24), data[1] = uint8_t(length >> 16), data[2] = uint8_t(length >> 8), data[3] = uint8_t(length);
  put_guest_bytes(kSource, data);
  // The empty block adds nothing and must not end the decoding. The 0xFFFF bytes of the second are
  // padded to 0x10000.
  EXPECT_EQ(f_06015870(kSource, kDestination, 0), 0x10000u);
  EXPECT_EQ(guest_bytes(kDestination, 0x10000), expected_words(plain, 0));
}

// Each block starts its left table afresh; the right table in guest memory keeps what earlier
// blocks wrote for codes the new block leaves literal.
TEST_F(BytePairMemoryTest, EachBlockResetsOnlyTheLeftTable) {
  std::vector<uint8_t> data = one_block({0xFF, 0x41, 0x42, 0xFE}, {0x80});  // code 0x80 is "AB"
  const std::vector<uint8_t> second = one_block({0xFF, 0x80, 0xFE}, {0x80, 0x43});  // 0x80 literal again
  data.insert(data.end(), second.begin() + 4, second.end());
  const uint32_t length = uint32_t(data.size() - 4);
  data[0] = uint8_t(length >> 24), data[1] = uint8_t(length >> 16), data[2] = uint8_t(length >> 8), data[3] = uint8_t(length);
  put_guest_bytes(kSource, data);
  const std::vector<uint8_t> plain = {'A', 'B', 0x80, 'C'};
  const std::vector<uint8_t> expected = expected_words(plain, 0);
  EXPECT_EQ(f_06015870(kSource, kDestination, 0), expected.size());
  EXPECT_EQ(guest_bytes(kDestination, expected.size()), expected);
  // A left entry equal to its own code marks a literal, so 0x80 comes out as itself and the 'B'
  // still in the right table is not used.
  EXPECT_EQ(m.read8(kPairLeftTable + 0x80), 0x80u);
  EXPECT_EQ(m.read8(kPairRightTable + 0x80), 0x42u);
}

TEST_F(BytePairMemoryTest, CyclicTablesStopTheRun) {
  // Codes 128 and 129 are each other's left half: the expansion nests for ever.
  put_guest_bytes(kSource, one_block({0xFF, 0x81, 0x00, 0x00, 0x80, 0x00, 0xFD}, {0x80}));
  EXPECT_EQ(fatal_text([] { f_06015870(kSource, kDestination, 0); }),
            "0x06015870: byte-pair table nests deeper than its 256-byte stack");
  // Code 128 is 'A' followed by itself: the stack stays shallow but the output has no end.
  put_guest_bytes(kSource, one_block({0xFF, 0x41, 0x80, 0xFE}, {0x80}));
  EXPECT_EQ(fatal_text([] { f_06015870(kSource, kDestination, 0); }),
            "0x06015870: byte-pair data expands past 1 MiB (a cyclic pair table)");
}

TEST_F(BytePairMemoryTest, DataPastTheEndOfItsRamRegionStopsTheRun) {
  struct Case {
    uint32_t source;
    uint32_t length;
    const char* text;  // empty: decoded
  };
  // The first case ends at 0x060FFFF7 + 4 + 5 = 0x06100000, exactly the end of the region, and the
  // second is one byte longer. The two huge lengths would wrap a 32-bit sum: 0x06080004 +
  // 0xFFFFFFFF is 0x06080003, which looks like an end inside the RAM.
  const Case cases[] = {
      {0x060FFFF7, 5, ""},  // L and one empty block end exactly with high work RAM
      {0x060FFFF7, 6, "0x06015870: packed data of 6 bytes runs past the end of its RAM region"},
      {kSource, 0xFFFFFFFF, "0x06015870: packed data of 4294967295 bytes runs past the end of its RAM region"},
      {kSource, 0xFFFFFFFC, "0x06015870: packed data of 4294967292 bytes runs past the end of its RAM region"},
  };
  for (const Case& c : cases) {
    put_guest_bytes(c.source, {uint8_t(c.length >> 24), uint8_t(c.length >> 16), uint8_t(c.length >> 8),
                               uint8_t(c.length), 0xFF, 0x80, 0xFE, 0x00, 0x00});
    const std::string text = fatal_text([&] { f_06015870(c.source, kDestination, 0); });
    EXPECT_EQ(text, *c.text ? c.text : "<no fatal error>") << c.length;
  }
}

TEST_F(BytePairMemoryTest, OutputPastTheEndOfTheDestinationsMemoryStopsTheRun) {
  constexpr uint32_t kLastWords = 0x002FFFFC;  // four bytes before low work RAM ends
  const std::vector<uint8_t> literals = {0xFF, 0x80, 0xFE};
  struct Case {
    std::vector<uint8_t> packed;
    bool fits;
  };
  // Whole words count against the space left: three bytes take two words and fit the four bytes
  // exactly, while five bytes need a third word at 0x00300000.
  const Case cases[] = {
      {{'a', 'b', 'c', 'd'}, true},
      {{'a', 'b', 'c'}, true},  // the padded last word ends with the memory
      {{'a', 'b', 'c', 'd', 'e'}, false},
  };
  for (const Case& c : cases) {
    put_guest_bytes(kSource, one_block(literals, c.packed));
    fill_guest(0x00200000, 4, 0xEE);  // the mirror a write past the end would reach
    const std::string text = fatal_text([] { f_06015870(kSource, kLastWords, 0); });
    EXPECT_EQ(text, c.fits ? "<no fatal error>" : "0x06015870: byte-pair data unpacks past the end of the destination's memory")
        << c.packed.size();
    // Checked in the failing case too: the run must stop before the word past the end is written,
    // not after it.
    EXPECT_EQ(guest_bytes(0x00200000, 4), std::vector<uint8_t>(4, 0xEE)) << c.packed.size();
  }
}

// The argument holds one job number per byte, and the low byte runs first. Jobs 2 and 3 share a
// destination so that the order shows: job 3 puts 0x0908 + 0x10 = 0x0918 over the first word of 1
// 2 3 4. In the opposite order job 2 would overwrite that word.
TEST_F(BytePairMemoryTest, TableJobsRunInByteOrder) {
  constexpr uint32_t kJobs = 0x00299784;
  const std::vector<uint8_t> first = {1, 2, 3, 4}, second = {9, 8};
  put_guest_bytes(0x06081000, pack_byte_pairs(first));
  put_guest_bytes(0x06082000, pack_byte_pairs(second));
  const struct {
    uint32_t job, source, destination, parameter;
  } jobs[] = {{2, 0x06081000, kDestination, 0}, {3, 0x06082000, kDestination, 0x10}, {5, 0x06081000, 0x00210000, 0}};
  for (const auto& j : jobs) {
    // A job's record is 12 bytes, the source, the destination and the parameter as 32-bit words,
    // so job 2 starts at 0x00299784 + 24 = 0x0029979C.
    m.write32(kJobs + 12 * j.job, j.source);
    m.write32(kJobs + 12 * j.job + 4, j.destination);
    m.write32(kJobs + 12 * j.job + 8, j.parameter);
  }
  EXPECT_EQ(f_06015978(0x00000302), 0u);
  EXPECT_EQ(guest_bytes(kDestination, 4), (std::vector<uint8_t>{0x09, 0x18, 3, 4}));  // job 3 ran after job 2
  // With job 5 in the top byte the call returns 4, the size of that job's output; the call before,
  // with a zero top byte, returned 0 although its jobs wrote data.
  EXPECT_EQ(f_06015978(0x05000000), 4u);
  EXPECT_EQ(guest_bytes(0x00210000, 4), first);
}

}  // namespace
}  // namespace kelvarn::game
