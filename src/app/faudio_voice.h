#pragma once
// A source voice of FAudio behind the sound output's voice seam.
#include <memory>

#include "app/audio_voice.h"

struct FAudio;
struct FAudioVoice;

namespace kelvarn::app {

class FaudioVoice final : public AudioVoice {
 public:
  // A 16-bit stereo 44.1 kHz voice into the mastering voice, or null.
  static std::unique_ptr<FaudioVoice> create(FAudio* engine, FAudioVoice* mastering);
  ~FaudioVoice() override;
  FaudioVoice(const FaudioVoice&) = delete;
  FaudioVoice& operator=(const FaudioVoice&) = delete;

  uint32_t queued() override;
  void submit(const uint8_t* bytes, uint32_t size) override;
  void flush() override;
  void start() override;
  void stop() override;
  void set_ratio(float ratio) override;
  void set_matrix(std::span<const float> levels, uint32_t outputs) override;

 private:
  FaudioVoice(FAudioVoice* voice, FAudioVoice* mastering) : voice_(voice), mastering_(mastering) {}

  FAudioVoice* voice_;
  FAudioVoice* mastering_;
};

}  // namespace kelvarn::app
