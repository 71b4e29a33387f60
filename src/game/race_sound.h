#pragma once
// What the race sound updates share: the per-player sound block, the frame phases, the sound
// option, the engine words the driver reads and the speed-band request.
#include <cstdint>

namespace kelvarn::game {

// Per-player sound block. Player 1 at kPlayer1; the restart after a pause takes 0x060B0500 for the
// second player, which is player car 1's race times record.
struct RaceSoundBlock {
  static constexpr uint32_t kPlayer1 = 0x060AA012;
  static constexpr uint32_t kPlayer2 = 0x060B0500;
  static constexpr uint32_t kSurface = 0;      // u16: last surface kind
  static constexpr uint32_t kState = 2;        // u16: byte offset into the surface's table
  static constexpr uint32_t kCompared = 4;     // s16: last compared value
  static constexpr uint32_t kTyreTimer = 6;    // u8
  static constexpr uint32_t kLongEngine = 7;   // u8: the long engine effect runs
};

inline constexpr uint32_t kLongEngineTimer = 0x060AA030;  // u16: until effect 23 again
inline constexpr uint32_t kLongEngineFrames = 0x1C20;
inline constexpr uint32_t kRaceFrame = 0x060AA168;        // u32: its low bits give the phases
inline constexpr uint32_t kCourseCounts = 0x060AFE68;     // u8 per course: high speed-band frames

// The frame long's bits 0-1 (bits 0-2 with mask 7).
uint32_t race_phase(uint32_t mask = 3);

// Bit 5 of the progress byte: the options screen's sound option.
bool sound_option();

// The level word of a car's engine load +0xA0: 15, or the low four bits of a value folded from it.
uint32_t engine_level(uint32_t car);
// The pitch word: the engine speed's whole part plus 69.
uint32_t engine_pitch(uint32_t car);

// A car's pitch and level into the driver's engine words at words (pitch, then level).
void write_engine_words(uint32_t car, uint32_t words);
// Player car 1's engine words from a car (the car routines call it on half steps too).
void engine_sound_params(uint32_t car);
// The engine words idle: pitch 69, level 0.
void idle_engine_words(uint32_t words);

// Whether the player of effect n plays with the given status (0 idle).
bool effect_status_is(uint32_t n, uint32_t status);

// When effect 4's player is idle: effect 4 and the request word near while the car's +0xC0 lies
// in 0x1658..0x30DE8 either way, else far.
void speed_band_request(uint32_t car, uint32_t near, uint32_t far);

}  // namespace kelvarn::game
