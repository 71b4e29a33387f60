#include "cd/iso9660.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "cd/big_endian.h"

namespace kelvarn::cd {
namespace {

constexpr uint32_t kDescriptorSector = 16;
constexpr uint32_t kMaxDepth = 8;
constexpr uint8_t kDirectoryFlag = 0x02;
constexpr size_t kMinRecordBytes = 34;
// Far above any CD's file system, far below what a crafted image could make the list cost: a
// directory of identical sectors compresses to nothing but lists files without end.
constexpr size_t kMaxFiles = 65536;
constexpr size_t kMaxPathBytes = size_t(16) << 20;

// The directory tree, walked depth-first. Directories are read one sector at a time, so that a
// claimed size costs nothing before its sectors are really there, and every directory sector is
// walked once at most: a tree that lists a directory again (under itself or anywhere else) is
// damaged and fails instead of growing without end. The list itself is bounded in files and in
// bytes of paths, and the walk stops as soon as either bound is passed.
class DirectoryWalk {
 public:
  DirectoryWalk(SectorSource& source, std::vector<IsoEntry>& entries)
      : source_(source), entries_(entries), walked_(source.sector_count(), false) {}

  bool walk(uint32_t extent, uint32_t size, const std::string& prefix, uint32_t depth, std::string& error);

 private:
  bool load(uint32_t sector, uint8_t* into, const std::string& prefix, std::string& error);
  bool add_file(std::string path, uint32_t extent, uint32_t size, std::string& error);

