/*
 * Copies one sector out of memory and logs its number; a number past the end returns false
 * unlogged.
 */
#include "support/memory_sector_source.h"

#include <cstring>

namespace kelvarn::test {

bool MemorySectorSource::read_sector(uint32_t n, std::span<uint8_t, cd::kUserSectorBytes> out) {
  if (n >= sector_count()) return false;
  reads_.push_back(n);
  std::memcpy(out.data(), sector(n), cd::kUserSectorBytes);
  return true;
}

}  // namespace kelvarn::test
