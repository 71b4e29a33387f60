/*
 * Opens a CHD image as a CD and serves its frames, raw sectors and user data. Both open functions
 * hand the opened file to read_disc, which checks the geometry, lays out the tracks and picks the
 * data track. Reads then go from track to stored frame to hunk, and end in read_frame, which keeps
 * one decoded hunk. Opening reports failures through the caller's string, while later reads leave
 * theirs in error_.
 */
#include "cd/chd_disc.h"

#include <algorithm>
#include <cstring>

namespace kelvarn::cd {
namespace {

// A track entry is short text; the reader looks at no more than this of it.
constexpr size_t kMaxTrackText = 255;
constexpr uint32_t kFirstFad = 150;

}  // namespace

std::unique_ptr<ChdDisc> open_chd(const std::string& path, std::string& error) {
  ChdError chd_error = ChdError::kNone;
  std::unique_ptr<ChdFile> chd = ChdFile::open(path, chd_error);
  if (!chd) {
    error = "cannot open " + path + ": " + chd_error_string(chd_error);
    return nullptr;
  }
  return ChdDisc::read_disc(std::move(chd), error);
}

std::unique_ptr<ChdDisc> open_chd_image(std::string bytes, std::string& error) {
  ChdError chd_error = ChdError::kNone;
  std::unique_ptr<ChdFile> chd = ChdFile::open_image(std::move(bytes), chd_error);
  if (!chd) {
    error = std::string("cannot open the image: ") + chd_error_string(chd_error);
    return nullptr;
  }
  return ChdDisc::read_disc(std::move(chd), error);
}

// Returns a disc only when all checks pass; on failure the partly built disc and the file it owns
// are released together.
std::unique_ptr<ChdDisc> ChdDisc::read_disc(std::unique_ptr<ChdFile> chd, std::string& error) {
  std::unique_ptr<ChdDisc> disc(new ChdDisc);
  disc->chd_ = std::move(chd);
  const ChdHeader& header = disc->chd_->header();
  disc->hunk_bytes_ = header.hunk_bytes;
  disc->hunk_count_ = header.hunk_count;
  // Whole frames in each hunk mean that no frame straddles two hunks, which read_frame relies on.
  if (header.hunk_bytes % kChdFrameBytes != 0) {
    error = "hunk size " + std::to_string(header.hunk_bytes) + " is not a whole number of CD frames";
    return nullptr;
  }
  disc->frames_per_hunk_ = header.hunk_bytes / kChdFrameBytes;
  disc->hunk_buffer_.assign(header.hunk_bytes, 0);
  if (!disc->read_tracks(error)) return nullptr;
  auto data = std::find_if(disc->tracks_.begin(), disc->tracks_.end(),
                           [](const ChdTrack& t) { return t.type.size() >= 5 && t.type.compare(0, 5, "MODE1") == 0; });
  // This points into tracks_, so the list must not grow or be reordered from here on. The first
  // track whose type begins with MODE1 is taken, and a disc without one still opens.
  disc->data_track_ = data == disc->tracks_.end() ? nullptr : &*data;
  return disc;
}

bool ChdDisc::read_tracks(std::string& error) {
  uint64_t total = 0;     // frames in the image so far, each track padded to 4 frames
  uint64_t next_fad = kFirstFad;
  std::vector<uint8_t> raw;
  // Entries are asked for by rising index until the file reports that there are no more; any other
  // error ends the opening.
  for (uint32_t index = 0;; ++index) {
    ChdError e = chd_->read_metadata(kMetadataTagCdTrack, index, kMaxTrackText, raw);
    if (e == ChdError::kMetadataNotFound) break;
    if (e != ChdError::kNone) {
      error = std::string("cannot read the track metadata: ") + chd_error_string(e);
      return false;
    }
    std::string_view text(reinterpret_cast<const char*>(raw.data()), raw.size());
    text = text.substr(0, text.find('\0'));
    ChdTrack track;
    if (!parse_track_metadata(text, track, error)) return false;
    // Keeps the later subtractions of a stored pregap from the frame count from wrapping below
    // zero.
    if (track.pregap > track.frames) {
      error = "track " + std::to_string(track.number) + " has a pregap of " + std::to_string(track.pregap) +
              " frames, more than its " + std::to_string(track.frames) + " frames";
      return false;
    }
    track.start_frame = uint32_t(total);
    // Rounds up to a multiple of 4, so a track of 301 frames takes 304 in the image and the next
    // start_frame moves by 304.
    total += (uint64_t(track.frames) + 3) & ~uint64_t(3);
    // Disc addresses run on from track to track, as in the table of contents, which leaves out
    // track numbers outside 1 to 99.
    track.disc_lba = uint32_t(next_fad + (track.pregap_stored() ? 0 : track.pregap) - kFirstFad);
    // A stored pregap is already part of frames and must not be added twice. With 1000 frames and
    // a pregap of 150, the first track moves next_fad from 150 to 1150 if the pregap is stored
    // (disc_lba 0), or to 1300 if it is not (disc_lba 150).
    if (track.number >= 1 && track.number <= 99) next_fad += uint64_t(track.pregap) + track.frames -
                                                             (track.pregap_stored() ? track.pregap : 0);
    tracks_.push_back(std::move(track));
  }
  if (tracks_.empty()) {
    error = "no CHT2 track metadata (not a CD image?)";
    return false;
  }
  // The padded total must account for the whole image exactly.
  if (total * kChdFrameBytes != chd_->header().logical_bytes) {
    error = "track layout (" + std::to_string(total) + " frames) does not match the logical size";
    return false;
  }
  return true;
}

// The returned pointer leads into hunk_buffer_ and holds only until a later call loads another
// hunk, so callers copy what they need at once.
const uint8_t* ChdDisc::read_frame(uint32_t f) {
  const uint32_t hunk = f / frames_per_hunk_;
  if (hunk >= hunk_count_) {
    error_ = "frame " + std::to_string(f) + " is past the end of the disc";
    return nullptr;
  }
  // A hunk that does not decode fails the same way again, so its failure is kept like its data;
  // only a failed host read is tried again.
  if (cached_hunk_ != hunk) {
    cached_error_ = chd_->read_hunk(hunk, hunk_buffer_);
    // The read was given the shared buffer, so the old hunk number no longer describes it,
    // whatever the result.
    cached_hunk_.reset();
    if (cached_error_ != ChdError::kReadError) cached_hunk_ = hunk;
  }
  if (cached_error_ != ChdError::kNone) {
    error_ = "hunk " + std::to_string(hunk) + ": " + chd_error_string(cached_error_);
    return nullptr;
  }
  return hunk_buffer_.data() + size_t(f % frames_per_hunk_) * kChdFrameBytes;
}

// The index counts from the track's first stored frame, including a stored pregap. The bound is
// the unpadded length, so padding frames cannot be reached.
const uint8_t* ChdDisc::read_stored_frame(const ChdTrack& track, uint32_t i) {
  if (i >= track.frames) {
    error_ = "frame " + std::to_string(i) + " is past the end of track " + std::to_string(track.number);
    return nullptr;
  }
  return read_frame(track.start_frame + i);
}

bool ChdDisc::read_track_frame(const ChdTrack& track, uint32_t i, std::span<uint8_t, kRawSectorBytes> out) {
  const uint8_t* frame = read_stored_frame(track, i);
  if (!frame) return false;
  if (track.type == "AUDIO") {
    // The image keeps CD audio big-endian; callers get the little-endian samples of a CD.
    for (size_t b = 0; b < kRawSectorBytes; b += 2) {
      out[b] = frame[b + 1];
      out[b + 1] = frame[b];
    }
  } else if (track.cooked_mode1()) {
    // A cooked frame holds no header, sync or parity, so the full sector is made from its address.
    // At disc_lba 0, frame 0 gets the header time 00:02:00.
    build_mode1_sector(track.disc_lba + i, std::span<const uint8_t, kUserSectorBytes>(frame, kUserSectorBytes), out);
  } else {
    std::memcpy(out.data(), frame, kRawSectorBytes);
  }
  return true;
}

uint32_t ChdDisc::sector_count() const {
  if (!data_track_) return 0;
  // With 1000 frames and a stored pregap of 150 this gives 850, and read_sector(0) then reads
  // stored frame 150.
  return data_track_->frames - (data_track_->pregap_stored() ? data_track_->pregap : 0);
}

bool ChdDisc::read_sector(uint32_t n, std::span<uint8_t, kUserSectorBytes> out) {
  if (!data_track_) {
    error_ = "the disc has no MODE1 data track";
    return false;
  }
  const uint32_t skip = data_track_->pregap_stored() ? data_track_->pregap : 0;
  if (n >= sector_count()) {
    // Widened to 64 bits because n is out of range here and the sum could overflow. After this
    // test n + skip is below the track's frame count, so the 32-bit sum further down is fine.
    error_ = "frame " + std::to_string(uint64_t(n) + skip) + " is past the end of track " +
             std::to_string(data_track_->number);
    return false;
  }
  const uint8_t* frame = read_stored_frame(*data_track_, n + skip);
  if (!frame) return false;
  // A cooked track stores only the user data, at the start of each frame; a raw one the whole
  // sector, whose header must say Mode 1.
  if (data_track_->cooked_mode1()) {
    std::memcpy(out.data(), frame, kUserSectorBytes);
    return true;
  }
  if (frame[15] != 1) {
    error_ = "sector " + std::to_string(n) + " is not MODE1";
    return false;
  }
  // User data starts after the 12-byte sync and the 4-byte header, whose last byte is the mode
  // tested above.
  std::memcpy(out.data(), frame + 16, kUserSectorBytes);
  return true;
}

}  // namespace kelvarn::cd
