#pragma once
// One CD track as the image's track metadata describes it.
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvarn::cd {

struct ChdTrack {
  int32_t number = 0;      // TRACK
  std::string type;        // TYPE, e.g. "MODE1", "MODE1_RAW", "AUDIO"
  uint32_t frames = 0;     // FRAMES: frames stored in the image, a stored pregap included
  uint32_t pregap = 0;     // PREGAP
  std::string pgtype;      // PGTYPE; beginning with 'V' when the pregap's frames are stored
  uint32_t start_frame = 0;  // first frame of the track in the image
  uint32_t disc_lba = 0;     // disc address of the track's first stored frame (0 = FAD 150)

  bool pregap_stored() const { return !pgtype.empty() && pgtype[0] == 'V'; }
  // A Mode 1 track stored as 2048-byte user data ("MODE1", or the cue form "MODE1/2048"), with
  // no sync, header or parity in its frames.
  bool cooked_mode1() const { return type == "MODE1" || type == "MODE1/2048"; }
};

// Parses the text of one track entry ("TRACK:1 TYPE:MODE1_RAW SUBTYPE:NONE FRAMES:1000 ...")
// into `track`, leaving its positions alone: words without ':' are ignored, a repeated key keeps
// its last value, absent numbers are 0 and absent texts empty. False, with a message in error,
// for a number that is not an unsigned decimal fitting 32 bits (31 for TRACK).
bool parse_track_metadata(std::string_view text, ChdTrack& track, std::string& error);

}  // namespace kelvarn::cd
