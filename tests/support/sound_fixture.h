#pragma once
// Sound RAM fixtures for the native sound driver: a driver image (identification text at 0x1020,
// two maps at 0xA000), a tone bank, song banks and a tiny encoder of the game's sequence format.
//
// Map 0: tone bank 0 (loaded), song bank 0 (loaded), song bank 1 (not loaded), tone bank 1
// (not loaded). Map 1: song bank 0 only.
// Tone bank: program 0 (pitch bend range 12) with layer 0 over keys 0-63 and layer 1 over 0-127,
// both a looping 16-bit square, base key 60, direct send level 7, linear velocity curve;
// program 1 (single-note mode, range 2) with one layer over keys 60-72 that has the velocity
// curve, the pitch envelope and the vibrato.
#include <cstdint>
#include <string>
#include <vector>

namespace kelvarn::test {

constexpr uint32_t kFixtureToneBank = 0x20000;
constexpr uint32_t kFixtureSongBank = 0x30000;
constexpr uint32_t kFixtureUnloadedSongBank = 0x38000;

// Events of one song in the sequence format.
class SongEncoder {
 public:
  SongEncoder& note(uint8_t channel, uint8_t key, uint8_t velocity, uint32_t gate, uint32_t delta);
  // kind 0xA0 to 0xE0 on channel 0 to 31.
  SongEncoder& event(uint8_t kind, uint8_t channel, uint8_t data1, uint8_t data2, uint32_t delta);
  SongEncoder& raw(std::vector<uint8_t> bytes);
  SongEncoder& end() { return raw({0x83}); }
  std::vector<uint8_t> bytes;
};

struct Tempo {
  uint32_t length;  // ticks
  uint32_t usec;    // per quarter note
};

// A song: header, tempo list (looping from tempo_loop when given) and the events.
std::vector<uint8_t> make_song(uint16_t time_base, const std::vector<Tempo>& tempos, const SongEncoder& events,
                               int tempo_loop = -1);

// A looping song on player 0's channels 0-3 that keeps all 32 voices sounding: 16 notes below
// key 64 (two layers each) re-struck every quarter note, with pitch bends between.
std::vector<uint8_t> busy_song();

void put_bytes(std::vector<uint8_t>& ram, uint32_t at, const std::vector<uint8_t>& bytes);
void put16(std::vector<uint8_t>& ram, uint32_t at, uint16_t value);
void put32(std::vector<uint8_t>& ram, uint32_t at, uint32_t value);

// Driver image with the text at 0x1020 and the two maps, plus the tone bank.
void write_driver_image(std::vector<uint8_t>& ram, const std::string& text = "Ver1.24 standard");
// Song bank at the address: count, offsets, songs.
void write_song_bank(std::vector<uint8_t>& ram, uint32_t at, const std::vector<std::vector<uint8_t>>& songs);
// Command slot k: the code and its argument bytes.
void put_command(std::vector<uint8_t>& ram, uint32_t slot, const std::vector<uint8_t>& bytes);

}  // namespace kelvarn::test
