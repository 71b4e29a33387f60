// Voice pitch: the sequencer tick re-pitches a quarter of the voices for pitch bend, vibrato and
// pitch envelopes, and set_voice_pitch turns a pitch offset into the slot's octave and frequency.
#include "sound/pitch_tables.h"
#include "sound/sound_system.h"
#include "sound/voice_math.h"

namespace kelvarn::sound {

namespace {

// Wrapping sums of the vibrato's growing steps.
int32_t wrap_add(int32_t a, int64_t b) { return int32_t(uint32_t(a) + uint32_t(uint64_t(b))); }

}  // namespace

void SoundSystem::sequencer_tick() {
  pitch_quarter = uint16_t((pitch_quarter + 256) & 0x3FF);
  const uint32_t first = pitch_quarter / 32;
  for (uint32_t voice = first; voice < first + 8; ++voice) {
    VoiceState& v = voices[voice];
    if (!note_voice(voice) || v.layer == 0) continue;
    int32_t p = channels[(v.group_key / 512) * 16 + v.channel].bend;
    if (v.flags & kVibratoOn) p += vibrato_tick(v) >> 16;
    if (v.flags & kPitchEnvelopeOn) p += envelope_tick(v) >> 16;
    if (uint16_t(p) != v.last_pitch) set_voice_pitch(voice, int16_t(p));
  }
}

// One sequencer tick of four time units: a triangle whose step flips at every half period, its
// size growing while turns remain.
int32_t SoundSystem::vibrato_tick(VoiceState& v) {
  if (v.vibrato_delay > 0) {
    v.vibrato_delay = uint16_t(v.vibrato_delay > 4 ? v.vibrato_delay - 4 : 0);
    return v.vibrato_value;
  }
  v.vibrato_counter = uint16_t(v.vibrato_counter - 4);
  if (int16_t(v.vibrato_counter) >= 0) {
    v.vibrato_value = wrap_add(v.vibrato_value, int64_t(v.vibrato_step) * 4);
    return v.vibrato_value;
  }
  const int64_t before_turn = v.vibrato_counter & 3;
  v.vibrato_counter = uint16_t(v.vibrato_counter + v.vibrato_half_period);
  int32_t growth = 0;
  if (v.vibrato_turns > 0) {
    growth = v.vibrato_growth;
    --v.vibrato_turns;
    v.vibrato_growth = wrap_add(0, -int64_t(v.vibrato_growth));
  }
  const int32_t old_step = v.vibrato_step;
  v.vibrato_step = wrap_add(wrap_add(0, -int64_t(old_step)), -int64_t(growth));
  v.vibrato_value = wrap_add(v.vibrato_value, int64_t(old_step) * before_turn);
  v.vibrato_value = wrap_add(v.vibrato_value, int64_t(v.vibrato_step) * (4 - before_turn));
  return v.vibrato_value;
}

// Loads the segment after the current one from the envelope's rate and level bytes; returns
// true when both bytes are 0 (the new segment runs at once with the old step and target).
bool SoundSystem::envelope_load(VoiceState& v) {
  const uint32_t at = v.envelope_data + 2u * v.envelope_segment;
  ++v.envelope_segment;
  if (v.envelope_segment > 4) return false;
  uint8_t rate = rd8(at), level = rd8(at + 1);
  if (rate == 0) {
    if (level == 0) return true;
    rate = level;
    level = rd8(at + 2);
  }
  v.envelope_step = envelope_rate(rate);
  v.envelope_target = envelope_level(level);
  return false;
}

int32_t SoundSystem::envelope_tick(VoiceState& v) {
  switch (v.envelope_segment) {
    case 0: return 0;
    case 1:
      if (v.envelope_counter >= 4) {
        v.envelope_counter = uint16_t(v.envelope_counter - 4);
        return v.envelope_value;
      }
      v.envelope_counter = 0;
      if (!envelope_load(v)) return v.envelope_value;
      break;  // a segment without rate and level runs at once
    case 2: case 3: case 4: case 6: break;
    default: return v.envelope_value;
  }
  for (;;) {
    const int64_t next = int64_t(v.envelope_value) + v.envelope_step;
    const bool short_of = v.envelope_step >= 0 ? next < v.envelope_target : next > v.envelope_target;
    if (short_of) {
      v.envelope_value = int32_t(next);
      return v.envelope_value;
    }
    v.envelope_value = v.envelope_target;
    if (v.envelope_segment == 6) {
      v.envelope_segment = 7;
      return v.envelope_value;
    }
    if (!envelope_load(v) || v.envelope_segment > 4) return v.envelope_value;
  }
}

// The release segment moves toward the release level at the release rate.
void SoundSystem::envelope_release(VoiceState& v) {
  const uint8_t rate = rd8(v.envelope_data + 8);
  const int32_t target = envelope_level(rd8(v.envelope_data + 9));
  if ((rate & 127) == 0 || target == v.envelope_value) {
    v.envelope_segment = 7;
    return;
  }
  const int32_t step = envelope_rate(rate & 127);
  v.envelope_segment = 6;
  v.envelope_target = target;
  v.envelope_step = target > v.envelope_value ? step : -step;
}

// Offsets of 192 to 223 semitone steps above the octave table play as 191 (the top), 224 to 255
// (a wrap below the base key) as 0 (the bottom).
void SoundSystem::set_voice_pitch(uint32_t voice, int16_t offset) {
  VoiceState& v = voices[voice];
  v.last_pitch = uint16_t(offset);
  const int16_t p = int16_t(offset + int8_t(rd8(v.layer + 26)));
  uint32_t n = uint32_t(int32_t(v.key) - rd8(v.layer + 25) + (p >> 8) + 96) & 255;
  if (n >= 224)
    n = 0;
  else if (n >= 192)
    n = 191;
  const uint32_t octave = n / 12 - 8;
  const uint32_t note = n % 12;
  const uint16_t frequency = frequency_table()[(note * 128) | ((uint32_t(p) >> 1) & 127)];
  chip.write_reg16(32 * voice + 0x10, uint16_t((octave & 15) << 11 | frequency));
}

}  // namespace kelvarn::sound
