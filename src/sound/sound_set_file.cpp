/*
 * Walks the entry table and the data area side by side, copying each wanted block to its place in
 * the sound RAM image.
 */
#include "sound/sound_set_file.h"

#include <algorithm>

namespace kelvarn::sound {

namespace {

constexpr uint32_t kEntries = 128, kEntryBytes = 16, kBlock = 2048;
constexpr uint32_t kSoundRamBase = 0x05A00000, kSoundRamSize = 0x80000;

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

}  // namespace

void load_sound_set_file(const std::vector<uint8_t>& file, std::vector<uint8_t>& ram) {
  uint64_t data = kBlock;
  for (uint32_t i = 0; i < kEntries && uint64_t(i + 1) * kEntryBytes <= file.size(); ++i) {
    const uint8_t* entry = file.data() + i * kEntryBytes;
    const uint32_t address = be32(entry);
    if (address == 0) break;
    const uint32_t size = be32(entry + 4);
    const bool skipped = entry[8] == 0 && entry[9] == 2;
    // The mask drops the top four address bits: 0x25A0B000 gives offset 0xB000.
    const uint32_t offset = (address & 0x0FFFFFFF) - kSoundRamBase;  // below sound RAM: wraps high
    if (!skipped && offset < kSoundRamSize && data + size <= file.size()) {
      const uint32_t count = std::min(size, kSoundRamSize - offset);
      std::copy_n(file.begin() + std::ptrdiff_t(data), count, ram.begin() + offset);
    }
    // Entries that are not copied take up file space too, so the position moves on for them as
    // well, in whole blocks: a size of 3,000 moves it by 4,096.
    data += (uint64_t(size) + kBlock - 1) / kBlock * kBlock;
  }
}

}  // namespace kelvarn::sound
