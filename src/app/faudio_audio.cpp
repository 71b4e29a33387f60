/*
 * Plays the machine's sound and the disc's CD audio through two source voices feeding one FAudio
 * mastering voice. Unless voices are passed to the constructor, create_faudio must succeed before
 * any other call, since the rest use both voices unchecked. push_field hands over a field's
 * samples through a ring of buffers, then feeds the CD voice.
 */
#include "app/faudio_audio.h"

#include <FAudio.h>

#include "app/cdda_levels.h"
#include "app/faudio_voice.h"
#include "machine/machine.h"

namespace kelvarn::app {

namespace {

// One less than the ring holds, so the buffer about to be filled is never still queued: with 4
// buffers, at most 3 wait.
constexpr uint32_t kSoundQueueLimit = FaudioAudio::kSoundBuffers - 1;

}  // namespace

FaudioAudio::FaudioAudio(cd::ChdDisc* disc, std::unique_ptr<AudioVoice> cdda_voice,
                         std::unique_ptr<AudioVoice> sound_voice, uint32_t output_channels)
    : disc_(disc),
      cdda_voice_(std::move(cdda_voice)),
      sound_voice_(std::move(sound_voice)),
      output_channels_(output_channels) {}

FaudioAudio::~FaudioAudio() {
  // The source voices go first because they play into the mastering voice, which in turn belongs
  // to the engine.
  sound_voice_.reset();
  cdda_voice_.reset();
  if (mastering_) FAudioVoice_DestroyVoice(mastering_);
  if (engine_) FAudio_Release(engine_);
}

bool FaudioAudio::create_faudio(std::string& error) {
  if (FAudioCreate(&engine_, 0, FAUDIO_DEFAULT_PROCESSOR) != 0) {
    // Null tells the destructor there is nothing to release.
    engine_ = nullptr;
    error = "FAudioCreate failed";
    return false;
  }
  if (FAudio_CreateMasteringVoice(engine_, &mastering_, FAUDIO_DEFAULT_CHANNELS, FAUDIO_DEFAULT_SAMPLERATE, 0, 0,
                                  nullptr) != 0) {
    mastering_ = nullptr;
    error = "no audio output device";
    return false;
  }
  cdda_voice_ = FaudioVoice::create(engine_, mastering_);
  // Tried only after the first voice succeeds, so the one test below covers both.
  if (cdda_voice_) sound_voice_ = FaudioVoice::create(engine_, mastering_);
  if (!sound_voice_) {
    error = "CreateSourceVoice failed";
    return false;
  }
  FAudioVoiceDetails details{};
  FAudioVoice_GetVoiceDetails(mastering_, &details);
  output_channels_ = details.InputChannels;
  cdda_voice_->start();
  sound_voice_->start();
  return true;
}

void FaudioAudio::push_field(orv::Machine& machine) {
  set_cdda_matrix(sound_registers(machine.sound));
  auto& buffer = sound_buffers_[sound_index_];
  // Samples are taken even when the queue turns out to be full; they are then dropped, and the
  // same buffer is filled again next time.
  const size_t n = machine.sound.take_samples(buffer.data(), kSoundFrames);
  if (n > 0) {
    const uint32_t q = sound_voice_->queued();
    counters_.queued = q;
    if (q < kSoundQueueLimit) {
      // An empty queue before the first submit is normal and not counted.
      if (q == 0 && sound_started_) ++counters_.found_empty;
      // Each frame is 4 bytes, so 735 frames make 2940.
      sound_voice_->submit(reinterpret_cast<const uint8_t*>(buffer.data()), uint32_t(n * 4));
      sound_started_ = true;
      sound_index_ = (sound_index_ + 1) % kSoundBuffers;
      counters_.queued = q + 1;
    } else {
      ++counters_.dropped;
    }
  }
  feed_cdda(machine.cd);
}

void FaudioAudio::set_paused(bool paused) {
  if (paused) {
    cdda_voice_->stop();
    sound_voice_->stop();
  } else {
    cdda_voice_->start();
    sound_voice_->start();
  }
}

void FaudioAudio::set_rate(double ratio) {
  cdda_voice_->set_ratio(float(ratio));
  sound_voice_->set_ratio(float(ratio));
}

std::unique_ptr<HostAudio> make_audio(cd::ChdDisc* disc, std::string& error) {
  auto audio = std::make_unique<FaudioAudio>(disc);
  // On failure the destructor frees whatever had been created.
  if (!audio->create_faudio(error)) return nullptr;
  return audio;
}

}  // namespace kelvarn::app
