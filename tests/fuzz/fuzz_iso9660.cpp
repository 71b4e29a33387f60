// The ISO 9660 walk: the input is a data track from its volume descriptors (sector 16) on; every
// file the walk lists is read whole.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cd/iso9660.h"
#include "cd/sha1.h"
#include "support/memory_sector_source.h"

using namespace kelvarn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint32_t kSystemArea = 16;
  uint32_t sectors = kSystemArea + uint32_t((size + cd::kUserSectorBytes - 1) / cd::kUserSectorBytes);
  test::MemorySectorSource source(sectors);
  if (size) std::memcpy(source.sector(kSystemArea), data, size);
  std::string error;
  std::optional<cd::Iso9660> iso = cd::open_iso9660(source, error);
  if (!iso) return 0;
  std::vector<uint8_t> bytes;
  for (const cd::IsoEntry& entry : iso->entries())
    if (iso->read_file(entry, bytes, error)) cd::sha1_hex(bytes.data(), bytes.size());
  return 0;
}
