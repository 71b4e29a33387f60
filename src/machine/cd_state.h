#pragma once
// The CD drive as the game sees it: the table of contents and the CD audio play state.
// The drive has no timing of its own: the native CD routines set the play state and the
// V-Blank-IN step advances the position by one field's worth of sectors.
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace kelvarn::orv {

// Frame addresses (FAD) count sectors at 75 a second; the disc's first sector is FAD 150.
struct CdState {
  struct TocEntry {
    uint32_t start = 0;  // first FAD of the track
    uint32_t end = 0;    // first FAD after the track; 0 when the disc has no such track

    bool operator==(const TocEntry&) const = default;
  };
  static constexpr uint8_t kPlaying = 3;
  static constexpr uint8_t kPaused = 1;  // paused or stopped
  static constexpr uint8_t kRepeatForever = 15;

  std::array<TocEntry, 100> toc{};  // indexed by track number, 1 to 99 used
  uint8_t status = kPaused;
  uint8_t track = 1;
  uint8_t index = 1;
  uint8_t repeat = 0;  // how many more times the range plays again; 15 endlessly
  uint32_t position = 150;
  uint32_t repeat_start = 150;
  uint32_t end = 150;
  uint32_t fraction = 0;  // part of a sector already played, in 1/60000 sectors

  bool operator==(const CdState&) const = default;
};

// One track of the disc image as the table of contents needs it.
struct CdTrackLayout {
  int number = 0;            // track number; only 1 to 99 enter the table
  uint32_t frames = 0;       // frames of the track in the image
  uint32_t pregap = 0;       // pregap frames
  std::string pregap_type;   // a type beginning with "V" means the pregap is stored in the image
};

// Table of contents from the image's tracks in image order, with the running FAD from 150.
std::array<CdState::TocEntry, 100> toc_from_tracks(std::span<const CdTrackLayout> tracks);

// One field of CD audio play: advances position by 75 sectors a second, ends or repeats the
// range at its end and follows the track the position is in. Does nothing unless playing.
void advance_cd_play(CdState& cd);

// The last track whose frames hold the frame address; the current track when none does.
uint8_t cd_track_at(const CdState& cd, uint32_t fad);

// Sets the current track to the last track whose frames hold the position; unchanged when none does.
void update_cd_track(CdState& cd);

}  // namespace kelvarn::orv