  SectorSource& source_;
  std::vector<IsoEntry>& entries_;
  std::vector<bool> walked_;
  size_t path_bytes_ = 0;
};

bool DirectoryWalk::add_file(std::string path, uint32_t extent, uint32_t size, std::string& error) {
  if (entries_.size() == kMaxFiles) {
    error = "more than " + std::to_string(kMaxFiles) + " files in the volume";
    return false;
  }
  path_bytes_ += path.size();
  if (path_bytes_ > kMaxPathBytes) {
    error = "more than " + std::to_string(kMaxPathBytes) + " bytes of file paths in the volume";
    return false;
  }
  entries_.push_back({std::move(path), extent, size});
  return true;
}

// The sectors of one directory as its records are visited in order: the current sector and, for
// a record that reaches past its end, the next one.
struct DirectoryWindow {
  std::array<uint8_t, 2 * kUserSectorBytes> bytes;
  uint32_t first = 0;  // directory-relative sector held at bytes[0]
  uint32_t held = 0;   // sectors held: 0, 1 or 2
};

bool DirectoryWalk::load(uint32_t sector, uint8_t* into, const std::string& prefix, std::string& error) {
  if (walked_[sector]) {
    error = "directory loop at " + (prefix.empty() ? std::string("the root") : prefix) + ": sector " +
            std::to_string(sector) + " is listed twice";
    return false;
  }
  walked_[sector] = true;
  if (!source_.read_sector(sector, std::span<uint8_t, kUserSectorBytes>(into, kUserSectorBytes))) {
    error = "cannot read sector " + std::to_string(sector);
    return false;
  }
  return true;
}

bool DirectoryWalk::walk(uint32_t extent, uint32_t size, const std::string& prefix, uint32_t depth,
                         std::string& error) {
  if (depth > kMaxDepth) {
    error = "directory nesting deeper than 8 at " + prefix;
    return false;
  }
  const uint64_t sectors = (uint64_t(size) + kUserSectorBytes - 1) / kUserSectorBytes;
  if (uint64_t(extent) + sectors > walked_.size()) {
    error = "sectors " + std::to_string(extent) + "+" + std::to_string(sectors) + " are past the end of the track";
    return false;
  }
  auto window = std::make_unique<DirectoryWindow>();
  // The directory's bytes [offset, offset + length), loading sectors as the walk reaches them.
  auto bytes_at = [&](uint32_t offset, uint32_t length) -> const uint8_t* {
    DirectoryWindow& w = *window;
    const uint32_t first = offset / kUserSectorBytes;
    const uint32_t last = (offset + length - 1) / kUserSectorBytes;
    if (w.held == 2 && first == w.first + 1) {
      std::memcpy(w.bytes.data(), w.bytes.data() + kUserSectorBytes, kUserSectorBytes);
      w.first = first;
      w.held = 1;
    } else if (w.held == 0 || first != w.first) {
      if (!load(extent + first, w.bytes.data(), prefix, error)) return nullptr;
      w.first = first;
      w.held = 1;
    }
    if (last > first && w.held == 1) {
      if (!load(extent + last, w.bytes.data() + kUserSectorBytes, prefix, error)) return nullptr;
      w.held = 2;
    }
    return w.bytes.data() + (offset - first * kUserSectorBytes);
  };

  uint32_t offset = 0;
  while (offset < size) {
    const uint8_t* length_byte = bytes_at(offset, 1);
    if (!length_byte) return false;
    const uint32_t n = *length_byte;
    if (n == 0) {
      // The rest of the sector is padding: records go on in the next sector.
      offset = (offset & ~uint32_t(kUserSectorBytes - 1)) + kUserSectorBytes;
      continue;
    }
    if (n < kMinRecordBytes || n > size - offset) {
      error = "bad directory record at sector " + std::to_string(extent) + " offset " + std::to_string(offset);
      return false;
    }
    const uint8_t* record = bytes_at(offset, n);
    if (!record) return false;
    const uint32_t name_length = record[32];
    if (n < name_length + 33) {
      error = "bad name length in a directory record at sector " + std::to_string(extent);
      return false;
    }
    const bool self_or_parent = name_length == 1 && (record[33] == 0 || record[33] == 1);
    if (!self_or_parent) {
      std::string name(reinterpret_cast<const char*>(record + 33), name_length);
      name = name.substr(0, name.find(';'));
      std::string full = prefix.empty() ? name : prefix + "/" + name;
      const uint32_t child_extent = load_le32(record + 2);
      const uint32_t child_size = load_le32(record + 10);
      if (record[25] & kDirectoryFlag) {
        if (!walk(child_extent, child_size, full, depth + 1, error)) return false;
      } else if (!add_file(std::move(full), child_extent, child_size, error)) {
        return false;
      }
    }
    offset += n;
  }
  return true;
}

}  // namespace

std::string normalize_path(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    if (c == '\\') c = '/';
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    out += c;
  }
  out.erase(0, out.find_first_not_of('/') == std::string::npos ? out.size() : out.find_first_not_of('/'));
  return out;
}

const IsoEntry* Iso9660::find_file(std::string_view path) const {
  const std::string wanted = normalize_path(path);
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const IsoEntry& e) { return normalize_path(e.path) == wanted; });
  return it == entries_.end() ? nullptr : &*it;
}

bool Iso9660::read_file(const IsoEntry& entry, std::vector<uint8_t>& out, std::string& error) const {
  return source_->read_sectors(entry.first_sector, entry.size, out, error);
}

std::optional<Iso9660> open_iso9660(SectorSource& source, std::string& error) {
  std::vector<uint8_t> descriptor;
  if (!source.read_sectors(kDescriptorSector, kUserSectorBytes, descriptor, error)) return std::nullopt;
  if (descriptor[0] != 1 || std::memcmp(descriptor.data() + 1, "CD001", 5) != 0) {
    error = "no ISO9660 primary volume descriptor at sector 16";
    return std::nullopt;
  }
  Iso9660 volume(source);
  DirectoryWalk walk(source, volume.entries_);
  if (!walk.walk(load_le32(descriptor.data() + 158), load_le32(descriptor.data() + 166), "", 0, error))
    return std::nullopt;
  return volume;
}

}  // namespace kelvarn::cd
