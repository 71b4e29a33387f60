#pragma once
// Synthetic boot discs: a generated IP.BIN whose boot header passes the console's check, and a
// data track held in memory with its ISO 9660 file list, made with genisoimage at test time.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cd/iso9660.h"
#include "support/disc_builder.h"
#include "support/memory_sector_source.h"

namespace kelvarn::test {

inline constexpr uint32_t kGameFirstRead = 0x06004000;

// A 32 KB system area (sectors 0 to 15) holding an IP.BIN: the hardware name, the IP.BIN size at
// 0xE0 and the first-read address at 0xF0; every other byte is a pattern of its offset.
std::vector<uint8_t> make_ip_bin(uint32_t ip_size, uint32_t first_read = kGameFirstRead);

// The byte of the IP.BIN pattern at an offset (past the header fields).
uint8_t ip_bin_pattern(uint32_t offset);

// A data track in memory with its file list. The Iso9660 refers to the source, so the pair
// stays together and does not move.
struct MemoryDisc {
  explicit MemoryDisc(uint32_t sectors) : source(sectors) {}
  MemorySectorSource source;
  std::optional<cd::Iso9660> files;
};

// Builds the ISO of the files with the system area in its first 16 sectors and opens it; null
// with the reason in error.
std::unique_ptr<MemoryDisc> make_memory_disc(const std::vector<DiscFile>& files, const std::vector<uint8_t>& system_area,
                                             std::string& error);

}  // namespace kelvarn::test
