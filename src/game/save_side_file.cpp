/*
 * Stores the odd pads of saves in a little-endian file and loads them back. After the header, each
 * record holds a key length, the key, a 64-bit hash, an entry count and the entries.
 * open_odd_pads_file sets the path that write_odd_pads uses later and fills save_sides from the
 * decoder. A file that cannot be used whole is moved aside; if that fails, the path is emptied,
 * which turns writing off.
 */
#include "game/save_side_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "files/file_io.h"
#include "game/save_bytes.h"
#include "game/save_host_files.h"

namespace kelvarn::game {
namespace {

constexpr char kHeader[] = "KELVARN-ODD-PADS 1\n";
constexpr size_t kHeaderSize = sizeof(kHeader) - 1;
// 4 bytes of offset, 2 of half_pad and 2 of carried.
constexpr size_t kEntrySize = 8;
// Far above what the sides of two full devices take (one entry per 16-bit word of save data).
constexpr size_t kSideFileLimit = 16u << 20;

std::string& side_file_path() {
  static std::string path;
  return path;
}

// Little-endian reader over the file's bytes; callers test left() before each read.
class LeReader {
 public:
  explicit LeReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  size_t left() const { return bytes_.size() - at_; }
  uint64_t le(size_t width) {
    const uint64_t v = load_le(&bytes_[at_], width);
    at_ += width;
    return v;
  }
  std::string take(size_t count) {
    std::string s(reinterpret_cast<const char*>(&bytes_[at_]), count);
    at_ += count;
    return s;
  }

 private:
  std::span<const uint8_t> bytes_;
  // Starts past the header, so its presence must be checked first: on shorter input the
  // subtraction in left() would wrap.
  size_t at_ = kHeaderSize;
};

// Reports a side file that is not used whole (message begins with its path) and moves it aside, or
// forgets the path when it cannot, so that this run neither replaces nor removes it.
void refuse_side_file(const std::string& path, const std::string& message) {
  std::string kept_as, error;
  if (set_file_aside(path, kept_as, error)) {
    std::fprintf(stderr, "play: %s; moved to %s\n", message.c_str(), kept_as.c_str());
    return;
  }
  std::fprintf(stderr, "play: %s; odd pads are not written this run (%s)\n", message.c_str(), error.c_str());
  side_file_path().clear();
}

}  // namespace

std::string odd_pads_path(const std::string& save_path) {
  std::filesystem::path p(save_path);
  // Compared without case: on the player's file system "SAVE.PADS" and "save.pads" are one file.
  std::string extension = p.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  // kelvarn.sav gives kelvarn.pads, but game.pads gives game.pads.pads, since replacing its
  // extension would name the save file itself.
  if (extension == ".pads") return save_path + ".pads";
  return p.replace_extension(".pads").string();
}

SideFileLoad decode_odd_pads(std::span<const uint8_t> bytes, SideMap& out) {
  out.clear();
  if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kHeader, kHeaderSize) != 0)
    return SideFileLoad::damaged;
  LeReader in(bytes);
  while (in.left() > 0) {
    if (in.left() < 4) return SideFileLoad::damaged;
    const uint64_t key_size = in.le(4);
    // A key that runs past the end gives partial, with the records before it left in out for the
    // caller.
    if (key_size > in.left()) return SideFileLoad::partial;
    std::string key = in.take(size_t(key_size));
    if (in.left() < 12) return SideFileLoad::damaged;
    SaveSide side{in.le(8), {}};
    const uint64_t count = in.le(4);
    // Dividing the bytes left avoids multiplying a count taken from the file: with 20 bytes left,
    // at most 2 entries fit.
    if (count > in.left() / kEntrySize) return SideFileLoad::damaged;  // tested before anything is allocated
    side.pad_entries.reserve(size_t(count));
    for (uint64_t i = 0; i < count; ++i) {
      const auto offset = uint32_t(in.le(4));
      const auto half_pad = uint16_t(in.le(2));
      // half_pad is read in its own statement above, so that carried takes the word after it.
      side.pad_entries.push_back({offset, {half_pad, uint16_t(in.le(2)), false}});
    }
    out[std::move(key)] = std::move(side);  // a key met twice: the later record wins
  }
  return SideFileLoad::complete;
}

std::vector<uint8_t> encode_odd_pads(const SideMap& sides) {
  std::vector<uint8_t> out(kHeader, kHeader + kHeaderSize);
  for (const auto& [key, side] : sides) {
    append_le(out, key.size(), 4);
    out.insert(out.end(), key.begin(), key.end());
    append_le(out, side.hash, 8);
    append_le(out, side.pad_entries.size(), 4);
    for (const SidePad& e : side.pad_entries) {
      append_le(out, e.offset, 4);
      append_le(out, e.pad.half_pad, 2);
      append_le(out, e.pad.carried, 2);
    }
  }
  return out;
}

void open_odd_pads_file(const std::string& path) {
  side_file_path() = path;
  std::vector<uint8_t> bytes;
  std::string error;
  // One byte over the limit is asked for, because a read that stopped at the limit would make a
  // larger file look like one of exactly that size.
  switch (read_file_start(path, kSideFileLimit + 1, bytes, error)) {
    case FileRead::missing:
      // The path stays set, so a later write can create the file.
      return;
    case FileRead::failed:
      refuse_side_file(path, error);
      return;
    case FileRead::read:
      break;
  }
  if (bytes.size() > kSideFileLimit) {
    refuse_side_file(path, path + ": larger than an odd-pads file can be");
    return;
  }
  SideMap sides;
  switch (decode_odd_pads(bytes, sides)) {
    case SideFileLoad::complete:
      save_sides() = std::move(sides);
      return;
    case SideFileLoad::partial:
      // The records before the broken one are still used, although the file itself is refused.
      save_sides() = std::move(sides);
      refuse_side_file(path, path + ": its last record runs past the end of the file");
      return;
    // Records decoded before the damage are discarded with the local map.
    case SideFileLoad::damaged:
      refuse_side_file(path, path + ": not an odd-pads file or cut short inside a record; its odd pads are not used");
      return;
  }
}

const std::string& odd_pads_file() { return side_file_path(); }

void write_odd_pads() {
  const std::string& path = side_file_path();
  if (path.empty()) return;
  bool any_entry = false;
  // Sides without entries do not keep the file alive; it is removed so that the next start does
  // not load old pads.
  for (const auto& [key, side] : save_sides()) any_entry = any_entry || !side.pad_entries.empty();
  if (!any_entry) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return;
  }
  const std::vector<uint8_t> bytes = encode_odd_pads(save_sides());
  std::string error;
  if (!files::write_file_atomically(path, bytes.data(), bytes.size(), error))
    std::fprintf(stderr, "play: %s not written\n", path.c_str());
}

}  // namespace kelvarn::game
