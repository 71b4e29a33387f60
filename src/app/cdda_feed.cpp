// The CD audio voice: its levels from the sound processor's CD inputs, and the frames of the
// track the drive plays, queued a few frames ahead of the drive's position.
#include <algorithm>
#include <array>

#include "app/cdda_levels.h"
#include "app/faudio_audio.h"
#include "cd/chd_disc.h"
#include "machine/cd_state.h"

namespace kelvarn::app {

namespace {

constexpr uint32_t kCddaQueueLimit = FaudioAudio::kCddaBuffers - 1;

}  // namespace

void FaudioAudio::set_cdda_matrix(std::span<const uint8_t> registers) {
  const auto levels = cdda_levels(registers);
  if (!levels || output_channels_ < 2 || output_channels_ > 8) return;
  // Two source columns per output row; rows beyond left and right stay silent.
  std::array<float, 16> matrix{};
  std::copy(levels->begin(), levels->end(), matrix.begin());
  cdda_voice_->set_matrix(std::span(matrix).first(size_t(output_channels_) * 2), output_channels_);
}

void FaudioAudio::feed_cdda(const orv::CdState& cd) {
  const bool playing = cd.status == orv::CdState::kPlaying;
  // In 64 bits: the drive's position is whatever the game asked for.
  const uint64_t position = cd.position, next = cdda_next_;
  if (!playing || next > position + kCddaSlack || position > next + kCddaSlack) {
    if (cdda_pending_) {
      cdda_voice_->flush();
      cdda_pending_ = false;
      if (playing) ++counters_.cdda_flushes;
    }
    cdda_next_ = cd.position;
    if (!playing) {
      counters_.cdda_queued = 0;
      return;
    }
  }
  counters_.cdda_queued = cdda_voice_->queued();
  while (uint64_t(cdda_next_) < position + kCddaAhead && cdda_next_ < cd.end &&
         counters_.cdda_queued < kCddaQueueLimit) {
    auto& buffer = cdda_buffers_[cdda_index_];
    read_cdda_frame(cd, cdda_next_, buffer);
    cdda_voice_->submit(buffer.data(), uint32_t(buffer.size()));
    ++cdda_next_;
    cdda_pending_ = true;
    cdda_index_ = (cdda_index_ + 1) % kCddaBuffers;
    counters_.cdda_queued = cdda_voice_->queued();
  }
}

void FaudioAudio::read_cdda_frame(const orv::CdState& cd, uint32_t fad, std::span<uint8_t, cd::kRawSectorBytes> out) {
  const uint8_t number = orv::cd_track_at(cd, fad);
  if (disc_ && number < cd.toc.size()) {
    const auto& tracks = disc_->tracks();
    const auto track = std::find_if(tracks.begin(), tracks.end(),
                                    [&](const cd::ChdTrack& t) { return t.number == number && t.type == "AUDIO"; });
    if (track != tracks.end()) {
      // The drive's addresses count from the track's first frame after its pregap; the image's
      // frames from its first stored frame, a stored pregap included.
      const int64_t base = int64_t(cd.toc[number].start) - (track->pregap_stored() ? track->pregap : 0);
      const int64_t index = int64_t(fad) - base;
      if (index >= 0 && index < int64_t(track->frames) && disc_->read_track_frame(*track, uint32_t(index), out))
        return;
    }
  }
  std::fill(out.begin(), out.end(), uint8_t(0));
}

}  // namespace kelvarn::app
