#pragma once
// The console's sound side as one value: the sound processor and the native sound driver that
// stands in for the game's sound CPU program. The game and the driver talk only through sound
// RAM: the game writes commands into eight slots at 0x700 and reads back song states, error bits
// and meters; the driver plays songs and notes by writing the chip's registers (only through
// write_reg8/16/32). Bad input never stops the driver: a failed lookup sets an error bit in sound
// RAM and the command ends. Every sound RAM access masks each byte's offset into the 512 KB.
// Every member is plain data or a standard container, so a snapshot copies it whole.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "sound/driver_state.h"
#include "sound/yolt_chip.h"

namespace kelvarn::sound {

class SoundSystem {
 public:
  // Sound RAM offsets the game and the driver share.
  static constexpr uint32_t kFlagsA = 0x416;  // MIDI event flags
  static constexpr uint32_t kFlagsB = 0x417;
  static constexpr uint32_t kLogPosition = 0x41A;
  static constexpr uint32_t kError1 = 0x421, kError2 = 0x422, kError3 = 0x423;
  static constexpr uint32_t kDspProgram = 0x483;     // bit 7: effects bypassed, pans centred
  static constexpr uint32_t kEffectKind = 0x484;     // the loaded effect program's kind byte
  static constexpr uint32_t kSoundBusy = 0x4E0;      // bit 7: commands are waiting
  static constexpr uint32_t kHandshake = 0x4E1;      // bit 7: handshake mode
  static constexpr uint32_t kAreaMap = 0x500;        // 32 entries of 8 bytes
  static constexpr uint32_t kCommandSlots = 0x700;   // eight 16-byte slots, byte 0 the code
  static constexpr uint32_t kSlotCount = 8;
  static constexpr uint32_t kSlotSize = 16;
  static constexpr uint32_t kSongReports = 0x780;    // player k: state 0x780 + 2k, status + 1
  static constexpr uint32_t kLevelWords = 0x790;
  static constexpr uint32_t kSongClocks = 0x7B0;
  static constexpr uint32_t kStartBytes = 0x7D8;     // written at every driver start
  static constexpr uint32_t kCommandLog = 0x800;     // 128 entries of 16 bytes
  static constexpr uint32_t kDriverText = 0x1020;
  static constexpr uint32_t kMapTable = 0xA000, kMapTableEnd = 0xB000;
  static constexpr uint32_t kRamSize = 0x80000;
  static constexpr uint32_t kRamMask = kRamSize - 1;
  static constexpr size_t kKeptValues = 88200;       // one second of stereo samples
  static constexpr uint32_t kDriverTickFrames = 88, kSequencerTickFrames = 178;

  enum AreaClass : uint8_t { kToneBank = 0, kSongBank = 1, kEffectProgram = 2, kEffectWork = 3 };

  // Works on the 512 KB sound RAM image at ram, which must outlive it.
  explicit SoundSystem(uint8_t* ram);

  // Wenk command 6: starts the driver over the driver data the game put in sound RAM.
  void sound_driver_start();
  // Wenk command 7: stops the driver; it is silent until the next start.
  void sound_driver_stop();
  // The driver's service step: serves the non-empty command slots (see the handshake rule).
  void sound_driver_service();
  // Produces count stereo frames at 44.1 kHz into the output buffer.
  void sound_field_step(uint32_t count);
  // Moves at most max_frames buffered frames (left, right, ...) to dest; returns the frames moved.
  size_t take_samples(int16_t* dest, size_t max_frames);

  // Points the system at another sound RAM image of the same size (a snapshot copied over a
  // Machine keeps that Machine's image).
  void set_ram(uint8_t* ram) {
    this->ram = ram;
    chip.ram = ram;
  }

  // Sound RAM, big-endian, every byte's offset masked into the 512 KB.
  uint8_t rd8(uint32_t a) const { return ram[a & kRamMask]; }
  uint16_t rd16(uint32_t a) const { return uint16_t(rd8(a) << 8 | rd8(a + 1)); }
  uint32_t rd32(uint32_t a) const { return uint32_t(rd16(a)) << 16 | rd16(a + 2); }
  void wr8(uint32_t a, uint8_t v) { ram[a & kRamMask] = v; }
  void wr16(uint32_t a, uint16_t v) {
    wr8(a, uint8_t(v >> 8));
    wr8(a + 1, uint8_t(v));
  }
  void wr32(uint32_t a, uint32_t v) {
    wr16(a, uint16_t(v >> 16));
    wr16(a + 2, uint16_t(v));
  }
  void set_bits(uint32_t a, uint8_t bits) { wr8(a, rd8(a) | bits); }
  void clear_bits(uint32_t a, uint8_t bits) { wr8(a, rd8(a) & uint8_t(~bits)); }

