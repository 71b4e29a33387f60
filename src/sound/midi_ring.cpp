// The ring of MIDI events between the song players (and command 0x09) and the voice side.
#include "sound/sound_system.h"

namespace kelvarn::sound {

// A push onto a full ring drains it first, so no event (above all no note-off) is lost.
void SoundSystem::push_midi_event(uint8_t kind, uint8_t group_channel, uint8_t data1, uint8_t data2) {
  if (uint8_t(midi_write + 1) == midi_read) drain_midi_events();
  midi_ring[midi_write] = {kind, group_channel, data1, data2};
  ++midi_write;
}

void SoundSystem::drain_midi_events() {
  while (midi_read != midi_write) dispatch(midi_ring[midi_read++]);
}

void SoundSystem::dispatch(const MidiEvent& e) {
  const uint8_t group = e.group_channel >> 5;
  const uint8_t channel = e.group_channel & 31;
  group_key = uint16_t(group * 512);
  if (channel >= 16) return set_bits(kFlagsA, 0x02);
  channel_key = uint16_t(group * 512 + channel * 32);
  const uint8_t index = uint8_t(group * 16 + channel);
  switch (e.kind & 7) {
    case 0: return note_off(index, e.data1);
    case 1: return note_on(index, e.data1, e.data2);
    case 3: return control_change(index, e.data1, e.data2);
    case 4: return program_change(index, e.data1);
    case 6: return pitch_bend(index, e.data1, e.data2);
    case 2: return set_bits(kFlagsB, 0x04);
    case 5: return set_bits(kFlagsB, 0x08);
    default: return set_bits(kFlagsB, 0x10);
  }
}

}  // namespace kelvarn::sound
