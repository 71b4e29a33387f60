// A note-on: the layers of the channel's program that cover the key each get a voice (reusing
// the voices of the same key, else taking the next in the allocation ring, the oldest sounding
// one when none is free), are programmed from the layer's data and keyed on together.
#include "sound/pitch_tables.h"
#include "sound/sound_system.h"
#include "sound/voice_math.h"

namespace kelvarn::sound {

// The channel index packs the group above four channel bits: 0x23 matches group key 1,024 and
// channel 3.
bool SoundSystem::plays_on(uint32_t voice, uint8_t channel) const {
  const VoiceState& v = voices[voice];
  return v.group_key == (channel >> 4) * 512 && v.channel == (channel & 15);
}

// Voices marked for a stream or reserved for the engine sound are passed over by notes, on and off
// alike.
bool SoundSystem::note_voice(uint32_t voice) const {
  return (voices[voice].stream_mark & 0x80) == 0 && (voices[voice].flags & kVoiceReserved) == 0;
}

// The program table starts 8 bytes into the bank; its entries are signed 16-bit offsets from the
// bank's start. The channel must have a bank, which note_on checks first.
uint32_t SoundSystem::program_address(uint8_t channel) const {
  const ChannelState& c = channels[channel];
  return c.tone_bank + uint32_t(int32_t(int16_t(rd16(c.tone_bank + 8 + 2 * c.program))));
}

// Collects the matching layers before touching a voice, so a note that fails these checks leaves
// the sounding voices and the key stack alone. Voices are then programmed one by one by
// start_layer, and key_on_layers starts them at the end.
void SoundSystem::note_on(uint8_t channel, uint8_t key, uint8_t velocity) {
  if (velocity == 0) return note_off(channel, key);
  ChannelState& c = channels[channel];
  carried_pitch = 0;
  animators_note_on(channel);
  if (c.tone_bank == 0) return set_bits(kError1, 0x02);
  const uint32_t program = program_address(channel);
  const uint8_t layers = rd8(program + 2);
  if (layers & 0x80) return set_bits(kFlagsB, 0x20);
  layer_count = 0;
  // The count byte holds one less than the number of layers, so 0 still means one layer.
  for (uint32_t k = 0; k <= uint32_t(layers & 127); ++k) {
    const uint32_t layer = program + 4 + 32 * k;
    if (key < rd8(layer) || key > rd8(layer + 1)) continue;
    if (layer_count == layer_list.size()) return set_bits(kFlagsB, 0x40);
    layer_list[layer_count++] = {uint8_t(k), 0, layer};
  }
  if (layer_count == 0) return set_bits(kError1, 0x01);
  layers_to_place = layer_count;
  layer_index = 0;

  // The newest key goes in front and the oldest of three drops out; note_off returns to entry 1
  // when entry 0 is released.
  c.note_stack[2] = c.note_stack[1];
  c.note_stack[1] = c.note_stack[0];
  c.note_stack[0] = key;
  c.stack_velocity = velocity;
  c.level_offset = int8_t(rd8(program + 3));
  layer_mode = rd8(program) & 0x70;
  // A program without a layer mode takes the channel out of single-note mode, whose note-offs
  // would otherwise find an empty stack and leave its notes sounding.
  if (layer_mode == 0) {
    c.note_stack[0] = 0;
    c.mode &= 0x7F;
  } else {
    c.mode |= 0x80;
  }

  // Sounding voices lie in the ring from the release cursor on, oldest first. In single-note mode
  // any voice of the channel is taken over, otherwise just those with the same key.
  const uint32_t sounding = 32u - free_voices;
  for (uint32_t i = 0; i < sounding && layers_to_place != 0; ++i) {
    const uint32_t v = voice_order[(release_cursor + i) % 32];
    if (!note_voice(v) || !(voices[v].state & kSounding) || !plays_on(v, channel)) continue;
    if ((c.mode & 0x80) || voices[v].key == key) start_layer(channel, v, key, velocity);
  }
  for (uint32_t tries = 0; tries < 32 && layers_to_place != 0; ++tries) {
    // With no voice free both cursors stand at the oldest sounding one. Moving the release cursor
    // along with the allocation cursor makes that voice the newest and keeps the sounding count at
    // 32.
    if (free_voices == 0)
      release_cursor = uint16_t((release_cursor + 1) % 32);
    else
      --free_voices;
    const uint32_t v = voice_order[alloc_cursor];
    alloc_cursor = uint16_t((alloc_cursor + 1) % 32);
    if (note_voice(v)) start_layer(channel, v, key, velocity);
  }
  key_on_layers();
}

void SoundSystem::start_layer(uint8_t channel, uint32_t voice, uint8_t key, uint8_t velocity) {
  ChannelState& c = channels[channel];
  VoiceState& v = voices[voice];
  LayerEntry& entry = layer_list[layer_index];
  const uint32_t layer = entry.address;
  const uint32_t bank = c.tone_bank;
  const uint32_t reg = 32 * voice;
  // Keys the slot off before its registers change, since a reused voice may still be playing its
  // former note.
  chip.write_reg8(reg, uint8_t((chip.regs[reg] & 7) | 0x10));
  v.state |= kSounding | kKeyHeld;
  v.group_key = uint16_t((channel >> 4) * 512);
  v.key = key;
  v.channel = channel & 15;
  v.velocity = velocity;
  entry.voice = uint8_t(voice);
  v.layer = layer;

  const uint8_t flags = rd8(layer + 2);
  const uint8_t lfo_by_wheel = rd8(layer + 14) & 0x80;
  // The layer stores its sample address relative to the bank, so the bank address is added here.
  chip.write_reg32(reg, rd32(layer + 2) + bank);
  chip.write_reg16(reg + 14, rd16(layer + 16));
  chip.write_reg32(reg + 4, rd32(layer + 6));
  chip.write_reg32(reg + 8, rd32(layer + 10));
  chip.write_reg8(reg + 12, rd8(layer + 14));
  chip.write_reg16(reg + 18, uint16_t(rd16(layer + 20) & (lfo_by_wheel ? 0xFF18 : 0xFFFF)));
  chip.write_reg16(reg + 20, rd16(layer + 22));

  uint8_t send = rd8(layer + 24);
  if (effects_bypassed())
    send &= 0xE0;
  else if (c.pan & 0xC0)
    send = uint8_t((send & 0xE0) | (c.pan & 0x1F));
  chip.write_reg8(reg + 22, send);
  v.send = send;

  const uint8_t base_level = rd8(layer + 15);
  if (!(flags & 0x20) && !(rd8(layer + 23) & 7) && !(rd8(layer + 24) & 0xE0)) {
    v.state &= uint8_t(~kLevelFollows);
    chip.write_reg8(reg + 13, base_level);
  } else {
    v.state |= kLevelFollows;
    uint8_t curve[10];
    const uint32_t curves = bank + uint32_t(int32_t(int16_t(rd16(bank + 2)))) + 10u * rd8(layer + 29);
    for (uint32_t i = 0; i < 10; ++i) curve[i] = rd8(curves + i);
    const uint32_t shaped = apply_velocity_curve(curve, v.velocity);
    // The level counts up with loudness, while the register counts attenuation. Base level 56 and
    // a shaped velocity of 127 give level 100; a combined volume of 64 then gives x 99, and with
    // no level offset 156 is written.
    v.level = uint8_t((((256 - base_level) * (shaped + 1) - 1) >> 8) + 1);
    int32_t x = int32_t(((uint32_t(c.combined_volume) * v.level - 1) >> 6) & 255) + c.level_offset;
    x = x < 0 ? 0 : x > 255 ? 255 : x;
    chip.write_reg8(reg + 13, uint8_t(255 - x));
  }

  // Cleared first because a reused voice may carry the flag from its former note; the same holds
  // for the pitch envelope flag below.
  v.flags &= uint8_t(~kVibratoOn);
  if (flags & 0x40) {
    const uint32_t vib = bank + rd16(bank + 6) + 4u * rd8(layer + 31);
    const uint32_t a = rd8(vib), b = rd8(vib + 1), cc = rd8(vib + 2), d = rd8(vib + 3);
    // Values of d below 8 give e 0, which starts the vibrato half-way through a half period; d 16
    // gives e 4 and 7 turns.
    const uint32_t e = d * d / 64;
    v.vibrato_value = 0;
    v.vibrato_delay = uint16_t(a * a / 4);
    v.vibrato_growth = v.vibrato_step = int32_t(b * b * 256);
    v.vibrato_half_period = uint16_t(cc * cc / 16);
    v.vibrato_counter = uint16_t(e == 0 ? v.vibrato_half_period / 2 : v.vibrato_half_period);
    v.vibrato_turns = uint16_t(e == 0 ? 0 : 2 * e - 1);
    v.flags |= kVibratoOn;
    carried_pitch = v.vibrato_turns;
  }

  v.flags &= uint8_t(~kPitchEnvelopeOn);
  int16_t initial = 0;
  if (flags & 0x80) {
    const uint32_t env = bank + rd16(bank + 4) + 10u * rd8(layer + 30);
    v.envelope_segment = 1;
    v.envelope_data = env;
    v.envelope_counter = uint16_t(rd8(env) * rd8(env) / 4);
    // The carried pitch fills the upper 16 bits, leaving the fraction at zero.
    v.envelope_value = int32_t(uint32_t(int32_t(int16_t(carried_pitch))) << 16);
    initial = int16_t(carried_pitch);
    carried_pitch = uint16_t(envelope_level(rd8(env + 1)) >> 16);
    v.flags |= kPitchEnvelopeOn;
  }
  set_voice_pitch(voice, initial);
  chip.write_reg8(reg + 18, chip.regs[reg + 18] & 0x7F);
  ++layer_index;
  --layers_to_place;
}

// The modulation source of a layer: the distance from this voice to the voice playing layer
// (source AND 127) of the same note, as the chip's 6-bit selector.
uint8_t SoundSystem::modulation_select(uint8_t source, uint32_t voice) const {
  for (uint32_t i = 0; i < layer_index; ++i) {
    if (layer_list[i].layer != (source & 127)) continue;
    // The distance wraps round the 32 voices, and 28 to 31 become 60 to 63, which is -4 to -1 in
    // six bits. A source two voices back gives 30, then 62; with the source's top bit set it ends
    // as 30.
    uint32_t d = (layer_list[i].voice - voice) & 31;
    if (d >= 28) d += 32;
    if (source & 0x80) d += 32;
    return uint8_t(d & 63);
  }
  return 0;
}

// Runs after all layers have their voices, because a layer may take its modulation from one placed
// later than itself.
void SoundSystem::key_on_layers() {
  for (uint32_t i = 0; i < layer_index; ++i) {
    const uint32_t voice = layer_list[i].voice;
    const uint32_t reg = 32 * voice;
    const uint32_t layer = layer_list[i].address;
    // Keeps the low three bits and marks the slot for key-on; 0x18 also sets the bit that carries
    // the key change out at once.
    chip.write_reg8(reg, uint8_t((chip.regs[reg] & 7) | ((layer_mode & 0x20) ? 0x18 : 0x08)));
    const uint16_t modulation = rd16(layer + 16);
    if (modulation != 0)
      chip.write_reg16(reg + 14, uint16_t(modulation | modulation_select(rd8(layer + 27), voice) << 6 |
                                          modulation_select(rd8(layer + 28), voice)));
  }
  // One write to slot 0 carries out the pending key-ons together, so the layers start in step.
  chip.write_reg8(0, chip.regs[0] | 0x10);
}

}  // namespace kelvarn::sound
