#include "sound/sound_system.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kelvarn::sound {

namespace {

// The engine layer descriptor table address 0x0007F000 and the value 0x00000800.
constexpr std::array<uint8_t, 8> kStartValues = {0x00, 0x07, 0xF0, 0x00, 0x00, 0x00, 0x08, 0x00};

}  // namespace

SoundSystem::SoundSystem(uint8_t* ram) : ram(ram), chip(ram) {}

void SoundSystem::sound_driver_start() {
  std::memcpy(ram + kStartBytes, kStartValues.data(), kStartValues.size());
  running = true;
}

void SoundSystem::sound_driver_stop() {
  running = false;
  chip.yolt_reset();
}

void SoundSystem::sound_driver_service() {
  if (!running) return;
  const bool handshake = (ram[kHandshake] & 0x80) != 0;
  if (handshake && (ram[kSoundBusy] & 0x80) == 0) return;
  for (uint32_t k = 0; k < kSlotCount; ++k) {
    uint8_t* slot = ram + kCommandSlots + k * kSlotSize;
    if (slot[0] == 0) continue;
    slot[0] = 0;
    slot[1] = 0;
  }
  if (handshake) ram[kSoundBusy] &= 0x7F;
}

void SoundSystem::sound_field_step(uint32_t count) {
  if (!running) {
    out.insert(out.end(), size_t(count) * 2, int16_t(0));
  } else {
    for (uint32_t i = 0; i < count; ++i) {
      const StereoSample sample = chip.yolt_sample();
      out.push_back(sample.left);
      out.push_back(sample.right);
    }
  }
  if (out.size() > kKeptValues) out.erase(out.begin(), out.end() - kKeptValues);
}

size_t SoundSystem::take_samples(int16_t* dest, size_t max_frames) {
  const size_t frames = std::min(max_frames, out.size() / 2);
  std::copy_n(out.begin(), frames * 2, dest);
  out.erase(out.begin(), out.begin() + frames * 2);
  return frames;
}

}  // namespace kelvarn::sound
