// The building blocks under the codecs: the CRC, the bit reader, canonical Huffman codes, the
// compressed hunk map and the CD sector parity.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "cd/bit_reader.h"
#include "cd/cd_sector.h"
#include "cd/chd_map.h"
#include "cd/crc16.h"
#include "cd/huffman.h"

namespace kelvarn::cd {
namespace {

TEST(Crc16, CheckValue) {
  const std::string text = "123456789";
  EXPECT_EQ(crc16({reinterpret_cast<const uint8_t*>(text.data()), text.size()}), 0x29B1);
  EXPECT_EQ(crc16({}), 0xFFFF);
}

// Long runs are folded sixteen bytes a step and their last bytes taken one by one: every length
// around the steps, at every alignment, gives the CRC of the plain bit-by-bit division.
TEST(Crc16, EveryLengthAndAlignmentMatchesTheBitByBitCrc) {
  auto bit_by_bit = [](std::span<const uint8_t> bytes) {
    unsigned crc = 0xFFFF;
    for (uint8_t b : bytes) {
      crc ^= unsigned(b) << 8;
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? (crc << 1 ^ 0x1021) & 0xFFFF : crc << 1 & 0xFFFF;
    }
    return uint16_t(crc);
  };
  std::vector<uint8_t> bytes(19584 + 16);
  uint32_t seed = 12345;
  for (uint8_t& b : bytes) b = uint8_t((seed = seed * 1103515245 + 12345) >> 16);
  for (size_t offset = 0; offset < 16; ++offset) {
    for (size_t length : {0, 1, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 100, 2352, 19584}) {
      const std::span<const uint8_t> run(bytes.data() + offset, length);
      EXPECT_EQ(crc16(run), bit_by_bit(run)) << "offset " << offset << ", length " << length;
    }
  }
  const std::vector<uint8_t> ones(19584, 0xFF);
  EXPECT_EQ(crc16(ones), bit_by_bit(ones));
}

TEST(BitReader, ReadsMostSignificantBitFirstAcrossBytesAndZerosPastTheEnd) {
  const uint8_t bytes[] = {0b10110011, 0b01011100, 0xFF};
  BitReader in(bytes);
  EXPECT_EQ(in.read(3), 0b101u);
  EXPECT_EQ(in.read(7), 0b1001101u);
  EXPECT_EQ(in.read(0), 0u);
  EXPECT_EQ(in.read(14), 0b01110011111111u);
  EXPECT_FALSE(in.overrun());
  EXPECT_EQ(in.read(32), 0u);
  EXPECT_TRUE(in.overrun());
}

// Writes fields most significant bit first, as the image's bit streams are laid out.
class BitWriter {
 public:
  void put(uint64_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (count_ % 8 == 0) bytes_.push_back(0);
      if (value >> i & 1) bytes_.back() |= uint8_t(0x80 >> (count_ % 8));
      ++count_;
    }
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t count_ = 0;
};

TEST(Huffman, LongestCodesTakeTheSmallestValues) {
  // Lengths {1, 2, 3, 3}: symbol 2 = 000, 3 = 001, 1 = 01, 0 = 1.
  HuffmanDecoder decoder(4, 8);
  decoder.lengths() = {1, 2, 3, 3};
  ASSERT_TRUE(decoder.build());
  BitWriter w;
  for (auto [code, bits] : std::initializer_list<std::pair<int, int>>{{0b000, 3}, {0b001, 3}, {0b01, 2}, {0b1, 1}})
    w.put(uint64_t(code), bits);
  BitReader in(w.bytes());
  EXPECT_EQ(decoder.decode(in), 2);
  EXPECT_EQ(decoder.decode(in), 3);
  EXPECT_EQ(decoder.decode(in), 1);
  EXPECT_EQ(decoder.decode(in), 0);
}

TEST(Huffman, RefusesLengthsThatAreNoPrefixCode) {
  for (std::vector<uint8_t> lengths : {std::vector<uint8_t>{1, 1, 1}, {2, 2, 2}, {9, 1}}) {
    HuffmanDecoder decoder(int(lengths.size()), 8);
    decoder.lengths() = lengths;
    EXPECT_FALSE(decoder.build()) << int(lengths[0]) << " " << lengths.size();
  }
}

// A compressed map of two hunks whose code gives RAW (4) and SELF (5) one bit each.
std::vector<uint8_t> two_hunk_map(int first_type, int second_type, uint32_t self_target, bool good_crc) {
  BitWriter w;
  // Lengths in 4-bit fields: 0 0 0 0, "1 1" (a 1), "1 1", then "1 0 7": ten 0s.
  for (uint64_t field : {0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 7}) w.put(field, 4);
  for (int type : {first_type, second_type}) w.put(type == HunkEntry::kRaw ? 0 : 1, 1);
  std::vector<uint8_t> records;
  const uint64_t data_start = 0x1000;
  uint64_t cursor = data_start;
  for (int type : {first_type, second_type}) {
    uint8_t r[12] = {uint8_t(type)};
    if (type == HunkEntry::kRaw) {
      w.put(0xBEEF, 16);
      r[1] = 0x00, r[2] = 0x4C, r[3] = 0x80;  // length 2448 x 8
      for (int i = 0; i < 6; ++i) r[4 + i] = uint8_t(cursor >> (40 - 8 * i));
      r[10] = 0xBE, r[11] = 0xEF;
      cursor += 19584;
    } else {
      w.put(self_target, 8);
      r[9] = uint8_t(self_target);
    }
    records.insert(records.end(), r, r + 12);
  }
  const uint16_t crc = uint16_t(crc16(records) ^ (good_crc ? 0 : 1));
  std::vector<uint8_t> map(16);
  const size_t length = w.bytes().size();
  map[3] = uint8_t(length);
  map[8] = uint8_t(data_start >> 8);
  map[10] = uint8_t(crc >> 8);
  map[11] = uint8_t(crc);
  map[12] = 0;  // no compressed lengths
  map[13] = 8;  // self-reference hunk numbers
  map.insert(map.end(), w.bytes().begin(), w.bytes().end());
  return map;
}

TEST(CompressedMap, SelfReferenceTakesTheEarlierHunksEntry) {
  std::vector<HunkEntry> map;
  ASSERT_EQ(decode_compressed_map(two_hunk_map(HunkEntry::kRaw, HunkEntry::kSelf, 0, true), {2, 19584, 2448}, map),
            ChdError::kNone);
  ASSERT_EQ(map.size(), 2u);
  for (const HunkEntry& e : map) {
    EXPECT_EQ(e.type, HunkEntry::kRaw);
    EXPECT_EQ(e.offset, 0x1000u);
    EXPECT_EQ(e.crc, 0xBEEF);
  }
}

TEST(CompressedMap, RefusesReferencesThatAreNotBackwardsAndBadCrcs) {
  std::vector<HunkEntry> map;
  const MapLayout layout{2, 19584, 2448};
  EXPECT_EQ(decode_compressed_map(two_hunk_map(HunkEntry::kSelf, HunkEntry::kRaw, 1, true), layout, map),
            ChdError::kBadSelfReference);
  EXPECT_EQ(decode_compressed_map(two_hunk_map(HunkEntry::kRaw, HunkEntry::kSelf, 1, true), layout, map),
            ChdError::kBadSelfReference);
  EXPECT_EQ(decode_compressed_map(two_hunk_map(HunkEntry::kRaw, HunkEntry::kSelf, 0, false), layout, map),
            ChdError::kCorruptMap);
  std::vector<uint8_t> cut = two_hunk_map(HunkEntry::kRaw, HunkEntry::kSelf, 0, true);
  cut.erase(cut.end() - 2, cut.end());
  EXPECT_EQ(decode_compressed_map(cut, layout, map), ChdError::kTruncated);
}

// Every P column and Q diagonal of a rebuilt sector is a Reed-Solomon code word: the XOR of its
// bytes is 0 and so is the sum of byte i times 2^(n-1-i) in GF(2^8) over 0x11D.
TEST(CdSector, ParityFormsReedSolomonCodeWords) {
  auto gf_mul = [](uint8_t a, uint8_t b) {
    uint8_t p = 0;
    for (int i = 0; i < 8; ++i, b >>= 1, a = uint8_t(a << 1 ^ (a & 0x80 ? 0x1D : 0)))
      if (b & 1) p ^= a;
    return p;
  };
  auto is_code_word = [&](const std::vector<uint8_t>& v) {
    uint8_t x = 0;
    uint8_t s = 0;
    for (uint8_t d : v) {
      x ^= d;
      s = uint8_t(gf_mul(s, 2) ^ d);  // Horner: sum of d_i * 2^(n-1-i)
    }
    return x == 0 && s == 0;
  };
  std::array<uint8_t, kUserSectorBytes> user;
  for (size_t i = 0; i < user.size(); ++i) user[i] = uint8_t(i * 7 + i / 256);
  std::array<uint8_t, kRawSectorBytes> s;
  build_mode1_sector(1234, user, s);
  EXPECT_EQ(s[12], 0x00);  // LBA 1234 + 150 = 00:18:34
  EXPECT_EQ(s[13], 0x18);
  EXPECT_EQ(s[14], 0x34);
  EXPECT_EQ(s[15], 1);
  const uint32_t edc = sector_edc(std::span<const uint8_t>(s.data(), 2064));
  EXPECT_EQ(uint32_t(s[2064]) | uint32_t(s[2065]) << 8 | uint32_t(s[2066]) << 16 | uint32_t(s[2067]) << 24, edc);
  for (uint32_t c = 0; c < 86; ++c) {
    std::vector<uint8_t> column;
    for (uint32_t k = 0; k < 26; ++k) column.push_back(s[12 + c + 86 * k]);  // 24 data rows, then P
    EXPECT_TRUE(is_code_word(column)) << "column " << c;
  }
  for (uint32_t r = 0; r < 52; ++r) {
    std::vector<uint8_t> diagonal;
    for (uint32_t j = 0; j < 43; ++j) diagonal.push_back(s[12 + 2 * ((43 * (r / 2) + 44 * j) % 1118) + r % 2]);
    diagonal.push_back(s[2248 + r]);
    diagonal.push_back(s[2248 + 52 + r]);
    EXPECT_TRUE(is_code_word(diagonal)) << "diagonal " << r;
  }
}

}  // namespace
}  // namespace kelvarn::cd
