/*
 * Opens a version 5 CHD image from a path or from memory, then serves its metadata and decoded
 * hunks. Both ways of opening end in read_structure, which takes header, map and metadata chain in
 * that order, because the map needs the header's counts and the codecs set up with it. Later reads
 * go by the tables kept in memory and reach the stream only through read_at. The stream position
 * and the buffer for stored bytes are shared, so calls on one object must not run at the same
 * time.
 */
#include "cd/chd_file.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unordered_set>

#include "cd/big_endian.h"
#include "cd/cd_sector.h"
#include "cd/crc16.h"

namespace kelvarn::cd {
namespace {

constexpr size_t kHeaderBytes = 124;
constexpr uint8_t kSignature[8] = {'M', 'C', 'o', 'm', 'p', 'r', 'H', 'D'};
// The largest hunk chdman writes.
constexpr uint32_t kMaxHunkBytes = 1024 * 1024;
// Twice the frames of the longest CD: anything larger is no CD image and would only make the
// reader allocate a huge map.
constexpr uint64_t kMaxFrames = 1u << 20;
// A CD image has one track entry per track and a few more; a longer chain is damage.
constexpr size_t kMaxMetadataEntries = 4096;
// Four bytes of tag, one byte skipped here, three of length and eight with the position of the
// next entry.
constexpr size_t kMetadataHeaderBytes = 16;

// True when [offset, offset + length) lies inside a file of `size` bytes.
bool inside(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

}  // namespace

std::unique_ptr<ChdFile> ChdFile::open(const std::filesystem::path& path, ChdError& error) {
  std::unique_ptr<ChdFile> chd(new ChdFile);
  std::error_code ec;
  // The error_code overloads report a missing path through their result instead of throwing. A
  // directory is refused here, since on some platforms a stream opens one without failing.
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = ChdError::kFileNotFound;
    return nullptr;
  }
  chd->file_ = std::make_unique<std::ifstream>(path, std::ios::binary);
  uint64_t size = std::filesystem::file_size(path, ec);
  if (!*chd->file_ || ec) {
    error = ChdError::kFileNotFound;
    return nullptr;
  }
  chd->file_size_ = size;
  return read_structure(std::move(chd), error);
}

std::unique_ptr<ChdFile> ChdFile::open_image(std::string bytes, ChdError& error) {
  std::unique_ptr<ChdFile> chd(new ChdFile);
  // The size is taken before the move, which leaves the string's contents unspecified; read_at
  // needs it for every bounds check.
  chd->file_size_ = bytes.size();
  chd->file_ = std::make_unique<std::istringstream>(std::move(bytes), std::ios::binary);
  return read_structure(std::move(chd), error);
}

// The first failing step decides the error, and the half-filled object is destroyed with it. On
// success error is set to kNone.
std::unique_ptr<ChdFile> ChdFile::read_structure(std::unique_ptr<ChdFile> chd, ChdError& error) {
  error = chd->read_header();
  if (error == ChdError::kNone) error = chd->read_map();
  if (error == ChdError::kNone) error = chd->read_metadata_chain();
  if (error != ChdError::kNone) return nullptr;
  return chd;
}

ChdError ChdFile::read_at(uint64_t offset, std::span<uint8_t> out) {
  // The check subtracts rather than adds, so a huge offset cannot wrap round into range: with size
  // 100, offset 96 and length 8, 8 exceeds the 4 bytes left and the read is refused.
  if (!inside(offset, out.size(), file_size_)) return ChdError::kTruncated;
  // A failed read leaves the stream's fail bit set, and every later seek and read would fail too.
  file_->clear();
  file_->seekg(std::streamoff(offset));
  file_->read(reinterpret_cast<char*>(out.data()), std::streamsize(out.size()));
  return *file_ ? ChdError::kNone : ChdError::kReadError;
}

ChdError ChdFile::read_header() {
  uint8_t raw[kHeaderBytes] = {};
  // A short file is read as far as it goes, so 10 bytes of something else give kNotAChd, while 10
  // bytes with the right signature give kTruncated.
  const size_t available = size_t(std::min<uint64_t>(file_size_, kHeaderBytes));
  if (ChdError e = read_at(0, std::span<uint8_t>(raw, available)); e != ChdError::kNone) return e;
  if (available < 8 || !std::equal(kSignature, kSignature + 8, raw)) return ChdError::kNotAChd;
  if (available < 16) return ChdError::kTruncated;
  ChdHeader& h = header_;
  h.version = load_be32(raw + 12);
  // The version is judged before the header length, because other versions have headers of other
  // sizes and should be reported as unsupported, not invalid.
  if (h.version != 5) return ChdError::kUnsupportedVersion;
  if (load_be32(raw + 8) != kHeaderBytes) return ChdError::kInvalidHeader;
  if (available < kHeaderBytes) return ChdError::kTruncated;
  for (size_t i = 0; i < 4; ++i) h.compressors[i] = load_be32(raw + 16 + 4 * i);
  h.logical_bytes = load_be64(raw + 32);
  h.map_offset = load_be64(raw + 40);
  h.meta_offset = load_be64(raw + 48);
  h.hunk_bytes = load_be32(raw + 56);
  h.unit_bytes = load_be32(raw + 60);
  std::copy(raw + 64, raw + 84, h.raw_sha1.begin());
  std::copy(raw + 84, raw + 104, h.sha1.begin());
  std::copy(raw + 104, raw + 124, h.parent_sha1.begin());

  if (h.hunk_bytes == 0 || h.unit_bytes == 0 || h.hunk_bytes % h.unit_bytes != 0 || h.hunk_bytes > kMaxHunkBytes)
    return ChdError::kInvalidHeader;
  if (h.logical_bytes > kMaxFrames * kChdFrameBytes) return ChdError::kTooLarge;
  // Rounds up so that a partly filled last hunk counts: 20000 bytes in hunks of 19584 make 2
  // hunks. The size limit above keeps the result within 32 bits.
  h.hunk_count = uint32_t((h.logical_bytes + h.hunk_bytes - 1) / h.hunk_bytes);
  // Every hunk of a CD image holds at least one frame. The map is sized by the hunk count, so a
  // count beyond that is refused before anything is allocated for it.
  if (h.hunk_count > kMaxFrames) return ChdError::kNotACdImage;
  if (std::any_of(h.parent_sha1.begin(), h.parent_sha1.end(), [](uint8_t b) { return b != 0; }))
    return ChdError::kRequiresParent;
  if (!h.compressed()) return ChdError::kNone;
  for (size_t i = 0; i < 4; ++i) {
    // An unused slot keeps a null codec, which read_map relies on to refuse hunks that name it.
    if (h.compressors[i] == 0) continue;
    if (is_cd_codec(h.compressors[i]) && (h.unit_bytes != kChdFrameBytes || h.hunk_bytes % kChdFrameBytes != 0))
      return ChdError::kNotACdImage;
    codecs_[i] = make_hunk_codec(h.compressors[i], h.hunk_bytes);
    if (!codecs_[i]) return ChdError::kUnknownCodec;
  }
  return ChdError::kNone;
}

ChdError ChdFile::read_map() {
  const ChdHeader& h = header_;
  const MapLayout layout{h.hunk_count, h.hunk_bytes, h.unit_bytes};
  if (h.map_offset == 0) return ChdError::kInvalidHeader;
  if (!h.compressed()) {
    std::vector<uint8_t> raw(size_t(h.hunk_count) * 4);
    if (ChdError e = read_at(h.map_offset, raw); e != ChdError::kNone) return e;
    decode_uncompressed_map(raw, layout, map_);
  } else {
    // The first word of the map header is the length of the bit stream after it, so a value of
    // 1000 makes a map of 1016 bytes. That range is checked against the file before the buffer is
    // allocated.
    uint8_t head[16];
    if (ChdError e = read_at(h.map_offset, head); e != ChdError::kNone) return e;
    const uint64_t map_bytes = 16 + uint64_t(load_be32(head));
    if (!inside(h.map_offset, map_bytes, file_size_)) return ChdError::kTruncated;
    std::vector<uint8_t> raw(static_cast<size_t>(map_bytes));
    if (ChdError e = read_at(h.map_offset, raw); e != ChdError::kNone) return e;
    if (ChdError e = decode_compressed_map(raw, layout, map_); e != ChdError::kNone) return e;
  }
  // Self references are already replaced by the entries they copy, so types 0 to 3 index a codec
  // slot directly. Parent entries are not range-checked, as their offset is a unit number; the
  // image still opens, and only reading such a hunk fails.
  for (const HunkEntry& e : map_) {
    if (e.type < HunkEntry::kRaw && !codecs_[e.type]) return ChdError::kCorruptMap;
    if (e.type <= HunkEntry::kRaw && !inside(e.offset, e.length, file_size_)) return ChdError::kTruncated;
  }
  return ChdError::kNone;
}

ChdError ChdFile::read_metadata_chain() {
  std::unordered_set<uint64_t> seen;
  for (uint64_t at = header_.meta_offset; at != 0;) {
    // A position seen before means the chain loops. Position 0 ends it, so an image without
    // metadata opens with an empty list.
    if (!seen.insert(at).second || seen.size() > kMaxMetadataEntries) return ChdError::kCorruptMetadata;
    uint8_t head[kMetadataHeaderBytes];
    if (ChdError e = read_at(at, head); e != ChdError::kNone) return e;
    MetadataEntry entry{load_be32(head), uint32_t(load_be(head + 5, 3)), at + kMetadataHeaderBytes};
    if (!inside(entry.data_offset, entry.length, file_size_)) return ChdError::kTruncated;
    metadata_.push_back(entry);
    at = load_be64(head + 8);
  }
  return ChdError::kNone;
}

ChdError ChdFile::read_metadata(uint32_t tag, uint32_t index, size_t max_bytes, std::vector<uint8_t>& out) {
  for (const MetadataEntry& entry : metadata_) {
    // The index is decremented only at entries with the right tag: index 1 passes over the first
    // match and stops at the second.
    if (entry.tag != tag || index-- != 0) continue;
    out.resize(std::min<size_t>(entry.length, max_bytes));
    return read_at(entry.data_offset, out);
  }
  return ChdError::kMetadataNotFound;
}

ChdError ChdFile::read_hunk(uint32_t index, std::span<uint8_t> out) {
  if (index >= map_.size()) return ChdError::kHunkOutOfRange;
  if (out.size() != header_.hunk_bytes) return ChdError::kInvalidHeader;
  const HunkEntry& e = map_[index];
  switch (e.type) {
    case HunkEntry::kZeros: std::fill(out.begin(), out.end(), 0); return ChdError::kNone;
    case HunkEntry::kParent: return ChdError::kRequiresParent;
    case HunkEntry::kRaw:
      if (ChdError err = read_at(e.offset, out); err != ChdError::kNone) return err;
      break;
    default:
      compressed_.resize(e.length);
      if (ChdError err = read_at(e.offset, compressed_); err != ChdError::kNone) return err;
      // The codec cannot be null here, because read_map refused every map that names an empty
      // slot.
      if (!codecs_[e.type]->decompress(compressed_, out)) return ChdError::kDecompressionError;
      break;
  }
  // The CRC covers the decoded bytes, so it is checked for raw hunks as well; entries of an
  // uncompressed map have none. On a mismatch out already holds the decoded data, so callers must
  // go by the result.
  if (e.has_crc && crc16(out) != e.crc) return ChdError::kHunkCrcMismatch;
  return ChdError::kNone;
}

}  // namespace kelvarn::cd
