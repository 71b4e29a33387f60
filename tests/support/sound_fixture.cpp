/*
 * Builds the byte images that a sound driver reads: songs, song banks, a tone bank, area maps and
 * command slots. Events gathered by SongEncoder get a header and tempo list from make_song, and
 * write_song_bank then places the finished songs in RAM behind an offset table. Values of more
 * than one byte are big-endian. The RAM writers copy into a vector that the caller has already
 * sized; none of them grows it.
 */
#include "support/sound_fixture.h"

#include <algorithm>

namespace kelvarn::test {

namespace {

// Offsets from the start of the tone bank, not RAM addresses.
constexpr uint32_t kProgram0 = 0x100, kProgram1 = 0x200, kSample = 0x400;
constexpr uint32_t kSquareLength = 64;

// A 32-byte layer over keys lo-hi of the square sample; flags in the start address's top byte.
std::vector<uint8_t> layer(uint8_t lo, uint8_t hi, uint8_t flags, uint8_t curve) {
  // Bytes not set below stay 0.
  std::vector<uint8_t> l(32);
  l[0] = lo;
  l[1] = hi;
  l[2] = flags;
  l[3] = 0x20;  // loop mode 1, start address bits 16-19 0
  l[4] = uint8_t(kSample >> 8);
  l[5] = uint8_t(kSample);
  l[8] = 0;
  l[9] = kSquareLength;  // loop end
  l[11] = 0x1F;          // attack rate 31
  l[13] = 0x0F;          // release rate 15
  l[24] = 0xE0;          // direct send level 7, centre
  l[25] = 60;            // base key
  l[29] = curve;
  return l;
}

}  // namespace

// Gate and delta are nine-bit values: the low eight bits have their own bytes, and bit 8 goes into
// the first byte as 0x40 or 0x20. A gate of 300 sets 0x40 and stores 44. Both must stay below 512.
SongEncoder& SongEncoder::note(uint8_t channel, uint8_t key, uint8_t velocity, uint32_t gate, uint32_t delta) {
  bytes.insert(bytes.end(), {uint8_t((channel & 0x1F) | (gate >= 256 ? 0x40 : 0) | (delta >= 256 ? 0x20 : 0)), key,
                             velocity, uint8_t(gate), uint8_t(delta)});
  return *this;
}

SongEncoder& SongEncoder::event(uint8_t kind, uint8_t channel, uint8_t data1, uint8_t data2, uint32_t delta) {
  // The first byte has room for four channel bits, so the fifth travels in the top bit of the data
  // byte after it. Kind 0xE0 on channel 17 with data2 0x30 becomes 0xE1, 0xB0, delta.
  const uint8_t first = uint8_t(kind | (channel & 0x0F));
  const uint8_t channel_high = (channel & 0x10) ? 0x80 : 0;
  // Kinds below 0xC0 carry both data bytes, 0xC0 to 0xDF only data1, and 0xE0 up only data2. Delta
  // is a single byte here, so it must stay below 256.
  if (kind < 0xC0)
    bytes.insert(bytes.end(), {first, uint8_t(data1 | channel_high), data2, uint8_t(delta)});
  else if (kind < 0xE0)
    bytes.insert(bytes.end(), {first, uint8_t(data1 | channel_high), uint8_t(delta)});
  else
    bytes.insert(bytes.end(), {first, uint8_t(data2 | channel_high), uint8_t(delta)});
  return *this;
}

SongEncoder& SongEncoder::raw(std::vector<uint8_t> more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
  return *this;
}

std::vector<uint8_t> make_song(uint16_t time_base, const std::vector<Tempo>& tempos, const SongEncoder& events,
                               int tempo_loop) {
  std::vector<uint8_t> s(8 + 8 * tempos.size());
  // The events start right after the 8-byte header and the 8-byte tempo entries, at 16 for a
  // single tempo.
  const uint16_t list = uint16_t(s.size());
  s[0] = uint8_t(time_base >> 8);
  s[1] = uint8_t(time_base);
  s[4] = uint8_t(list >> 8);
  s[5] = uint8_t(list);
  // Stored as a byte offset from the song's start: entry 1 is 16. No entry can lie at 0, so 0 is
  // free to mean no loop.
  const uint16_t loop = tempo_loop < 0 ? 0 : uint16_t(8 + 8 * tempo_loop);
  s[6] = uint8_t(loop >> 8);
  s[7] = uint8_t(loop);
  for (size_t i = 0; i < tempos.size(); ++i)
    for (int b = 0; b < 4; ++b) {
      s[8 + 8 * i + b] = uint8_t(tempos[i].length >> (24 - 8 * b));
      s[12 + 8 * i + b] = uint8_t(tempos[i].usec >> (24 - 8 * b));
    }
  s.insert(s.end(), events.bytes.begin(), events.bytes.end());
  return s;
}

std::vector<uint8_t> busy_song() {
  SongEncoder e;
  e.raw({0x82, 0});
  // Keys 40 to 55 lie within both layers of program 0, so 16 notes take 32 voices. Gate 95 is one
  // tick short of the 96-tick quarter note.
  for (uint8_t i = 0; i < 16; ++i) e.note(uint8_t(i & 3), uint8_t(40 + i), uint8_t(60 + 4 * i), 95, 0);
  // The two deltas of 48 add up to the one quarter note that the loop lasts.
  e.event(0xE0, 1, 0, uint8_t(0x30), 48).event(0xE0, 1, 0, 0x40, 48);
  e.raw({0x82, 0});
  return make_song(96, {{100000, 500000}}, e);
}

// The caller must leave room for all the bytes after `at`.
void put_bytes(std::vector<uint8_t>& ram, uint32_t at, const std::vector<uint8_t>& bytes) {
  std::copy(bytes.begin(), bytes.end(), ram.begin() + at);
}

void put16(std::vector<uint8_t>& ram, uint32_t at, uint16_t value) { put_bytes(ram, at, {uint8_t(value >> 8), uint8_t(value)}); }

void put32(std::vector<uint8_t>& ram, uint32_t at, uint32_t value) {
  put16(ram, at, uint16_t(value >> 16));
  put16(ram, at + 2, uint16_t(value));
}

void write_driver_image(std::vector<uint8_t>& ram, const std::string& text) {
  // Blanks the whole 32-byte field so that a shorter text leaves no old characters behind it; a
  // text may have at most 32.
  std::fill(ram.begin() + 0x1020, ram.begin() + 0x1040, uint8_t(' '));
  put_bytes(ram, 0x1020, std::vector<uint8_t>(text.begin(), text.end()));
  // Area entries: kind, 20-bit address, loaded bit, 20-bit size.
  auto area = [](uint8_t kind, uint32_t address, bool loaded) {
    return std::vector<uint8_t>{kind, uint8_t(address >> 16), uint8_t(address >> 8), uint8_t(address),
                                uint8_t(loaded ? 0x80 : 0), 0, 0x10, 0};
  };
  std::vector<uint8_t> maps;
  for (auto& e : {area(0x00, kFixtureToneBank, true), area(0x10, kFixtureSongBank, true),
                  area(0x11, kFixtureUnloadedSongBank, false), area(0x01, 0x40000, false)})
    maps.insert(maps.end(), e.begin(), e.end());
  // 0x80 closes a map, and the next map follows directly.
  maps.push_back(0x80);
  const std::vector<uint8_t> song_only = area(0x10, kFixtureSongBank, true);
  maps.insert(maps.end(), song_only.begin(), song_only.end());
  maps.push_back(0x80);
  put_bytes(ram, 0xA000, maps);

  // The tables lie end to end, so the offsets stored here must agree with the writes below: 0x40 +
  // 18 = 0x52 for the curves, two of 10 bytes each, then 0x66 for the envelope and 0x70 for the
  // vibrato.
  const uint32_t b = kFixtureToneBank;
  put16(ram, b + 0, 0x40);         // mixer table (end of the program table)
  put16(ram, b + 2, 0x40 + 18);    // velocity curves
  put16(ram, b + 4, 0x40 + 38);    // pitch envelopes
  put16(ram, b + 6, 0x40 + 48);    // vibratos
  put16(ram, b + 8, kProgram0);
  put16(ram, b + 10, kProgram1);
  // Curve 0 linear; curve 1 halves velocities above 64.
  put_bytes(ram, b + 0x52, {0x02, 255, 0, 0, 255, 0, 0, 255, 0, 0});
  put_bytes(ram, b + 0x5C, {0x02, 64, 64, 0x13, 255, 0, 0, 255, 0, 0});
  // Pitch envelope: delay counter 4, rise to level 32 at rate 16, fall to 0, hold; release.
  put_bytes(ram, b + 0x66, {4, 0, 16, 32, 0x90, 0, 0, 0, 8, 0});
  // Vibrato: no delay, depth 16 x 16 x 256, half period 16, no growth.
  put_bytes(ram, b + 0x70, {0, 16, 16, 0});
  // A 4-byte program header comes first, then 32-byte layers at +4 and +36.
  put_bytes(ram, b + kProgram0, {0x0C, 0, 1, 0});
  put_bytes(ram, b + kProgram0 + 4, layer(0, 63, 0, 0));
  put_bytes(ram, b + kProgram0 + 36, layer(0, 127, 0, 0));
  put_bytes(ram, b + kProgram1, {0x12, 0, 0, 0});
  put_bytes(ram, b + kProgram1 + 4, layer(60, 72, 0xE0, 1));
  // 32 samples of 16384, then 32 of -16384, make one period.
  for (uint32_t i = 0; i < kSquareLength; ++i) put16(ram, b + kSample + 2 * i, i < kSquareLength / 2 ? 0x4000 : 0xC000);
}

void write_song_bank(std::vector<uint8_t>& ram, uint32_t at, const std::vector<std::vector<uint8_t>>& songs) {
  put16(ram, at, uint16_t(songs.size()));
  // Offsets count from the bank's start, and the first song follows the table. With two songs it
  // lies at 2 + 8 = 10; if it is 50 bytes long, the second lies at 60.
  uint32_t offset = 2 + 4 * uint32_t(songs.size());
  for (size_t i = 0; i < songs.size(); ++i) {
    put32(ram, at + 2 + 4 * uint32_t(i), offset);
    put_bytes(ram, at + offset, songs[i]);
    offset += uint32_t(songs[i].size());
  }
}

void put_command(std::vector<uint8_t>& ram, uint32_t slot, const std::vector<uint8_t>& bytes) {
  // Clears the 16-byte slot first so that arguments of an earlier command do not remain; more than
  // 16 bytes would run into the next slot.
  std::fill(ram.begin() + 0x700 + 16 * slot, ram.begin() + 0x710 + 16 * slot, uint8_t(0));
  put_bytes(ram, 0x700 + 16 * slot, bytes);
}

}  // namespace kelvarn::test
