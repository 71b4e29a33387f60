/*
 * Builds a boot disc in memory: make_ip_bin fills the system area, and make_memory_disc turns it
 * and the files into an ISO image, copies that into a sector source and opens the file list from
 * there.
 */
#include "support/game_disc.h"

#include <cstring>

#include "support/temp_dir.h"

namespace kelvarn::test {
namespace {

constexpr char kHardwareName[] = "QUAV QUAVORVANE ";
constexpr uint32_t kSystemAreaBytes = 16 * cd::kUserSectorBytes;

void store_be32(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (24 - 8 * i));
}

}  // namespace

// The division shifts the sequence, so bytes 256 apart differ where offset * 7 alone would repeat.
uint8_t ip_bin_pattern(uint32_t offset) { return uint8_t(offset * 7 + offset / 251 + 1); }

std::vector<uint8_t> make_ip_bin(uint32_t ip_size, uint32_t first_read) {
  std::vector<uint8_t> bytes(kSystemAreaBytes);
  for (uint32_t i = 0; i < bytes.size(); ++i) bytes[i] = ip_bin_pattern(i);
  // The pattern goes in first, as the header fields overwrite parts of it. Sixteen bytes leave out
  // the string's terminator.
  std::memcpy(bytes.data(), kHardwareName, 16);
  store_be32(bytes, 0xE0, ip_size);
  store_be32(bytes, 0xF0, first_read);
  return bytes;
}

std::unique_ptr<MemoryDisc> make_memory_disc(const std::vector<DiscFile>& files, const std::vector<uint8_t>& system_area,
                                             std::string& error) {
  TempDir work;
  std::vector<uint8_t> iso;
  if (!make_iso(files, system_area, work.path(), iso, error)) return nullptr;
  auto disc = std::make_unique<MemoryDisc>(uint32_t(iso.size() / cd::kUserSectorBytes));
  std::memcpy(disc->source.sector(0), iso.data(), iso.size() / cd::kUserSectorBytes * cd::kUserSectorBytes);
  // Opened only once the sectors are filled.
  disc->files = cd::open_iso9660(disc->source, error);
  if (!disc->files) return nullptr;
  return disc;
}

}  // namespace kelvarn::test
