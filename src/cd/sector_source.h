#pragma once
// A source of 2048-byte user-data sectors: the data track of the disc, or a test's image in memory.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cd/cd_sector.h"

namespace kelvarn::cd {

class SectorSource {
 public:
  virtual ~SectorSource() = default;
  virtual uint32_t sector_count() const = 0;
  // Copies the user data of sector n; false on failure, with the reason kept by the source.
  virtual bool read_sector(uint32_t n, std::span<uint8_t, kUserSectorBytes> out) = 0;

  // Reads the whole sectors from `first` on that cover byte_count bytes and leaves exactly
  // byte_count bytes in out. Fails, with a message in error, before reading anything when the
  // range passes the last sector.
  bool read_sectors(uint32_t first, uint32_t byte_count, std::vector<uint8_t>& out, std::string& error);
};

}  // namespace kelvarn::cd