  // Commands (driver_commands.cpp).
  void execute_sound_command(uint32_t slot);
  void log_sound_command(uint32_t slot);
  // The area map entry of kind byte (class << 4 | number), searched from 0x500; none: nullopt.
  std::optional<uint32_t> find_area(uint8_t kind) const { return find_area_masked(0xFF, kind); }
  // The first area map entry of the class, whatever its number.
  std::optional<uint32_t> find_area_class(uint8_t area_class) const { return find_area_masked(0xF0, uint8_t(area_class << 4)); }
  std::optional<uint32_t> find_area_masked(uint8_t mask, uint8_t kind) const;
  uint32_t area_address(uint32_t entry) const { return rd32(entry) & 0xFFFFF; }
  bool area_loaded(uint32_t entry) const { return (rd8(entry + 4) & 0x80) != 0; }
  void change_map(uint8_t map);

  // Sequencer (song_player.cpp, song_decode.cpp, midi_ring.cpp).
  void start_song(uint8_t player, uint32_t song);
  void stop_song(uint8_t player);
  void pause_song(uint8_t player);
  void continue_song(uint8_t player);
  void song_volume(uint8_t player, uint8_t volume, uint8_t time);
  void song_tempo(uint8_t player, int16_t ratio);
  void stop_all_songs();
  void push_midi_event(uint8_t kind, uint8_t group_channel, uint8_t data1, uint8_t data2);
  void drain_midi_events();
  void driver_tick();
  // mode 2 the first tempo event, 3 the next one, 1 the first event, 0 the next one.
  DecodedEvent decode_song(uint8_t player, uint8_t mode);

  // Voices and channels (note_on.cpp, note_off.cpp, controllers.cpp, voice_pitch.cpp).
  void note_on(uint8_t channel, uint8_t key, uint8_t velocity);
  void note_off(uint8_t channel, uint8_t key);
  void control_change(uint8_t channel, uint8_t controller, uint8_t value);
  void program_change(uint8_t channel, uint8_t value);
  void pitch_bend(uint8_t channel, uint8_t data1, uint8_t data2);
  void group_pan(uint8_t group, uint8_t value);
  void sequencer_tick();
  void set_voice_pitch(uint32_t voice, int16_t offset);

  // Effect returns, external inputs and mixer tables (effect_sends.cpp): send n is the byte of
  // effect output n (0 to 15) or of external input left (16) and right (17).
  static constexpr uint32_t kExternalLeft = 16;
  void write_send(uint32_t n);
  void write_effect_sends();
  void clear_effect_sends();
  // Commands 0x80 (bits 0xE0, the levels) and 0x81 (bits 0x1F, the pans).
  void set_external_inputs(uint8_t left, uint8_t right, uint8_t bits);
  void set_send_byte(uint8_t n, uint8_t value);
  void mixer_command(uint8_t bank_number, uint8_t entry);
  void select_mixer(uint32_t bank, uint8_t entry);
  // Controllers 17 (pan) and 71 (level) of effect output or external input number output.
  void effect_return_control(uint8_t output, uint8_t controller, uint8_t value);
  // Streams (streams.cpp): commands 0x85, 0x86 and 0x8A with their argument bytes.
  void start_stream(const uint8_t* args);
  void stop_stream(uint8_t stream);
  void update_stream(const uint8_t* args);
  void stream_meters();
  // The race engine sound (engine_sound.cpp); controllers 18 and 19.
  void engine_setup();
  void engine_update();
  void engine_control(uint8_t controller, uint8_t value);
  void animators_note_on(uint8_t channel);
  void animators_note_off(uint8_t channel);
  // Effect program loads (effect_program.cpp), animators and parameters (effect_animators.cpp).
  void effect_program_step();
  void request_effect_program(uint8_t number);
  void load_effect_program();
  void step_animators();
  void animator_next_segment(AnimatorState& a, uint32_t word_at);
  void reset_parameter_block();
  void set_effect_parameter(uint8_t controller, uint8_t value);
  void coefficient_preset(uint8_t target, uint8_t preset);
  bool effects_bypassed() const { return (rd8(kDspProgram) & 0x80) != 0; }

