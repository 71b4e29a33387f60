#pragma once
// The two-player start signal: one engine for both players, each with its own record of guest
// tables, routines and words.

#include <cstdint>

namespace kelvarn::game {

struct StartSignalConfig {
  uint32_t states;          // guest table of 16-bit entries by state
  uint32_t code_base;       // the entries are added to it
  uint32_t start, first_wait, go, music;  // the entries' targets of this player's steps
  bool course_effect;       // the course's sound effect queued at the start
  uint32_t longer_wait;     // byte: set, the first wait lasts 104 + the word below
  uint32_t wait_extra;      // u16
  uint32_t pressed;         // the pad's pressed word whose Start is used up
  uint32_t controller;      // the driving routine given at the go
  uint32_t draw;            // the draw routine given once the music starts
  bool music_when_set;      // the music starts when bit 1 of 0x060AA826 is set and the word is 0;
                            // otherwise when the bit is clear or the word is 0
};

inline constexpr StartSignalConfig kStartSignalPlayer1{
    0x06013290, 0x06013288, 0x0601329C, 0x060132CC, 0x060132F8, 0x0601332C, true,
    0x060AA01A, 0x060AA8E2, 0x060AA994, 0x06006360, 0x06006858, false};
inline constexpr StartSignalConfig kStartSignalPlayer2{
    0x060133C4, 0x060133BC, 0x060133D0, 0x060133F4, 0x06013420, 0x06013454, false,
    0x060AA01E, 0x060AA8E4, 0x060AA99A, 0x060063A8, 0x0600689C, true};

// What a step of the signal draws: the model's kind and its value.
struct SignalDraw {
  uint32_t kind, value;
};

}  // namespace kelvarn::game
