#include "cd/chd_map.h"

#include "cd/big_endian.h"
#include "cd/bit_reader.h"
#include "cd/crc16.h"
#include "cd/huffman.h"

namespace kelvarn::cd {
namespace {

// Symbols of the coded type stream beyond the stored types 0 to 6.
constexpr int kRunShort = 7;     // the previous type for 3 to 18 hunks in all
constexpr int kRunLong = 8;      // the previous type for 19 to 274 hunks in all
constexpr int kSelfSame = 9;     // self reference to the last self-referenced hunk
constexpr int kSelfNext = 10;    // self reference to the hunk after it
constexpr int kParentHere = 11;  // parent data at this hunk's own position
constexpr int kParentSame = 12;  // parent data at the last parent position
constexpr int kParentNext = 13;  // parent data one hunk after the last parent position

constexpr size_t kMapHeaderBytes = 16;

// Reads the type of every hunk; types 0 to 13 as coded, runs expanded.
bool read_types(BitReader& bits, const HuffmanDecoder& decoder, std::vector<uint8_t>& types) {
  int last = 0;
  uint32_t pending = 0;
  for (uint8_t& type : types) {
    if (pending > 0) {
      type = uint8_t(last);
      --pending;
      continue;
    }
    int symbol = decoder.decode(bits);
    if (symbol == kRunShort) {
      int extra = decoder.decode(bits);
      if (extra < 0) return false;
      pending = 2 + uint32_t(extra);
      type = uint8_t(last);
    } else if (symbol == kRunLong) {
      int high = decoder.decode(bits);
      int low = decoder.decode(bits);
      if (high < 0 || low < 0) return false;
      pending = 2 + 16 + 16 * uint32_t(high) + uint32_t(low);
      type = uint8_t(last);
    } else if (symbol < 0 || symbol > kParentNext) {
      return false;
    } else {
      type = uint8_t(symbol);
      last = symbol;
    }
    if (bits.overrun()) return false;
  }
  return true;
}

void put_be(uint8_t* p, uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i, v >>= 8) p[i] = uint8_t(v);
}

// The 12-byte form of an entry the map's CRC is computed over.
void append_crc_record(const HunkEntry& e, std::vector<uint8_t>& records) {
  uint8_t r[12];
  r[0] = e.type;
  put_be(r + 1, e.length, 3);
  put_be(r + 4, e.offset, 6);
  put_be(r + 10, e.crc, 2);
  records.insert(records.end(), r, r + 12);
}

}  // namespace

ChdError decode_compressed_map(std::span<const uint8_t> map, const MapLayout& layout, std::vector<HunkEntry>& out) {
  if (map.size() < kMapHeaderBytes) return ChdError::kTruncated;
  const uint32_t stream_bytes = load_be32(map.data());
  const uint64_t data_start = load_be(map.data() + 4, 6);
  const uint16_t map_crc = load_be16(map.data() + 10);
  const int length_bits = map[12];
  const int self_bits = map[13];
  const int parent_bits = map[14];
  if (stream_bytes > map.size() - kMapHeaderBytes) return ChdError::kTruncated;
  if (length_bits > 32 || self_bits > 32 || parent_bits > 32) return ChdError::kCorruptMap;

  BitReader bits(map.subspan(kMapHeaderBytes, stream_bytes));
  HuffmanDecoder decoder(16, 8);
  std::vector<uint8_t> types(layout.hunk_count);
  if (!decoder.read_run_coded_lengths(bits) || !read_types(bits, decoder, types)) return ChdError::kCorruptMap;

  out.assign(layout.hunk_count, HunkEntry{});
  std::vector<uint8_t> records;
  records.reserve(size_t(layout.hunk_count) * 12);
  uint64_t cursor = data_start;
  uint64_t last_self = 0;
  uint64_t last_parent = 0;
  const uint64_t units_per_hunk = layout.hunk_bytes / layout.unit_bytes;
  for (uint32_t i = 0; i < layout.hunk_count; ++i) {
    HunkEntry& e = out[i];
    const int type = types[i];
    if (type <= HunkEntry::kRaw) {
      e.type = uint8_t(type);
      e.has_crc = true;
      e.length = type == HunkEntry::kRaw ? layout.hunk_bytes : bits.read(length_bits);
      e.crc = uint16_t(bits.read(16));
      e.offset = cursor;
      cursor += e.length;
    } else if (type == HunkEntry::kSelf || type == kSelfSame || type == kSelfNext) {
      if (type == HunkEntry::kSelf) last_self = bits.read(self_bits);
      if (type == kSelfNext) ++last_self;
      e.type = HunkEntry::kSelf;
      e.offset = last_self;
    } else {
      if (type == HunkEntry::kParent) last_parent = bits.read(parent_bits);
      if (type == kParentHere) last_parent = uint64_t(i) * units_per_hunk;
      if (type == kParentNext) last_parent += units_per_hunk;
      e.type = HunkEntry::kParent;
      e.offset = last_parent;
    }
    if (bits.overrun()) return ChdError::kCorruptMap;
    append_crc_record(e, records);
  }
  if (crc16(records) != map_crc) return ChdError::kCorruptMap;

  // chdman only copies earlier hunks, so every chain of copies ends in a stored hunk; anything else
  // is refused rather than followed.
  for (uint32_t i = 0; i < layout.hunk_count; ++i) {
    if (out[i].type != HunkEntry::kSelf) continue;
    if (out[i].offset >= i) return ChdError::kBadSelfReference;
    out[i] = out[size_t(out[i].offset)];
  }
  return ChdError::kNone;
}

void decode_uncompressed_map(std::span<const uint8_t> map, const MapLayout& layout, std::vector<HunkEntry>& out) {
  out.assign(layout.hunk_count, HunkEntry{});
  for (uint32_t i = 0; i < layout.hunk_count; ++i) {
    uint32_t slot = load_be32(map.data() + size_t(i) * 4);
    if (slot == 0) continue;
    out[i].type = HunkEntry::kRaw;
    out[i].length = layout.hunk_bytes;
    out[i].offset = uint64_t(slot) * layout.hunk_bytes;
  }
}

}  // namespace kelvarn::cd
