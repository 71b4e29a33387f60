#pragma once
// The hunk map: where each hunk of the image is stored and how. Compressed images carry a
// Huffman-coded map guarded by a CRC-16; uncompressed images a plain table of hunk positions.
#include <cstdint>
#include <span>
#include <vector>

#include "cd/chd_error.h"

namespace kelvarn::cd {

struct HunkEntry {
  static constexpr uint8_t kCodec0 = 0;  // 0 to 3: compressed with the codec of that slot
  static constexpr uint8_t kRaw = 4;     // stored as is
  static constexpr uint8_t kSelf = 5;    // same as the earlier hunk numbered `offset`
  static constexpr uint8_t kParent = 6;  // taken from a parent image
  static constexpr uint8_t kZeros = 7;   // not stored in an uncompressed image: all zeros

  uint8_t type = kZeros;
  bool has_crc = false;
  uint32_t length = 0;  // stored bytes
  uint64_t offset = 0;  // file offset; hunk number for kSelf, unit number for kParent
  uint16_t crc = 0;     // CRC-16 of the decoded hunk
};

struct MapLayout {
  uint32_t hunk_count = 0;
  uint32_t hunk_bytes = 0;
  uint32_t unit_bytes = 0;
};

// Decodes a compressed map from its 16-byte header and bit stream (`map` holds both) and checks
// its CRC. Self references are replaced by the entry they copy; one that does not name an earlier
// hunk fails with kBadSelfReference.
ChdError decode_compressed_map(std::span<const uint8_t> map, const MapLayout& layout, std::vector<HunkEntry>& out);

// Decodes an uncompressed map: one big-endian 32-bit entry per hunk, the hunk's file offset
// divided by hunk_bytes, 0 for a hunk not stored.
void decode_uncompressed_map(std::span<const uint8_t> map, const MapLayout& layout, std::vector<HunkEntry>& out);

}  // namespace kelvarn::cd
