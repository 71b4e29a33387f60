#pragma once
// The user's CD image: its tracks, its raw 2352-byte frames and, for the first Mode 1 track, its
// 2048-byte user-data sectors. One decoded hunk is kept, so sequential reads decode every hunk once.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cd/chd_file.h"
#include "cd/chd_track.h"
#include "cd/sector_source.h"

namespace kelvarn::cd {

class ChdDisc final : public SectorSource {
 public:
  // Opens the image and reads its track list; null with the reason in error.
  friend std::unique_ptr<ChdDisc> open_chd(const std::string& path, std::string& error);
  friend std::unique_ptr<ChdDisc> open_chd_image(std::string bytes, std::string& error);

  const std::vector<ChdTrack>& tracks() const { return tracks_; }
  // The first track whose type begins with "MODE1", or null.
  const ChdTrack* data_track() const { return data_track_; }
  uint32_t hunk_bytes() const { return hunk_bytes_; }
  uint32_t hunk_count() const { return hunk_count_; }
  // The reason of the last failed read.
  const std::string& error() const { return error_; }

  // The 2448 bytes of absolute frame f, valid until the next read; null on failure.
  const uint8_t* read_frame(uint32_t f);
  // Frame i of the track, counted from its first stored frame, as 2352 bytes: audio samples
  // little-endian, a cooked Mode 1 frame rebuilt into its complete raw sector.
  bool read_track_frame(const ChdTrack& track, uint32_t i, std::span<uint8_t, kRawSectorBytes> out);

  uint32_t sector_count() const override;
  bool read_sector(uint32_t n, std::span<uint8_t, kUserSectorBytes> out) override;

 private:
  ChdDisc() = default;
  static std::unique_ptr<ChdDisc> read_disc(std::unique_ptr<ChdFile> chd, std::string& error);
  bool read_tracks(std::string& error);
  const uint8_t* read_stored_frame(const ChdTrack& track, uint32_t i);

  std::unique_ptr<ChdFile> chd_;
  std::vector<ChdTrack> tracks_;
  const ChdTrack* data_track_ = nullptr;
  uint32_t hunk_bytes_ = 0;
  uint32_t hunk_count_ = 0;
  uint32_t frames_per_hunk_ = 0;
  std::vector<uint8_t> hunk_buffer_;
  std::optional<uint32_t> cached_hunk_;
  ChdError cached_error_ = ChdError::kNone;  // the cached hunk's read: its data or its failure
  std::string error_;
};

std::unique_ptr<ChdDisc> open_chd(const std::string& path, std::string& error);
// The same for a whole image held in memory.
std::unique_ptr<ChdDisc> open_chd_image(std::string bytes, std::string& error);

}  // namespace kelvarn::cd
