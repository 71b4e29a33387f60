#pragma once
// The sound output on FAudio: the sound processor's samples and the CD audio in two voices.
// FAudio reads a queued buffer on its own thread until it has played it, so each voice keeps one
// buffer more than it ever queues (7 of 8, 15 of 16) and never refills one still queued.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/audio_voice.h"
#include "app/host_audio.h"
#include "cd/cd_sector.h"

struct FAudio;
struct FAudioVoice;

namespace kelvarn::orv {
struct CdState;
}

namespace kelvarn::app {

class FaudioAudio final : public HostAudio {
 public:
  static constexpr uint32_t kSoundBuffers = 8;
  static constexpr uint32_t kSoundFrames = 2048;  // stereo frames a sound buffer holds
  static constexpr uint32_t kCddaBuffers = 16;    // one CD frame each
  // The CD audio runs this many frames ahead of the drive's position...
  static constexpr uint32_t kCddaAhead = 6;
  // ...and starts again at the position when it is more than this many frames away.
  static constexpr uint32_t kCddaSlack = 30;

  // Without voices until create_faudio; CD audio from disc (not owned, may be null).
  explicit FaudioAudio(cd::ChdDisc* disc) : disc_(disc) {}
  // Over ready voices (the CD voice first) into a mastering voice of output_channels channels.
  FaudioAudio(cd::ChdDisc* disc, std::unique_ptr<AudioVoice> cdda_voice, std::unique_ptr<AudioVoice> sound_voice,
              uint32_t output_channels);
  ~FaudioAudio() override;
  FaudioAudio(const FaudioAudio&) = delete;
  FaudioAudio& operator=(const FaudioAudio&) = delete;

  // The engine, the mastering voice and both voices, started; false with the reason in error.
  bool create_faudio(std::string& error);

  void push_field(orv::Machine& machine) override;
  void set_paused(bool paused) override;
  void set_rate(double ratio) override;
  AudioCounters counters() const override { return counters_; }

  // ----- CD audio (cdda_feed.cpp) -----
  // The CD voice's levels from the sound processor's register image, when the mastering voice
  // has 2 to 8 channels.
  void set_cdda_matrix(std::span<const uint8_t> registers);
  // Queues the CD frames from the drive's position up to kCddaAhead ahead, within the play.
  void feed_cdda(const orv::CdState& cd);

 private:
  // Fills the buffer with the frame at fad of the track playing there, or with silence.
  void read_cdda_frame(const orv::CdState& cd, uint32_t fad, std::span<uint8_t, cd::kRawSectorBytes> out);

  cd::ChdDisc* disc_;
  FAudio* engine_ = nullptr;
  FAudioVoice* mastering_ = nullptr;
  std::unique_ptr<AudioVoice> cdda_voice_;
  std::array<std::array<uint8_t, cd::kRawSectorBytes>, kCddaBuffers> cdda_buffers_{};
  uint64_t cdda_index_ = 0;
  uint32_t cdda_next_ = 0;     // next CD frame address to queue
  bool cdda_pending_ = false;  // something was queued on the CD voice since the last flush
  std::unique_ptr<AudioVoice> sound_voice_;
  std::array<std::array<int16_t, kSoundFrames * 2>, kSoundBuffers> sound_buffers_{};
  uint64_t sound_index_ = 0;
  bool sound_started_ = false;
  uint32_t output_channels_ = 2;
  AudioCounters counters_;
};

}  // namespace kelvarn::app