  uint8_t* ram;
  YoltChip chip;
  uint8_t variant = 0;  // 0 the standard driver, 1 and 2 the race drivers (engine sound on)
  bool running = false;
  bool keep_all = false;  // the output buffer is never trimmed (snd-song)
  uint32_t seq_frames = 0;
  uint32_t drv_frames = 0;
  uint32_t ticks_since_command = 0;
  uint16_t log_pos = 0;
  uint64_t commands_logged = 0;
  std::array<ChannelState, 128> channels{};
  std::array<VoiceState, 32> voices{};
  // Voice allocation: the voices in order of use (the sounding ones from the release cursor on,
  // the free ones from the allocation cursor on), as ring indices 0 to 31.
  std::array<uint16_t, 32> voice_order{};
  uint16_t alloc_cursor = 0, release_cursor = 0, free_voices = 32;
  uint16_t group_key = 0, channel_key = 0;  // of the event being handled
  std::array<LayerEntry, 32> layer_list{};
  uint32_t layer_count = 0, layers_to_place = 0, layer_index = 0;
  uint8_t layer_mode = 0;
  uint16_t carried_pitch = 0;
  uint8_t seq_parity = 0;
  uint16_t pitch_quarter = 0x300;
  uint8_t dsp_program = 0;
  std::array<uint8_t, 18> effect_sends{};  // outputs 0-15, external inputs left and right
  uint32_t effect_table = 0;
  uint16_t mixer_number = 0;
  std::array<std::array<uint8_t, 2>, 8> stream_slots{};
  std::array<MidiEvent, 256> midi_ring{};
  uint8_t midi_write = 0, midi_read = 0;
  EffectLoader effect_loader;
  std::array<AnimatorState, 32> animators{};
  uint8_t effect_a = 0, effect_b = 0, effect_c = 0;
  uint8_t rpm_index = 0xFF;
  uint8_t engine_selector = 0;
  uint32_t engine_base = 0;
  std::array<uint16_t, 8> engine_slots{};
  std::array<SongPlayer, 8> players{};
  std::array<SequenceCursor, 8> cursors{};
  std::array<SoundingNote, 32> sounding_notes{};
  bool meter_decay = false;
  uint8_t meter_countdown = 0;
  uint8_t stream_meter_countdown = 0;
  std::vector<int16_t> out;  // interleaved left, right

 private:
  void chip_setup();
  void reset_driver_state();
  void clear_regs(uint32_t from, uint32_t to);
  void field_sequencer_tick();
  void check_dsp_program();
  void command_clear(const uint8_t* args);
  // Song players.
  void report(uint8_t player);
  void set_tempo(uint8_t player, uint32_t usec);
  void release_player_notes(uint8_t player, bool free_entries);
  void end_player(uint8_t player, uint8_t status);
  void start_fade(uint8_t player, uint8_t target, uint8_t from, uint8_t time);
  void play_events(uint8_t player);
  void set_pending(uint8_t player, const DecodedEvent& event);
  void queue_note_off(const SoundingNote& note);
  void send_pending(uint8_t player);
  void dispatch(const MidiEvent& event);
  // Voices.
  bool plays_on(uint32_t voice, uint8_t channel) const;
  bool note_voice(uint32_t voice) const;  // neither a stream voice nor reserved
  uint32_t program_address(uint8_t channel) const;
  void start_layer(uint8_t channel, uint32_t voice, uint8_t key, uint8_t velocity);
  void key_on_layers();
  uint8_t modulation_select(uint8_t source, uint32_t voice) const;
  void release_voice(uint32_t ring_position);
  int32_t vibrato_tick(VoiceState& v);
  int32_t envelope_tick(VoiceState& v);
  bool envelope_load(VoiceState& v);
  void envelope_release(VoiceState& v);
  void set_voice_levels(uint8_t channel);
  void set_voice_pans(uint8_t channel, uint8_t pan);
  // Key off with execute, keeping the sign control bits, of the slot at register offset reg.
  void key_off_slot(uint32_t reg);
  // Streams.
  struct StreamLevels {
    uint8_t total_level, effect_send;
    uint16_t pitch;
  };
  void program_stream_slot(uint32_t slot, uint32_t start, bool pcm8, uint16_t length, const StreamLevels& levels);
  void set_stream_direct_sends(uint8_t stream, uint8_t send);
  void mark_stream_slot(uint8_t stream, uint32_t side, bool in_use);
  // Engine sound.
  uint32_t engine_descriptor(uint32_t j) const;
  void update_engine_layer(uint32_t descriptor);
};

}  // namespace kelvarn::sound
