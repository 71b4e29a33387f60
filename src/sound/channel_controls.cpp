// Channel messages other than notes: controllers, program changes, pitch bend and the group pan.
#include "sound/sound_system.h"
#include "sound/voice_math.h"

namespace kelvarn::sound {

// Recomputes the level register of the channel's voices that follow its volume; the others keep
// theirs.
void SoundSystem::set_voice_levels(uint8_t channel) {
  const ChannelState& c = channels[channel];
  for (uint32_t v = 0; v < 32; ++v) {
    if (!note_voice(v) || !plays_on(v, channel) || !(voices[v].state & kLevelFollows)) continue;
    // The result is inverted, so full level writes 0: 128 * 128 - 1 = 16383, shifted to 255, gives
    // 0, while 64 * 128 gives 127 and writes 128. Both factors must be at least 1, since a product
    // of 0 would wrap.
    const uint32_t scaled = (uint32_t(voices[v].level) * c.combined_volume - 1) >> 6;
    chip.write_reg8(32 * v + 13, uint8_t(scaled ^ 255));
  }
}

// Replaces the low five bits of the register and keeps the top three, so pan must be 31 or less.
void SoundSystem::set_voice_pans(uint8_t channel, uint8_t pan) {
  for (uint32_t v = 0; v < 32; ++v) {
    if (!note_voice(v) || !plays_on(v, channel)) continue;
    const uint32_t reg = 32 * v + 22;
    chip.write_reg8(reg, uint8_t((chip.regs[reg] & 0xE0) | pan));
  }
}

void SoundSystem::control_change(uint8_t channel, uint8_t controller, uint8_t value) {
  ChannelState& c = channels[channel];
  switch (controller) {
    case 1:
      for (uint32_t v = 0; v < 32; ++v) {
        const uint32_t layer = voices[v].layer;
        if (layer == 0 || !plays_on(v, channel) || !(rd8(layer + 14) & 0x80)) continue;
        // From 64 up the layer's whole byte is written; below that only its bits 3 and 4 remain.
        chip.write_reg8(32 * v + 19, value >= 64 ? rd8(layer + 21) : rd8(layer + 21) & 0x18);
      }
      return;
    case 7:
    case 11:
      (controller == 7 ? c.volume : c.expression) = uint8_t(value + 1);
      // Both factors run from 1 to 128 and so does the result: 64 and 64 give 4095 / 128 + 1 = 32.
      // In signed arithmetic a factor still at 0 gives 1, as -1 / 128 truncates to 0.
      c.combined_volume = uint8_t((int32_t(c.volume) * c.expression - 1) / 128 + 1);
      return set_voice_levels(channel);
    case 10: {
      c.pan |= 0x80;
      // A pan set for the group wins over the channel's own, except when effects are bypassed,
      // where 0 is written.
      if ((c.pan & 0x40) && !effects_bypassed()) return;
      const uint8_t pan = effects_bypassed() ? 0 : convert_pan(value);
      c.pan = uint8_t((c.pan & 0xE0) | pan);
      return set_voice_pans(channel, pan);
    }
    case 32: {
      const std::optional<uint32_t> bank = find_area(uint8_t(kToneBank << 4 | (value & 15)));
      // On failure the channel keeps its old bank, program and volumes.
      if (!bank || !area_loaded(*bank)) return set_bits(kError3, 0x04);
      c.tone_bank = area_address(*bank);
      c.volume = c.expression = c.combined_volume = 128;
      c.program = 0;
      return;
    }
    case 64: {
      if (value >= 64) {
        c.mode |= 0x40;
        return;
      }
      // The pedal bit is cleared before the note-offs, so note_off sees the pedal up. Only voices
      // that sound without their key held are ended; a key on two voices is gathered twice.
      c.mode &= uint8_t(~0x40);
      // The keys are gathered first: each note-off reorders the voice ring.
      uint8_t keys[32];
      uint32_t count = 0;
      for (uint32_t v = 0; v < 32; ++v)
        if (note_voice(v) && plays_on(v, channel) && (voices[v].state & (kSounding | kKeyHeld)) == kSounding)
          keys[count++] = voices[v].key;
      for (uint32_t i = 0; i < count; ++i) note_off(channel, keys[i]);
      return;
    }
    case 80: return coefficient_preset(channel, value);
    case 81: case 82: case 83: return set_effect_parameter(controller, value);
    case 91: return request_effect_program(value);
    case 16:
      if (c.tone_bank == 0) {
        set_bits(kError3, 0x08);
        return clear_effect_sends();
      }
      return select_mixer(c.tone_bank, value);
    case 17: case 71: return effect_return_control(channel, controller, value);
    case 18: case 19: return engine_control(controller, value);
    // Accepted without effect, and without the error bit that unknown controllers set.
    case 120: case 123: return;
    default: return set_bits(kError2, 0x40);
  }
}

void SoundSystem::program_change(uint8_t channel, uint8_t value) {
  ChannelState& c = channels[channel];
  if (c.tone_bank == 0) return set_bits(kError3, 0x10);
  const uint8_t program = value & 127;
  // The bank's first word bounds a table of two-byte entries starting at byte 8: with 16 there,
  // programs 0 to 3 pass and 4 is refused.
  if (2 * int32_t(program) + 8 >= int32_t(int16_t(rd16(c.tone_bank)))) return set_bits(kError3, 0x20);
  c.program = program;
  c.bend = 0;
  if (!(c.pan & 0x40)) c.pan &= 0x7F;
}

// Centres the 14-bit value on 0 and scales it by the program's range using shifts. One semitone is
// 256, so a full downward bend of -8192 gives -256 at range 1 and -3072 at range 12; range 13
// jumps to 24 semitones. Without a bank, or at range 0, the bend is 0.
void SoundSystem::pitch_bend(uint8_t channel, uint8_t data1, uint8_t data2) {
  ChannelState& c = channels[channel];
  const int32_t b = int32_t((data2 & 127) * 128 + (data1 & 127)) - 8192;
  const uint8_t range = c.tone_bank ? rd8(program_address(channel)) & 15 : 0;
  int32_t bend = 0;
  switch (range) {
    case 1: bend = b >> 5; break;
    case 2: bend = b >> 4; break;
    case 3: bend = (b >> 4) + (b >> 5); break;
    case 4: bend = b >> 3; break;
    case 5: bend = (b >> 3) + (b >> 5); break;
    case 6: bend = (b >> 3) + (b >> 4); break;
    case 7: bend = (b >> 3) + (b >> 4) + (b >> 5); break;
    case 8: bend = b >> 2; break;
    case 9: bend = (b >> 2) + (b >> 5); break;
    case 10: bend = (b >> 2) + (b >> 4); break;
    case 11: bend = (b >> 2) + (b >> 4) + (b >> 5); break;
    case 12: bend = (b >> 2) + (b >> 3); break;
    case 13: bend = (b >> 1) + (b >> 2); break;
    case 14: bend = b + (b >> 3); break;  // 36 semitones
    case 15: bend = b + (b >> 2) + (b >> 3); break;
    default: break;
  }
  c.bend = int16_t(bend);
}

void SoundSystem::group_pan(uint8_t group, uint8_t value) {
  const uint8_t pan = convert_pan(value);
  for (uint8_t k = 0; k < 16; ++k) {
    const uint8_t channel = uint8_t(group * 16 + k);
    ChannelState& c = channels[channel];
    if (value & 0x80) {
      // Bit 7 of the value releases the group's hold: controller 10 works again, while the stored
      // pan and the voices stay as they are.
      c.pan &= 0x3F;
      continue;
    }
    // The channel stores the real pan even when effects are bypassed and the voices get 0.
    c.pan = uint8_t(pan | 0xC0);
    const uint8_t bits = effects_bypassed() ? 0 : pan;
    for (uint32_t v = 0; v < 32; ++v) {
      if (!note_voice(v) || !plays_on(v, channel)) continue;
      const uint8_t send = uint8_t((chip.regs[32 * v + 22] & 0xE0) | bits);
      chip.write_reg8(32 * v + 22, send);
      voices[v].send = send;
    }
  }
}

}  // namespace kelvarn::sound
