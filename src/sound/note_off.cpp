// A note-off: single-note mode's key stack, then the release of the note's sounding voices
// (held on while the sustain pedal is down), each becoming the most recently freed voice.
#include "sound/sound_system.h"
#include "sound/voice_math.h"

namespace kelvarn::sound {

void SoundSystem::note_off(uint8_t channel, uint8_t key) {
  ChannelState& c = channels[channel];
  uint8_t* stack = c.note_stack;
  if (c.mode & 0x80) {
    if (stack[0] == 0) return set_bits(kFlagsA, 0x01);
    if (key != stack[0]) {
      if (key == stack[1]) {
        stack[1] = stack[2];
        stack[2] = 0;
      }
      return set_bits(kFlagsA, 0x01);
    }
    if (stack[1] != 0) {
      // The voices move back to the older key, which note_on pushes again.
      const uint8_t older = stack[1];
      stack[0] = stack[2];
      stack[1] = stack[2] = 0;
      return note_on(channel, older, c.stack_velocity);
    }
    stack[0] = 0;
  }
  const uint32_t sounding = 32u - free_voices;
  if (sounding == 0) set_bits(kFlagsA, 0x04);
  const uint16_t first = release_cursor;
  for (uint32_t i = 0; i < sounding; ++i) {
    const uint32_t position = (first + i) % 32;
    const uint32_t v = voice_order[position];
    if (!note_voice(v) || !plays_on(v, channel) || voices[v].key != key || !(voices[v].state & kSounding)) continue;
    voices[v].state &= uint8_t(~kKeyHeld);
    if (c.mode & 0x40) continue;
    release_voice(position);
  }
  animators_note_off(channel);
}

void SoundSystem::key_off_slot(uint32_t reg) { chip.write_reg8(reg, uint8_t((chip.regs[reg] & 7) | 0x10)); }

// Keys off the voice at a ring position among the sounding ones and moves it to the release
// cursor, which passes it: it becomes the most recently freed voice.
void SoundSystem::release_voice(uint32_t position) {
  const uint16_t voice = voice_order[position];
  VoiceState& v = voices[voice];
  v.state &= uint8_t(~kSounding);
  ++free_voices;
  if ((v.flags & kPitchEnvelopeOn) && v.envelope_segment != 0) envelope_release(v);
  key_off_slot(32u * voice);
  for (uint32_t p = position; p != release_cursor; p = (p + 31) % 32) voice_order[p] = voice_order[(p + 31) % 32];
  voice_order[release_cursor] = voice;
  release_cursor = uint16_t((release_cursor + 1) % 32);
}

}  // namespace kelvarn::sound
