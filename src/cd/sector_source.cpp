/*
 * Turns a byte range into whole-sector reads on top of the virtual read_sector().
 */
#include "cd/sector_source.h"

namespace kelvarn::cd {

bool SectorSource::read_sectors(uint32_t first, uint32_t byte_count, std::vector<uint8_t>& out, std::string& error) {
  const uint64_t count = (uint64_t(byte_count) + kUserSectorBytes - 1) / kUserSectorBytes;
  // The sum is 64-bit, so a large `first` cannot wrap past the check.
  if (first + count > sector_count()) {
    error = "sectors " + std::to_string(first) + "+" + std::to_string(count) + " are past the end of the track";
    return false;
  }
  out.resize(size_t(count) * kUserSectorBytes);
  for (uint32_t i = 0; i < count; ++i) {
    std::span<uint8_t, kUserSectorBytes> slot(out.data() + size_t(i) * kUserSectorBytes, kUserSectorBytes);
    if (!read_sector(first + i, slot)) {
      error = "cannot read sector " + std::to_string(first + i);
      return false;
    }
  }
  // Cuts the padding of the last sector: 5000 bytes take 3 sectors, 6144 bytes, trimmed back to
  // 5000.
  out.resize(byte_count);
  return true;
}

}  // namespace kelvarn::cd
