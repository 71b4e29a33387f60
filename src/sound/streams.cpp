// PCM streams: looping sample buffers that the game refills, each played on one slot (mono) or
// two started together (stereo, the right half of the buffer behind the left). While a stream
// plays its slots are out of the note allocation. Every eighth driver tick the driver reports
// which 4,096-sample part of each stream its left slot plays.
#include "sound/sound_system.h"

namespace kelvarn::sound {

namespace {

constexpr uint8_t kInUse = 0x80;
constexpr uint32_t kStreamMeters = 0x7A0;  // stream k at 0x7A0 + 2k
constexpr uint32_t kReportMask = 0x482, kReportFlag = 0x481, kReportEnable = 0x480;
constexpr uint8_t kMeterTicks = 8;

}  // namespace

void SoundSystem::program_stream_slot(uint32_t slot, uint32_t start, bool pcm8, uint16_t length, const StreamLevels& levels) {
  const uint32_t reg = 32 * slot;
  chip.write_reg8(reg, 0x10);
  chip.write_reg16(reg + 4, 0);
  chip.write_reg32(reg, uint32_t(0x20 | (pcm8 ? 0x10 : 0)) << 16 | (start & 0xFFFFF));
  chip.write_reg8(reg + 12, 0);
  chip.write_reg8(reg + 13, levels.total_level);
  chip.write_reg16(reg + 14, 0);
  chip.write_reg16(reg + 18, 0);
  chip.write_reg16(reg + 6, uint16_t(length - 1));
  chip.write_reg32(reg + 8, 0x001F001F);
  chip.write_reg8(reg + 21, levels.effect_send);
  chip.write_reg16(reg + 16, levels.pitch);
}

void SoundSystem::set_stream_direct_sends(uint8_t stream, uint8_t send) {
  const std::array<uint8_t, 2>& entry = stream_slots[stream];
  const bool stereo = (entry[1] & kInUse) != 0;
  uint8_t sends[2];
  if (stereo) {
    sends[0] = uint8_t((send & 0xE0) | (effects_bypassed() ? 0 : 15));
    sends[1] = uint8_t(sends[0] | 0x10);
  } else {
    sends[0] = send;
  }
  for (uint32_t i = 0; i < (stereo ? 2u : 1u); ++i) {
    const uint32_t slot = entry[i] & 31;
    chip.write_reg8(32 * slot + 22, sends[i]);
    voices[slot].send = sends[i];
  }
}

void SoundSystem::mark_stream_slot(uint8_t stream, uint32_t side, bool in_use) {
  uint8_t& entry = stream_slots[stream][side];
  VoiceState& voice = voices[entry & 31];
  if (in_use) {
    entry |= kInUse;
    voice.stream_mark = uint8_t(stream | 0x80);
  } else if (entry & kInUse) {
    entry &= uint8_t(~kInUse);
    voice.stream_mark = 0;
  }
}

// Command 0x85: a stream and format, b direct send, c-d start address / 16, e-f length in
// samples, g-h pitch, i and j the effect sends of the left and right slot, k total level.
void SoundSystem::start_stream(const uint8_t* a) {
  const uint8_t k = a[0] & 7;
  const bool pcm8 = (a[0] & 0x10) != 0, stereo = (a[0] & 0x80) != 0;
  const uint32_t start = uint32_t(a[2]) * 4096 + uint32_t(a[3]) * 16;
  const uint16_t length = uint16_t(a[4] << 8 | a[5]);
  const uint16_t pitch = uint16_t(a[6] << 8 | a[7]);
  mark_stream_slot(k, 0, true);
  mark_stream_slot(k, 1, stereo);
  const uint32_t left = stream_slots[k][0] & 31, right = stream_slots[k][1] & 31;
  program_stream_slot(left, start, pcm8, length, {a[10], a[8], pitch});
  if (!stereo) {
    set_stream_direct_sends(k, effects_bypassed() ? a[1] & 0xF0 : a[1]);
    return chip.write_reg8(32 * left, 0x18);
  }
  program_stream_slot(right, start + (pcm8 ? length : 2u * length), pcm8, length, {a[10], a[9], pitch});
  set_stream_direct_sends(k, a[1]);
  chip.write_reg8(32 * left, 0x08);
  chip.write_reg8(32 * right, 0x18);
}

void SoundSystem::stop_stream(uint8_t stream) {
  for (uint32_t side = 0; side < 2; ++side) {
    if (!(stream_slots[stream][side] & kInUse)) continue;
    mark_stream_slot(stream, side, false);
    key_off_slot(32 * (stream_slots[stream][side] & 31));
  }
}

// Command 0x8A: a stream, b direct send, c-d pitch, e and f effect sends, g total level.
void SoundSystem::update_stream(const uint8_t* a) {
  const uint8_t k = a[0] & 7;
  const std::array<uint8_t, 2>& entry = stream_slots[k];
  if (!(entry[0] & kInUse)) return;
  const bool stereo = (entry[1] & kInUse) != 0;
  set_stream_direct_sends(k, stereo || !effects_bypassed() ? a[1] : a[1] & 0xE0);
  for (uint32_t side = 0; side < (stereo ? 2u : 1u); ++side) {
    const uint32_t reg = 32 * (entry[side] & 31);
    chip.write_reg8(reg + 13, a[6]);
    chip.write_reg16(reg + 16, uint16_t(a[2] << 8 | a[3]));
    chip.write_reg8(reg + 21, a[4 + side]);
  }
}

void SoundSystem::stream_meters() {
  if (stream_meter_countdown != 0) {
    --stream_meter_countdown;
    return;
  }
  stream_meter_countdown = kMeterTicks - 1;
  uint8_t changed = 0;
  for (uint8_t k = 0; k < 8; ++k) {
    const uint32_t at = kStreamMeters + 2 * k;
    if (!(stream_slots[k][0] & kInUse)) {
      wr8(at, 0);
      continue;
    }
    const uint8_t m = uint8_t((chip.slots[stream_slots[k][0] & 31].pos >> 12) & 15);
    if (m == rd8(at)) continue;
    wr8(at, m);
    changed |= uint8_t(1 << k);
  }
  if ((rd8(kReportEnable) & 0x80) && changed != 0) {
    wr8(kReportMask, changed);
    wr8(kReportFlag, 1);
  }
}

}  // namespace kelvarn::sound
