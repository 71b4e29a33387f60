/*
 * Puts FAudio's source voice calls behind AudioVoice. The voice gets one fixed format at creation,
 * takes buffers through submit until queued reports enough, and is destroyed with its wrapper.
 */
#include "app/faudio_voice.h"

#include <FAudio.h>

namespace kelvarn::app {

namespace {

// The ceiling is set when the voice is created, and FAudio clamps later ratios to it.
constexpr float kMaxRatio = 2.0f;

}  // namespace

std::unique_ptr<FaudioVoice> FaudioVoice::create(FAudio* engine, FAudioVoice* mastering) {
  FAudioWaveFormatEx format{};
  format.wFormatTag = FAUDIO_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = 44100;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 4;
  format.nAvgBytesPerSec = 44100 * 4;
  FAudioSourceVoice* voice = nullptr;
  if (FAudio_CreateSourceVoice(engine, &voice, &format, 0, kMaxRatio, nullptr, nullptr, nullptr) != 0) return nullptr;
  return std::unique_ptr<FaudioVoice>(new FaudioVoice(voice, mastering));
}

FaudioVoice::~FaudioVoice() { FAudioVoice_DestroyVoice(voice_); }

uint32_t FaudioVoice::queued() {
  FAudioVoiceState state{};
  FAudioSourceVoice_GetState(voice_, &state, FAUDIO_VOICE_NOSAMPLESPLAYED);
  return state.BuffersQueued;
}

// FAudio keeps the pointer rather than a copy, so the bytes must stay unchanged until played.
void FaudioVoice::submit(const uint8_t* bytes, uint32_t size) {
  FAudioBuffer buffer{};
  buffer.AudioBytes = size;
  buffer.pAudioData = bytes;
  FAudioSourceVoice_SubmitSourceBuffer(voice_, &buffer, nullptr);
}

void FaudioVoice::flush() { FAudioSourceVoice_FlushSourceBuffers(voice_); }

void FaudioVoice::start() { FAudioSourceVoice_Start(voice_, 0, FAUDIO_COMMIT_NOW); }

void FaudioVoice::stop() { FAudioSourceVoice_Stop(voice_, 0, FAUDIO_COMMIT_NOW); }

void FaudioVoice::set_ratio(float ratio) { FAudioSourceVoice_SetFrequencyRatio(voice_, ratio, FAUDIO_COMMIT_NOW); }

// The levels go output by output, left input then right, 2 * outputs in all: levels[3] is the
// right input's share of output 1.
void FaudioVoice::set_matrix(std::span<const float> levels, uint32_t outputs) {
  FAudioVoice_SetOutputMatrix(voice_, mastering_, 2, outputs, levels.data(), FAUDIO_COMMIT_NOW);
}

}  // namespace kelvarn::app
