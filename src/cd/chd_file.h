#pragma once
// A CHD image of version 5, opened read-only and without a parent image: its header, its
// metadata entries and its hunks, each hunk decoded and checked against its CRC. Every position
// and length the file names is checked against the file's size before it is used.
#include <array>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>
#include <memory>
#include <span>
#include <vector>

#include "cd/chd_error.h"
#include "cd/chd_map.h"
#include "cd/hunk_codec.h"

namespace kelvarn::cd {

struct ChdHeader {
  uint32_t version = 0;
  std::array<uint32_t, 4> compressors{};  // codec codes of the four slots; 0 = slot unused
  uint64_t logical_bytes = 0;
  uint64_t map_offset = 0;
  uint64_t meta_offset = 0;
  uint32_t hunk_bytes = 0;
  uint32_t unit_bytes = 0;
  uint32_t hunk_count = 0;
  std::array<uint8_t, 20> raw_sha1{};     // of the logical data; zeros when not recorded
  std::array<uint8_t, 20> sha1{};         // of the data and the hashed metadata
  std::array<uint8_t, 20> parent_sha1{};  // zeros when the image has no parent

  bool compressed() const { return compressors[0] != 0; }
};

constexpr uint32_t kMetadataTagCdTrack = fourcc("CHT2");

class ChdFile {
 public:
  // Opens the image read-only; null with the reason in `error` when it cannot be used.
  static std::unique_ptr<ChdFile> open(const std::filesystem::path& path, ChdError& error);
  // The same for an image held in memory.
  static std::unique_ptr<ChdFile> open_image(std::string bytes, ChdError& error);

  const ChdHeader& header() const { return header_; }

  // Reads at most max_bytes of the data of the index-th metadata entry (counting from 0) with
  // the tag into out.
  ChdError read_metadata(uint32_t tag, uint32_t index, size_t max_bytes, std::vector<uint8_t>& out);

  // Decodes hunk `index` into out, which holds hunk_bytes bytes.
  ChdError read_hunk(uint32_t index, std::span<uint8_t> out);

 private:
  struct MetadataEntry {
    uint32_t tag;
    uint32_t length;
    uint64_t data_offset;
  };

  // Reads the header, the map and the metadata chain of the open file.
  static std::unique_ptr<ChdFile> read_structure(std::unique_ptr<ChdFile> chd, ChdError& error);
  ChdError read_at(uint64_t offset, std::span<uint8_t> out);
  ChdError read_header();
  ChdError read_map();
  ChdError read_metadata_chain();

  std::unique_ptr<std::istream> file_;
  uint64_t file_size_ = 0;
  ChdHeader header_;
  std::vector<HunkEntry> map_;
  std::vector<MetadataEntry> metadata_;
  std::array<std::unique_ptr<HunkCodec>, 4> codecs_;
  std::vector<uint8_t> compressed_;  // the stored bytes of the hunk being decoded
};

}  // namespace kelvarn::cd
