#pragma once
// The native sound driver's records: channels and voices (the note side), the song players and
// their cursors, the sounding notes awaiting their note-off, and the MIDI events between them.
// All plain data, so a SoundSystem copies whole.
#include <cstdint>

namespace kelvarn::sound {

// One MIDI channel of one group (8 groups x 16 channels).
struct ChannelState {
  uint8_t program = 0;
  uint8_t pan = 0;   // bit 7 set by controller 10, bit 6 set for the group, bits 0-4 the pan
  uint8_t mode = 0;  // bit 7 single-note mode, bit 6 sustain pedal down
  uint32_t tone_bank = 0;
  int16_t bend = 0;  // 1/256 semitone
  uint8_t note_stack[3] = {};  // single-note mode: the last three keys, newest first, 0 empty
  uint8_t stack_velocity = 0;
  int8_t level_offset = 0;
  uint8_t combined_volume = 0;  // 1 to 128
  uint8_t volume = 0, expression = 0;  // controller value + 1
};

enum VoiceFlag : uint8_t { kVoiceReserved = 0x80, kPitchEnvelopeOn = 0x40, kVibratoOn = 0x20 };
enum VoiceStateBit : uint8_t { kLevelFollows = 0x01, kSounding = 0x02, kKeyHeld = 0x08 };

// One voice per chip slot.
struct VoiceState {
  uint8_t flags = 0;
  uint8_t channel = 0, key = 0, velocity = 0;
  uint8_t send = 0;  // the direct send and pan byte last programmed
  uint8_t state = 0;
  uint16_t group_key = 0;  // group x 512
  uint32_t layer = 0;      // sound RAM address of the layer playing, 0 none
  int32_t vibrato_value = 0, vibrato_growth = 0, vibrato_step = 0;
  uint16_t vibrato_delay = 0, vibrato_half_period = 0, vibrato_counter = 0, vibrato_turns = 0;
  int32_t envelope_value = 0, envelope_step = 0, envelope_target = 0;
  uint16_t envelope_counter = 0;
  uint8_t envelope_segment = 0;  // 0 off, 1 delay, 2-4 ramps, 5 hold, 6 release, 7 end
  uint32_t envelope_data = 0;
  uint8_t stream_mark = 0;  // bit 7 the slot plays a stream
  uint8_t level = 0;        // 1 to 128
  uint16_t last_pitch = 0;
};

struct LayerEntry {
  uint8_t layer = 0;  // layer number within the program
  uint8_t voice = 0;
  uint32_t address = 0;
};

// kind: 0 note off, 1 note on, 2 polyphonic pressure, 3 control change, 4 program change,
// 5 channel pressure, 6 pitch bend, 7 system. group_channel: bits 5-7 group, bits 0-4 channel.
struct MidiEvent {
  uint8_t kind = 0;
  uint8_t group_channel = 0;
  uint8_t data1 = 0, data2 = 0;
};

enum PlayerFlag : uint8_t { kPlayerRunning = 0x80, kPlayerPaused = 0x40, kPlayerFading = 0x10, kListEnded = 0x01 };
enum PlayerStatus : uint8_t { kBadTimeBase = 128, kEmptyList = 130, kBadTempo = 131, kBadData = 255 };

struct SongPlayer {
  uint8_t flags = 0;
  uint8_t slot = 0;
  uint8_t state = 0;  // 0 stopped, 1 playing, 2 fading, 3 paused, 4 paused while fading
  uint8_t status = 0;
  uint16_t time_base = 0;
  uint32_t usec_per_quarter = 0;
  uint32_t tempo_length = 0;
  uint32_t song = 0;
  uint32_t tempo_step = 0;  // 1/256 ticks per driver tick
  int32_t event_wait = 0;   // 1/256 ticks
  uint32_t tempo_wait = 0;  // 1/256 ticks
  uint8_t sounding = 0;
  uint16_t fade_target = 0, fade_level = 0, fade_step = 0;  // attenuation x 256
  // The pending event: its gate in 1/256 ticks, the channel's bit 4, the kind with the channel's
  // low nibble, and its data.
  uint32_t pending_gate = 0;
  uint8_t pending_channel_high = 0;
  uint8_t pending_kind = 0;
  uint8_t pending_data1 = 0, pending_data2 = 0;
  uint16_t base_tempo_step = 0;
  uint8_t clock_countdown = 0, fade_countdown = 0;
};

struct SequenceCursor {
  uint32_t position = 0;
  uint32_t loop_return = 0;
  uint32_t reference_return = 0;
  uint32_t list_start = 0;
  uint32_t tempo_position = 0;
  uint32_t tempo_loop = 0;
  uint8_t reference_countdown = 0;
};

struct SoundingNote {
  uint8_t flags = 0;  // bit 7 in use, bit 0 the channel's bit 4
  uint8_t kind_channel = 0;
  uint8_t key = 0, velocity = 0;
  int32_t time_left = 0;  // 1/256 ticks
  uint8_t player = 0;
};

// What decode_song found: a code (0 done, 1 end, 255 bad data) and a tempo event's two words or
// an event.
struct DecodedEvent {
  uint8_t code = 0;
  uint32_t length = 0, usec = 0;  // tempo event
  uint32_t delta = 0, gate = 0;   // ticks
  uint8_t kind = 0;               // 0x90 note, 0xA0-0xE0 the others
  uint8_t channel = 0;            // 0 to 31
  uint8_t data1 = 0, data2 = 0;
};

// What effect program loads and streams keep (filled by the effects side).
struct EffectLoader {
  uint32_t program = 0, work_area = 0, work_size = 0, parameter_area = 0, animator_table = 0;
  uint8_t animator_count = 0, load_countdown = 0;
};

struct AnimatorState {
  uint8_t mode = 0, shift = 0;
  uint16_t value = 0;
  int16_t step = 0;
  uint8_t segment = 0;
  uint32_t entry = 0;
  uint16_t counter = 0;
  uint16_t target = 0;
};

}  // namespace kelvarn::sound
