// The CHD reader: the input is a whole image; its header, metadata chain and map are read, then
// the frames of every track it claims (a bounded number of them, spread over each track) and the
// sectors of its data track, each through the hunk's codec.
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
  for (const ChdTrack& track : disc->tracks()) {
    const uint32_t step = std::max<uint32_t>(1, track.frames / kReadsPerTrack);
    for (uint32_t i = 0; i < track.frames; i += step) disc->read_track_frame(track, i, frame);
  }
  std::array<uint8_t, kUserSectorBytes> sector;
  const uint32_t sectors = disc->sector_count();
  const uint32_t step = std::max<uint32_t>(1, sectors / kReadsPerTrack);
  for (uint32_t n = 0; n < sectors; n += step) disc->read_sector(n, sector);
  return 0;
}
