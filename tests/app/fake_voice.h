#pragma once
// A voice that keeps what the sound output queues on it: the bytes of each buffer (copied when
// queued), the buffers' addresses, and the calls it got, in a log it may share with another voice.
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/audio_voice.h"
#include "app/faudio_audio.h"

namespace kelvarn::app {

class FakeVoice final : public AudioVoice {
 public:
  FakeVoice(std::string name, std::shared_ptr<std::vector<std::string>> log) : name_(std::move(name)), log_(log) {}

  uint32_t queued() override { return uint32_t(queue.size()); }
  void submit(const uint8_t* bytes, uint32_t size) override {
    submitted.emplace_back(bytes, bytes + size);
    addresses.push_back(bytes);
    queue.push_back(submitted.size() - 1);
  }
  void flush() override {
    queue.clear();
    ++flushes;
  }
  void start() override { log_->push_back(name_ + " start"); }
  void stop() override { log_->push_back(name_ + " stop"); }
  void set_ratio(float r) override { ratio = r; }
  void set_matrix(std::span<const float> levels, uint32_t outputs) override {
    matrix.assign(levels.begin(), levels.end());
    matrix_outputs = outputs;
    ++matrix_sets;
  }

  // Plays the oldest queued buffers.
  void play(size_t count) {
    while (count-- && !queue.empty()) queue.pop_front();
  }
  // Pretends that count buffers are queued.
  void hold(size_t count) { queue.assign(count, size_t(-1)); }

  std::vector<std::vector<uint8_t>> submitted;
  std::vector<const uint8_t*> addresses;
  std::deque<size_t> queue;  // indexes into submitted; -1 for a held buffer
  uint32_t flushes = 0;
  float ratio = 1.0f;
  std::vector<float> matrix;
  uint32_t matrix_outputs = 0;
  uint32_t matrix_sets = 0;

 private:
  std::string name_;
  std::shared_ptr<std::vector<std::string>> log_;
};

// The sound output over two fake voices.
struct FakeAudio {
  explicit FakeAudio(cd::ChdDisc* disc = nullptr, uint32_t output_channels = 2)
      : log(std::make_shared<std::vector<std::string>>()) {
    auto cdda_voice = std::make_unique<FakeVoice>("cdda", log);
    auto sound_voice = std::make_unique<FakeVoice>("sound", log);
    cdda = cdda_voice.get();
    sound = sound_voice.get();
    audio = std::make_unique<FaudioAudio>(disc, std::move(cdda_voice), std::move(sound_voice), output_channels);
  }

  std::shared_ptr<std::vector<std::string>> log;
  FakeVoice* cdda = nullptr;
  FakeVoice* sound = nullptr;
  std::unique_ptr<FaudioAudio> audio;
};

}  // namespace kelvarn::app
