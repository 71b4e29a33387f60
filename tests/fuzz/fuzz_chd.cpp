// The CHD reader: the input is a whole image; its header, metadata chain and map are read, then
// the frames of every track it claims (a bounded number of them, spread over each track) and, on
// the data track, the sector of each frame read, each through the hunk's codec. The sector is
// read right after its frame, while the reader still holds the hunk, so each hunk is decoded and
// checked once.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "cd/chd_disc.h"

using namespace kelvarn::cd;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint32_t kReadsPerTrack = 64;
  std::string error;
  std::unique_ptr<ChdDisc> disc = open_chd_image(std::string(reinterpret_cast<const char*>(data), size), error);
  if (!disc) return 0;
  std::array<uint8_t, kRawSectorBytes> frame;
  std::array<uint8_t, kUserSectorBytes> sector;
  for (const ChdTrack& track : disc->tracks()) {
    // Sector n of the data track is its frame n + skip (a stored pregap is skipped).
    const bool data = &track == disc->data_track();
    const uint32_t skip = data ? track.frames - disc->sector_count() : 0;
    const uint32_t step = std::max<uint32_t>(1, track.frames / kReadsPerTrack);
    for (uint32_t i = 0; i < track.frames; i += step) {
      disc->read_track_frame(track, i, frame);
      if (data && i >= skip) disc->read_sector(i - skip, sector);
    }
  }
  return 0;
}
