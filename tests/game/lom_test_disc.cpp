/*
 * Builds an ISO 9660 image with one flat directory in memory and serves it by sector. The
 * constructor places the files from sector 19 on, then fills in the directory and the volume
 * descriptor. Last, it opens the image through its own read_sector, so the bytes must be complete
 * by then.
 */
#include "game/lom_test_disc.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace kelvarn::game::testing {
namespace {

constexpr uint32_t kSector = cd::kUserSectorBytes;
constexpr uint32_t kDescriptorSector = 16;
constexpr uint32_t kRootSector = 18;
constexpr uint32_t kFirstFileSector = 19;

// Writes the low byte first. ISO 9660 numbers also have a big-endian copy, which the records here
// leave zero.
void put_le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// A directory record: length, extent, size, flags, name.
std::vector<uint8_t> record(uint32_t extent, uint32_t size, uint8_t flags, const std::string& name) {
  // Records have even length: "DATA.BIN;1" has 10 characters, so 33 + 10 + 1 = 44 bytes.
  std::vector<uint8_t> r(33 + name.size() + (name.size() % 2 == 0), 0);
  r[0] = uint8_t(r.size());
  put_le32(&r[2], extent);
  put_le32(&r[10], size);
  r[25] = flags;
  r[32] = uint8_t(name.size());
  std::memcpy(&r[33], name.data(), name.size());
  return r;
}

}  // namespace

TestDisc::TestDisc(const std::vector<TestFile>& files) {
  uint32_t next = kFirstFileSector;
  std::vector<uint8_t> root;
  // One-byte names 0 and 1 stand for the directory and its parent; the root is its own parent.
  for (const std::string& self : {std::string(1, '\0'), std::string(1, '\1')}) {
    auto r = record(kRootSector, kSector, 0x02, self);
    root.insert(root.end(), r.begin(), r.end());
  }
  bytes_.resize(size_t(kFirstFileSector) * kSector);
  for (const TestFile& f : files) {
    auto r = record(next, uint32_t(f.bytes.size()), 0, f.name + ";1");
    root.insert(root.end(), r.begin(), r.end());
    // Rounds up, so 5000 bytes take 3 sectors. An empty file takes none and shares its start
    // sector with the next file.
    const uint32_t sectors = uint32_t((f.bytes.size() + kSector - 1) / kSector);
    bytes_.resize(size_t(next + sectors) * kSector);
    std::copy(f.bytes.begin(), f.bytes.end(), bytes_.begin() + size_t(next) * kSector);
    next += sectors;
  }
  // A longer directory would overwrite the first file's data at sector 19.
  if (root.size() > kSector) throw std::length_error("too many files for one directory sector");
  std::copy(root.begin(), root.end(), bytes_.begin() + size_t(kRootSector) * kSector);
  // Taken after the last resize, which could move the storage.
  uint8_t* descriptor = &bytes_[size_t(kDescriptorSector) * kSector];
  descriptor[0] = 1;
  std::memcpy(descriptor + 1, "CD001", 5);
  descriptor[6] = 1;
  auto r = record(kRootSector, kSector, 0x02, std::string(1, '\0'));
  std::memcpy(descriptor + 156, r.data(), r.size());
  std::string error;
  iso_ = cd::open_iso9660(*this, error);
  if (!iso_) throw std::runtime_error("test disc: " + error);
}

bool TestDisc::read_sector(uint32_t n, std::span<uint8_t, cd::kUserSectorBytes> out) {
  // Runs even for reads that then fail.
  if (on_read) on_read(n);
  if (n >= sector_count() || failing_.count(n)) return false;
  std::memcpy(out.data(), &bytes_[size_t(n) * kSector], kSector);
  return true;
}

uint32_t TestDisc::sector_of(const std::string& name, uint32_t offset) const {
  const cd::IsoEntry* entry = iso_->find_file(name);
  if (!entry) throw std::invalid_argument("no file " + name);
  // The offset isn't checked against the file's size.
  return entry->first_sector + offset / kSector;
}

std::vector<uint8_t> counting_bytes(size_t count, uint8_t seed) {
  std::vector<uint8_t> out(count);
  // The i / 251 term keeps bytes 256 apart from being equal, so a read from the wrong sector shows
  // up.
  for (size_t i = 0; i < count; ++i) out[i] = uint8_t(seed + i * 7 + i / 251);
  return out;
}

}  // namespace kelvarn::game::testing
