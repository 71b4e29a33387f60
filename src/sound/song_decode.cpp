// Reading the game's compact sequence format: the tempo list and the event list of a song.
#include "sound/sound_system.h"

namespace kelvarn::sound {

namespace {

// A decode that reads this many bytes without completing an event is looping on bad data (a
// loop mark right after the loop mark, a reference to itself).
constexpr uint32_t kByteBudget = 4096;

// Prefix bytes 0x88 to 0x8B lengthen the gate and 0x8C to 0x8F the delta of the event that follows
// them; several prefixes add up.
constexpr uint32_t kGateAdd[4] = {512, 2048, 4096, 8192};
constexpr uint32_t kDeltaAdd[4] = {256, 512, 2048, 4096};

}  // namespace

DecodedEvent SoundSystem::decode_song(uint8_t player, uint8_t mode) {
  SequenceCursor& c = cursors[player];
  DecodedEvent ev;
  if (mode >= 2) {
    if (mode == 2) {
      // The song header holds a signed offset to the event list at byte 4 and the tempo loop's
      // offset at byte 6; the tempo list runs from byte 8 up to the event list.
      const uint32_t song = players[player].song;
      c.tempo_position = song + 8;
      c.list_start = song + uint32_t(int32_t(int16_t(rd16(song + 4))));
      const uint16_t loop = rd16(song + 6);
      c.tempo_loop = loop ? song + loop : 0;
    } else if (c.tempo_position >= c.list_start) {
      if (c.tempo_loop == 0) {
        // The tempo list is used up and has no loop; driver_tick then keeps the last tempo.
        ev.code = 1;
        return ev;
      }
      c.tempo_position = c.tempo_loop;
    }
    ev.length = rd32(c.tempo_position);
    ev.usec = rd32(c.tempo_position + 4);
    c.tempo_position += 8;
    return ev;
  }
  if (mode == 1) {
    // list_start comes from mode 2, which must have run for this song first.
    c.position = c.list_start;
    c.loop_return = 0;
    c.reference_countdown = 0;
  }
  for (uint32_t read = 0;;) {
    if (read >= kByteBudget) {
      ev.code = kBadData;
      return ev;
    }
    const uint32_t at = c.position;
    const uint8_t b = rd8(at);
    uint32_t length = 1;
    bool complete = true;
    if (b < 0x80) {
      ev.kind = 0x90;
      ev.channel = b & 0x1F;
      ev.data1 = rd8(at + 1);
      ev.data2 = rd8(at + 2);
      // The flag bits extend the one-byte times: after a 0x88 prefix, a note with bit 0x40 and
      // gate byte 10 has a gate of 512 + 10 + 256 = 778.
      ev.gate += rd8(at + 3) + ((b & 0x40) ? 256u : 0u);
      ev.delta += rd8(at + 4) + ((b & 0x20) ? 256u : 0u);
      length = 5;
    } else if (b == 0x81) {
      // A reference plays a number of events from elsewhere in the list, then resumes after its
      // own four bytes.
      c.reference_return = at + 4;
      c.reference_countdown = rd8(at + 3);
      c.position = c.list_start + rd16(at + 1);
      read += 4;
      continue;
    } else if (b == 0x82) {
      ev.delta += rd8(at + 1);
      // The first loop mark stores the place after it and plays on; the next one jumps back there.
      if (c.loop_return == 0) c.loop_return = at + 2;
      c.position = c.loop_return;
      read += 2;
      continue;
    } else if (b == 0x83) {
      ev.code = 1;
      return ev;
    } else if (b >= 0x88 && b <= 0x8F) {
      if (b < 0x8C)
        ev.gate += kGateAdd[b - 0x88];
      else
        ev.delta += kDeltaAdd[b - 0x8C];
      complete = false;
    } else if (b >= 0xA0 && b <= 0xEF) {
      const uint8_t b1 = rd8(at + 1);
      ev.kind = b & 0xF0;
      ev.channel = uint8_t(((b1 & 0x80) ? 16 : 0) | (b & 0x0F));
      if (b < 0xC0) {
        ev.data1 = b1 & 0x7F;
        ev.data2 = rd8(at + 2);
        ev.delta += rd8(at + 3);
        length = 4;
      } else {
        ev.data1 = b >= 0xE0 ? 0 : b1 & 0x7F;
        ev.data2 = b >= 0xE0 ? b1 & 0x7F : 0;
        ev.delta += rd8(at + 2);
        length = 3;
      }
    } else {
      ev.code = kBadData;
      return ev;
    }
    c.position = at + length;
    read += length;
    // A prefix is not an event, so it must not use up one of the reference's counted events.
    if (!complete) continue;
    if (c.reference_countdown != 0 && --c.reference_countdown == 0) c.position = c.reference_return;
    return ev;
  }
}

}  // namespace kelvarn::sound
