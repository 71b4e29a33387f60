// The eight song players: starting, stopping, pausing, fading and re-tempoing songs, and the
// driver tick that counts down their notes and plays their events.
#include <cstdlib>

#include "sound/sound_system.h"

namespace kelvarn::sound {

namespace {

constexpr uint32_t kMinTempo = 200000, kMaxTempo = 1500000;  // microseconds per quarter note
constexpr uint16_t kFullAttenuation = 0x7F00;                         // full attenuation x 256
constexpr uint8_t kTicksPerCount = 49;                        // countdown of a step every 50 ticks
// More events than this in one driver tick means a loop without time: the player is stopped.
constexpr uint32_t kEventsPerTick = 1024;

bool tempo_in_range(uint32_t usec) { return usec >= kMinTempo && usec <= kMaxTempo; }

}  // namespace

// Copies the player's state and status to sound RAM, where the game reads them; a change of either
// stays unseen until this is called.
void SoundSystem::report(uint8_t p) {
  wr8(kSongReports + 2 * p, players[p].state);
  wr8(kSongReports + 2 * p + 1, players[p].status);
}

// 1/256 ticks per 2 ms driver tick; both divisions keep 16 bits.
void SoundSystem::set_tempo(uint8_t p, uint32_t usec) {
  SongPlayer& s = players[p];
  s.usec_per_quarter = usec;
  // The callers' range checks keep the quotient between 208 and 62,500, so it fits 16 bits. At
  // 500,000 microseconds and a time base of 480 it is 1,041, and the step becomes 512,000 / 1,041
  // = 491, about 1.92 ticks.
  const uint16_t per_tick = uint16_t(usec / s.time_base);
  s.tempo_step = per_tick ? uint16_t(512000u / per_tick) : 0;
  s.base_tempo_step = uint16_t(s.tempo_step);
}

void SoundSystem::queue_note_off(const SoundingNote& n) {
  // The player number is the channel group: player 2 on channel 19 gives 64 + 16 + 3 = 83.
  push_midi_event(0, uint8_t(n.player << 5 | (n.flags & 1) << 4 | (n.kind_channel & 0x0F)), n.key, n.velocity);
}

// Sends the note-offs of the player's sounding notes; their entries are freed unless the player
// is only pausing.
void SoundSystem::release_player_notes(uint8_t p, bool free_entries) {
  for (SoundingNote& n : sounding_notes) {
    if (!(n.flags & 0x80) || n.player != p) continue;
    queue_note_off(n);
    // A paused player's entries stay, and driver_tick leaves their time alone until the song
    // continues.
    if (free_entries) n = {};
  }
}

// Clears the running, paused, fading and list-ended flags together but leaves fade_target, so the
// volume set for the player carries over to its next song.
void SoundSystem::end_player(uint8_t p, uint8_t status) {
  SongPlayer& s = players[p];
  release_player_notes(p, true);
  s.flags = 0;
  s.sounding = 0;
  s.state = 0;
  s.status = status;
  report(p);
}

void SoundSystem::start_song(uint8_t p, uint32_t song) {
  SongPlayer& s = players[p];
  // Only a player in use loses its flags here. On a stopped one, a fade prepared by song_volume
  // must survive, as it makes the song start in state 2 and fade in.
  if (s.state != 0) {
    s.flags = 0;
    release_player_notes(p, true);
  }
  s.state = (s.flags & kPlayerFading) ? 2 : 1;
  s.status = 0;
  s.slot = p;
  // Must be set before decode_song in mode 2, which finds the song through it.
  s.song = song;
  report(p);
  wr16(kSongClocks + 2 * p, 0);
  const uint16_t time_base = rd16(song);
  // A refused song returns with its error in status and without kPlayerRunning, so driver_tick
  // passes it by.
  if (time_base < 24 || time_base > 960) {
    s.status = kBadTimeBase;
    return report(p);
  }
  s.time_base = time_base;
  s.sounding = 0;
  const DecodedEvent tempo = decode_song(p, 2);
  if (!tempo_in_range(tempo.usec)) {
    s.status = kBadTempo;
    return report(p);
  }
  s.tempo_length = tempo.length;
  s.tempo_wait = tempo.length * 256;
  set_tempo(p, tempo.usec);
  const DecodedEvent ev = decode_song(p, 1);
  if (ev.code != 0) {
    s.status = ev.code == 1 ? uint8_t(kEmptyList) : ev.code;
    return report(p);
  }
  // set_pending adds the first delta to this, so what an earlier song left must go first.
  s.event_wait = 0;
  set_pending(p, ev);
  s.clock_countdown = kTicksPerCount;
  s.flags = uint8_t(kPlayerRunning | (s.flags & kPlayerFading));
}

void SoundSystem::stop_song(uint8_t p) {
  if (players[p].state != 0) end_player(p, 0);
}

// Stopped players are ended as well, which clears their status, flags and reports.
void SoundSystem::stop_all_songs() {
  for (uint8_t p = 0; p < 8; ++p) end_player(p, 0);
}

void SoundSystem::pause_song(uint8_t p) {
  SongPlayer& s = players[p];
  if (s.state != 1 && s.state != 2) return;
  s.flags |= kPlayerPaused;
  // The states pair up: 1 playing and 2 fading become 3 and 4 when paused, and continue_song takes
  // the 2 off again, so a fade resumes where it stood.
  s.state = uint8_t(s.state + 2);
  s.status = 0;
  report(p);
  release_player_notes(p, false);
}

void SoundSystem::continue_song(uint8_t p) {
  SongPlayer& s = players[p];
  if (s.state != 3 && s.state != 4) return;
  s.flags &= uint8_t(~kPlayerPaused);
  s.state = uint8_t(s.state - 2);
  s.status = 0;
  report(p);
}

void SoundSystem::start_fade(uint8_t p, uint8_t target, uint8_t from, uint8_t time) {
  SongPlayer& s = players[p];
  s.fade_target = uint16_t(target << 8);
  s.flags |= kPlayerFading;
  // Levels are attenuations times 256, moved once in 50 driver ticks: from 0 to 64 in time 8 gives
  // a step of 16,384 / 8 = 2,048. time must not be 0; song_volume handles that case before it
  // calls.
  s.fade_step = uint16_t(((std::abs(int(target) - int(from)) & 127) << 8) / time);
  s.fade_countdown = kTicksPerCount;
}

void SoundSystem::song_volume(uint8_t p, uint8_t volume, uint8_t time) {
  SongPlayer& s = players[p];
  // Volume turns into attenuation, the amount later taken off note velocities: volume 100 becomes
  // 27.
  const uint8_t e = uint8_t(127 - (volume & 127));
  const uint8_t d = uint8_t(s.fade_target >> 8);
  if (time == 0) {
    s.flags &= uint8_t(~kPlayerFading);
    s.fade_target = uint16_t(e << 8);
    // Dropping the fade turns state 2 into 1 and 4 into 3, so a paused song stays paused.
    if (s.state == 2 || s.state == 4) {
      --s.state;
      s.status = 0;
      report(p);
    }
    return;
  }
  switch (s.state) {
    case 0:
      if (e != d) {
        // With no song playing, the fade is prepared from full attenuation and waits for
        // start_song.
        s.fade_level = kFullAttenuation;
        start_fade(p, e, d, time);
      }
      return;
    case 1:
      s.state = 2;
      s.status = 0;
      report(p);
      if (e != d) {
        s.fade_level = uint16_t(d << 8);
        start_fade(p, e, d, time);
      }
      return;
    case 2:
      // fade_level is left alone, so the new fade goes on from where the running one stands.
      if (e != d) start_fade(p, e, d, time);
      return;
    default: return;
  }
}

// The tempo step scaled by ratio / 4,096 (slower for negative ratios), kept in 16 bits.
void SoundSystem::song_tempo(uint8_t p, int16_t ratio) {
  SongPlayer& s = players[p];
  // Working from the base step makes repeated calls replace each other instead of adding up: ratio
  // 4,096 doubles the step and -4,096 halves it.
  const uint32_t base = s.base_tempo_step;
  const uint32_t step = ratio < 0 ? base * 4096u / uint32_t(4096 - ratio) : base * uint32_t(4096 + ratio) / 4096u;
  s.tempo_step = uint16_t(step);
}

void SoundSystem::driver_tick() {
  ++ticks_since_command;
  if (meter_decay) {
    if (meter_countdown == 0) {
      // Counting 7 down to 0 makes the meters halve on one tick in eight.
      meter_countdown = 7;
      for (uint32_t i = 0; i < 8; ++i) wr16(kLevelWords + 2 * i, uint16_t(rd16(kLevelWords + 2 * i) >> 1));
    } else {
      --meter_countdown;
    }
  }
  stream_meters();

  // Notes are counted down before the players run, so the note-off of a key is queued ahead of a
  // new note-on in the same tick, and a new note loses no time in the tick that starts it.
  for (SoundingNote& n : sounding_notes) {
    if (!(n.flags & 0x80)) continue;
    const uint8_t p = n.player;
    SongPlayer& s = players[p];
    if (s.flags & kPlayerPaused) continue;
    n.time_left = int32_t(int64_t(n.time_left) - int64_t(s.tempo_step));
    if (n.time_left >= 1) continue;
    queue_note_off(n);
    n = {};
    if (s.sounding != 0) --s.sounding;
    // The song lasts until its final note is released, even when its event list ended earlier.
    if (s.sounding == 0 && (s.flags & kListEnded)) end_player(p, 0);
  }

  for (uint8_t p = 0; p < 8; ++p) {
    SongPlayer& s = players[p];
    if (!(s.flags & kPlayerRunning) || (s.flags & kPlayerPaused)) continue;
    // Compared before the subtraction, which can take the wait below zero; adding the next length
    // then carries the overshoot along, so tempo changes do not drift.
    const bool tempo_due = s.tempo_wait < s.tempo_step;
    s.tempo_wait -= s.tempo_step;
    if (tempo_due) {
      const DecodedEvent tempo = decode_song(p, 3);
      if (tempo.code == 0 && !tempo_in_range(tempo.usec)) {
        end_player(p, kBadTempo);
        continue;
      }
      // Code 1 is no error: the tempo list has run out and the song keeps its present tempo.
      if (tempo.code != 0 && tempo.code != 1) {
        end_player(p, tempo.code);
        continue;
      }
      if (tempo.code == 0) {
        s.tempo_length = tempo.length;
        s.tempo_wait += tempo.length * 256;
        set_tempo(p, tempo.usec);
      }
    }
    if (s.flags & kPlayerFading) {
      if (s.fade_countdown != 0) {
        --s.fade_countdown;
      } else {
        s.fade_countdown = kTicksPerCount;
        // Rising means more attenuation, so a quieter song. The sums below are made in 32 bits, so
        // a level near the target cannot wrap past it.
        const bool rising = s.fade_level < s.fade_target;
        const bool reached = rising ? uint32_t(s.fade_level) + s.fade_step >= s.fade_target
                                    : s.fade_level <= s.fade_target + uint32_t(s.fade_step);
        if (!reached) {
          s.fade_level = uint16_t(rising ? s.fade_level + s.fade_step : s.fade_level - s.fade_step);
        } else {
          s.fade_level = s.fade_target;
          // A fade down to volume 0 ends the song; other fades return it to plain playing.
          if (rising && s.fade_target == kFullAttenuation) {
            end_player(p, 0);
            continue;
          }
          s.flags &= uint8_t(~kPlayerFading);
          s.state = 1;
          s.status = 0;
          report(p);
        }
      }
    }
    if (s.clock_countdown != 0) {
      --s.clock_countdown;
    } else {
      // The song clock in sound RAM moves once in 50 driver ticks, about ten times a second,
      // whatever the tempo.
      s.clock_countdown = kTicksPerCount;
      wr16(kSongClocks + 2 * p, uint16_t(rd16(kSongClocks + 2 * p) + 1));
    }
    if (!(s.flags & kListEnded)) play_events(p);
  }
}

// Sends the pending event, the note-on velocity lowered by the fade's attenuation, and keeps
// a note-on's release in the sounding-note table. With all 32 entries in use the one with the
// least time left is released at once, so every note gets its note-off.
void SoundSystem::send_pending(uint8_t p) {
  SongPlayer& s = players[p];
  const uint8_t channel = uint8_t(s.pending_channel_high << 4 | (s.pending_kind & 0x0F));
  // The status nibble becomes a small number: 0x8 gives 0 for a note-off, 0x9 gives 1 for a
  // note-on.
  const uint8_t kind = uint8_t(((s.pending_kind >> 4) - 8) & 7);
  uint8_t data2 = s.pending_data2;
  if (kind == 1) {
    // During a fade the moving level counts; at rest fade_target holds the settled attenuation.
    // Velocity 100 with a cut of 27 is sent as 73, and a cut at or above the velocity gives 0.
    const uint8_t cut = uint8_t(((s.flags & kPlayerFading) ? s.fade_level : s.fade_target) >> 8);
    data2 = data2 > cut ? uint8_t(data2 - cut) : 0;
  }
  push_midi_event(kind, uint8_t(p << 5 | channel), s.pending_data1, data2);
  if (kind != 1) return;
  SoundingNote* entry = nullptr;
  for (SoundingNote& n : sounding_notes)
    if (!(n.flags & 0x80)) {
      entry = &n;
      break;
    }
  if (!entry) {
    entry = &sounding_notes[0];
    for (SoundingNote& n : sounding_notes)
      if (n.time_left < entry->time_left) entry = &n;
    queue_note_off(*entry);
    // The entry taken may belong to another player, so its own player's count goes down.
    if (players[entry->player].sounding != 0) --players[entry->player].sounding;
  }
  *entry = {uint8_t(0x80 | s.pending_channel_high), s.pending_kind, s.pending_data1, data2,
            int32_t(int64_t(s.pending_gate) + s.event_wait), p};
  ++s.sounding;
}

// The decoded event becomes the player's pending one, due after its delta.
void SoundSystem::set_pending(uint8_t p, const DecodedEvent& ev) {
  SongPlayer& s = players[p];
  s.pending_gate = ev.gate * 256;
  s.pending_channel_high = ev.channel >> 4;
  s.pending_kind = uint8_t(ev.kind | (ev.channel & 0x0F));
  s.pending_data1 = ev.data1;
  s.pending_data2 = ev.data2;
  // The delta is added to what is left of the old wait, zero or less once an event has been sent.
  // With -191 left, a delta of 2 waits 512 - 191 = 321, so lateness does not pile up; send_pending
  // corrects the gate by the same remainder.
  s.event_wait = int32_t(int64_t(s.event_wait) + int64_t(ev.delta) * 256);
}

void SoundSystem::play_events(uint8_t p) {
  SongPlayer& s = players[p];
  // An event falling anywhere within this tick's step is played now: with a step of 491 and a wait
  // of 300 it is due, and -191 is left.
  const bool due = int64_t(s.event_wait) <= int64_t(s.tempo_step);
  s.event_wait = int32_t(int64_t(s.event_wait) - int64_t(s.tempo_step));
  if (!due) return;
  for (uint32_t events = 0;; ++events) {
    if (events == kEventsPerTick) return end_player(p, kBadData);
    send_pending(p);
    const DecodedEvent ev = decode_song(p, 0);
    if (ev.code == 1) {
      // With notes still sounding the player stays active, and driver_tick ends it when the last
      // one is released.
      s.flags |= kListEnded;
      if (s.sounding == 0) end_player(p, 0);
      return;
    }
    if (ev.code != 0) return end_player(p, ev.code);
    set_pending(p, ev);
    // Events with no time between them go out in the same tick, as the loop runs until the wait is
    // positive again.
    if (s.event_wait >= 1) return;
  }
}

}  // namespace kelvarn::sound
