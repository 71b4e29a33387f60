#pragma once
// Raw 2352-byte CD data sectors: the 12-byte sync pattern, the header, the EDC checksum and the
// P and Q Reed-Solomon parity that the CD codecs strip before compressing and rebuild after.
#include <cstdint>
#include <span>

namespace kelvarn::cd {

constexpr uint32_t kRawSectorBytes = 2352;
constexpr uint32_t kUserSectorBytes = 2048;
// A frame as the image stores it: the raw sector, then 96 bytes of subcode.
constexpr uint32_t kChdFrameBytes = 2448;

// EDC of a data sector: CRC-32 over the reflected polynomial 0xD8018001, start value 0.
uint32_t sector_edc(std::span<const uint8_t> bytes);

// Writes the sync pattern and recomputes the P then Q parity of a sector whose header, user data
// and EDC are in place. A Mode 2 sector (mode byte 2) takes its header as zeros for the parity.
void rebuild_sync_and_ecc(std::span<uint8_t, kRawSectorBytes> sector);

// Builds the complete Mode 1 sector at disc address `lba` (header minute-second-frame of lba + 150)
// around 2048 bytes of user data.
void build_mode1_sector(uint32_t lba, std::span<const uint8_t, kUserSectorBytes> user,
                        std::span<uint8_t, kRawSectorBytes> sector);

}  // namespace kelvarn::cd
