// Starting and stopping the driver, serving the command slots, the command log, the area map and
// the command set.
#include <array>
#include <cstring>

#include "sound/sound_system.h"

namespace kelvarn::sound {

namespace {

// The engine layer descriptor table address 0x0007F000 and the value 0x00000800.
constexpr std::array<uint8_t, 8> kStartValues = {0x00, 0x07, 0xF0, 0x00, 0x00, 0x00, 0x08, 0x00};

// Compares only the length of form, so text needs at least that many readable bytes; the longest
// form used here has 16.
bool text_begins(const uint8_t* text, const char* form) { return std::memcmp(text, form, std::strlen(form)) == 0; }

}  // namespace

// Picks the variant from the driver's text, then brings the chip and the driver's state to a fresh
// start. A text that matches none of the forms leaves variant as it was.
void SoundSystem::sound_driver_start() {
  uint8_t text[32];
  for (uint32_t i = 0; i < 32; ++i) text[i] = rd8(kDriverText + i);
  if (text_begins(text, "Murvo "))
    variant = 1;
  else if (text_begins(text, "Ver1.40-c<MURVO>"))
    variant = 2;
  else if (text_begins(text, "Ver1."))
    variant = 0;
  chip_setup();
  reset_driver_state();
  // The log position and the counters are set here because reset_driver_state leaves them alone.
  log_pos = 0;
  seq_frames = drv_frames = 0;
  ticks_since_command = 0;
  for (uint32_t i = 0; i < kStartValues.size(); ++i) wr8(kStartBytes + i, kStartValues[i]);
  running = true;
}

// Driver state and sound RAM stay as they are; service does nothing until the next start.
void SoundSystem::sound_driver_stop() {
  running = false;
  chip.yolt_reset();
}

void SoundSystem::sound_driver_service() {
  if (!running) return;
  const bool handshake = (rd8(kHandshake) & 0x80) != 0;
  // With the handshake on, slots are read only while the busy bit is set, and that bit is cleared
  // once they are served. Returning here also leaves queued MIDI events waiting.
  if (handshake && (rd8(kSoundBusy) & 0x80) == 0) return;
  for (uint32_t k = 0; k < kSlotCount; ++k) {
    const uint32_t slot = kCommandSlots + k * kSlotSize;
    if (rd8(slot) == 0) continue;
    log_sound_command(slot);
    execute_sound_command(slot);
    // A nonzero first byte marks a slot as filled, so it is zeroed only after the command has been
    // logged and run.
    wr8(slot, 0);
    wr8(slot + 1, 0);
  }
  if (handshake) clear_bits(kSoundBusy, 0x80);
  // Comes after the slots, so events pushed by command 0x09 are drained in the same call.
  drain_midi_events();
}

// Writes a 16-byte entry, 14 bytes of the slot and the ticks since the last command, into a ring
// of 0x800 bytes. The entry after it is filled with 0xFF to mark the end, so of 128 places at most
// 127 hold commands; from 0x7F0 the position wraps to 0.
void SoundSystem::log_sound_command(uint32_t slot) {
  const uint32_t entry = kCommandLog + log_pos;
  for (uint32_t i = 0; i < 14; ++i) wr8(entry + i, rd8(slot + i));
  wr16(entry + 14, uint16_t(ticks_since_command));
  ticks_since_command = 0;
  log_pos = uint16_t((log_pos + 16) % 0x800);
  for (uint32_t i = 0; i < 16; ++i) wr8(kCommandLog + log_pos + i, 0xFF);
  wr16(kLogPosition, log_pos);
  ++commands_logged;
}

void SoundSystem::chip_setup() {
  chip.yolt_reset();
  chip.write_reg8(0x400, 2);
  for (uint32_t s = 0; s < YoltChip::kSlots; ++s) {
    // 255 is the quietest level set_voice_levels can write; the slots get it before the master
    // volume is raised.
    chip.write_reg8(32 * s + 13, 255);
    chip.write_reg8(32 * s, 0x10);
  }
  chip.write_reg8(YoltChip::kMasterVolume, 15);
}

// Resets the driver's records only and writes nothing to the chip, so its callers run chip_setup
// first.
void SoundSystem::reset_driver_state() {
  channels = {};
  voices = {};
  // Spreads neighbours eight slots apart: 0, 8, 16, 24, 1, 9 and so on up to 31, each slot once.
  for (uint32_t i = 0; i < 32; ++i) voice_order[i] = uint16_t((i % 4) * 8 + i / 4);
  alloc_cursor = release_cursor = 0;
  free_voices = 32;
  layer_list = {};
  layer_count = layers_to_place = layer_index = 0;
  effect_sends = {};
  effect_table = 0;
  mixer_number = 0;
  dsp_program = 0;
  seq_parity = 0;
  // Each stream has a fixed pair of slots: stream 3 gets 6 and 7.
  for (uint8_t k = 0; k < 8; ++k) stream_slots[k] = {uint8_t(2 * k), uint8_t(2 * k + 1)};
  midi_write = midi_read = 0;
  rpm_index = 0xFF;
  engine_selector = 0;
  engine_base = 0;
  engine_slots = {};
  players = {};
  cursors = {};
  sounding_notes = {};
  meter_decay = false;
  meter_countdown = stream_meter_countdown = 0;
  effect_loader = {};
  animators = {};
  effect_a = effect_b = effect_c = 0;
}

// The end is exclusive: to itself is not written.
void SoundSystem::clear_regs(uint32_t from, uint32_t to) {
  for (uint32_t r = from; r < to; ++r) chip.write_reg8(r, 0);
}

// Returns the address of the first map entry whose first byte equals kind under mask. A first byte
// with bit 7 set ends the search early, and kind must have no bits outside mask or nothing
// matches.
std::optional<uint32_t> SoundSystem::find_area_masked(uint8_t mask, uint8_t kind) const {
  for (uint32_t i = 0; i < 32; ++i) {
    const uint32_t entry = kAreaMap + 8 * i;
    const uint8_t byte = rd8(entry);
    if (byte & 0x80) break;
    if ((byte & mask) == kind) return entry;
  }
  return std::nullopt;
}

void SoundSystem::change_map(uint8_t map) {
  for (uint32_t i = 0; i < 256; ++i) wr8(kAreaMap + i, 0);
  // Banks and layers are addresses found through the old map, so they are dropped before the new
  // one is copied in.
  for (ChannelState& c : channels) c.tone_bank = 0;
  for (VoiceState& v : voices) {
    v.stream_mark = 0;
    v.flags = 0;
    v.layer = 0;
  }
  uint32_t at = kMapTable;
  bool found = true;
  // Maps lie one after another, each a run of 8-byte entries closed by a single byte with bit 7
  // set. If the first map has 3 entries, its end byte is at offset 24 and map 1 starts at 25. The
  // bound is checked before each read.
  for (uint32_t skipped = 0; skipped < map && found; ++skipped) {
    while (found && (rd8(at) & 0x80) == 0) {
      at += 8;
      found = at < kMapTableEnd;
    }
    ++at;
    found = found && at < kMapTableEnd;
  }
  if (found) {
    // A fixed 256 bytes are copied whatever the map's length; its end byte stops lookups before
    // anything that follows.
    for (uint32_t i = 0; i < 256; ++i) wr8(kAreaMap + i, rd8(at + i));
    if (variant != 0) engine_setup();
  } else {
    set_bits(kError3, 0x02);
  }
  clear_regs(0x700, 0xC00);
  const std::optional<uint32_t> bank = find_area(kToneBank << 4);
  if (!bank || !area_loaded(*bank)) set_bits(kError3, 0x04);
  for (ChannelState& c : channels) {
    // A bank that is mapped but not loaded raises the error above, yet the channels still get its
    // address.
    c.tone_bank = bank ? area_address(*bank) : 0;
    c.volume = c.expression = c.combined_volume = 128;
  }
}

void SoundSystem::execute_sound_command(uint32_t slot) {
  uint8_t b[16];
  for (uint32_t i = 0; i < 16; ++i) b[i] = rd8(slot + i);
  const uint8_t* a = b + 2;
  // Folds 0x90 onto 0x80; the other codes come through unchanged.
  const uint8_t code = b[0] >= 0x80 && b[0] <= 0x90 ? uint8_t(0x80 | (b[0] & 0x0F)) : b[0];
  switch (code) {
    case 0x01: {
      const std::optional<uint32_t> entry = find_area(uint8_t(kSongBank << 4 | (a[1] & 0x0F)));
      if (!entry || (a[1] & 0xF0) != 0) return set_bits(kError3, 0x40);
      // Each check that passes clears its error bit, so the bits describe the latest start
      // request.
      clear_bits(kError3, 0x40);
      if (!area_loaded(*entry)) return set_bits(kError2, 0x01);
      clear_bits(kError2, 0x01);
      const uint32_t bank = area_address(*entry);
      if (a[2] >= rd16(bank)) return set_bits(kError1, 0x04);
      clear_bits(kError1, 0x04);
      // A song bank is a 16-bit count followed by 32-bit offsets from the bank's start: song 2 has
      // its offset at byte 10.
      return start_song(a[0] & 7, bank + rd32(bank + 2 + 4 * a[2]));
    }
    case 0x02: return stop_song(a[0] & 7);
    case 0x03: return pause_song(a[0] & 7);
    case 0x04: return continue_song(a[0] & 7);
    case 0x05: return song_volume(a[0] & 7, a[1], a[2]);
    case 0x06:
      stop_all_songs();
      for (uint32_t s = 0; s < YoltChip::kSlots; ++s) chip.write_reg8(32 * s + 11, chip.regs[32 * s + 11] | 0x1F);
      return;
    // The tempo is signed with the high byte first: 0xFF, 0x00 is -256.
    case 0x07: return song_tempo(a[0] & 7, int16_t(uint16_t(a[2] << 8 | a[3])));
    case 0x08: return change_map(a[0]);
    case 0x09: return push_midi_event(a[0], a[1], a[2], a[3]);
    case 0x0A: meter_decay = true; return;
    case 0x0B: meter_decay = false; return;
    case 0x0C: return clear_regs(0x800, 0xC00);
    // Resets chip and driver much as a start does, but keeps the variant, the frame counters and
    // the log.
    case 0x0D: {
      const uint16_t kept_log = log_pos;
      const uint32_t kept_ticks = ticks_since_command;
      chip_setup();
      reset_driver_state();
      log_pos = kept_log;
      ticks_since_command = kept_ticks;
      for (uint32_t i = 0; i < 16; ++i) wr8(kSongReports + i, 0);
      return;
    }
    case 0x0E: return group_pan(a[0] & 7, a[1]);
    case 0x10: return command_clear(a);
    case 0x12: return coefficient_preset(a[0], a[1]);
    case 0x13: return reset_parameter_block();
    case 0x80: return set_external_inputs(a[0], a[1], 0xE0);
    case 0x81: return set_external_inputs(a[0], a[1], 0x1F);
    case 0x82: return chip.write_reg8(YoltChip::kMasterVolume, a[0] & 15);
    case 0x83: return request_effect_program(a[0]);
    case 0x85: return start_stream(a);
    case 0x86: return stop_stream(a[0] & 7);
    case 0x87: return mixer_command(a[0], a[1]);
    case 0x88: return set_send_byte(a[0], a[1]);
    case 0x8A: return update_stream(a);
    default: return;  // the idle codes
  }
}

// Command 0x10: each argument that is 1 clears one part of the sound.
void SoundSystem::command_clear(const uint8_t* a) {
  if (a[0] == 1) {
    stop_all_songs();
    for (uint32_t s = 0; s < YoltChip::kSlots; ++s) chip.write_reg8(32 * s + 11, chip.regs[32 * s + 11] | 0x1F);
    for (uint32_t i = 0; i < 16; ++i) wr8(kSongReports + i, 0);
  }
  if (a[1] == 1) {
    for (uint8_t k = 0; k < 8; ++k) stop_stream(k);
  }
  if (a[2] == 1) {
    // These are register 0x17 of slots 16 and 17, as 32 * 16 + 0x17 = 0x217.
    chip.write_reg8(0x217, 0);
    chip.write_reg8(0x237, 0);
  }
  if (a[3] == 1) {
    for (uint32_t s = 0; s < 16; ++s) {
      chip.write_reg8(32 * s + 0x15, 0);
      chip.write_reg8(32 * s + 0x17, 0);
      effect_sends[s] = 0;
    }
    clear_regs(0x700, 0xE00);
    // Runs after the sends are zeroed, so it works from the cleared values.
    write_effect_sends();
  }
  // A narrower clear than the one before: register 0x17 and the stored sends go, while register
  // 0x15 and the range from 0x700 stay.
  if (a[4] == 1) {
    for (uint32_t s = 0; s < 16; ++s) {
      chip.write_reg8(32 * s + 0x17, 0);
      effect_sends[s] = 0;
    }
  }
}

}  // namespace kelvarn::sound
