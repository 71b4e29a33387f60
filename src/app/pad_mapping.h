#pragma once
// The keyboard and a gamepad as pad words, from their state alone (no device needed).
#include <array>
#include <cstdint>
#include <span>

#include "app/pad_word.h"

namespace kelvarn::app {

// What a gamepad reports, by button position (South is the bottom face button).
struct GamepadState {
  bool dpad_right = false, dpad_left = false, dpad_down = false, dpad_up = false;
  bool start = false, south = false, east = false, west = false, north = false;
  bool left_shoulder = false, right_shoulder = false;
  int16_t left_x = 0, left_y = 0;                // -32768 to 32767, y positive downwards
  int16_t left_trigger = 0, right_trigger = 0;   // 0 to 32767
};

// The pad word of the keys held, by physical key position: keys[n] is non-zero while the key of
// scan code n is down. Scan codes beyond the span count as up.
PadWord keyboard_pad(std::span<const uint8_t> keys);

// The pad word of a gamepad: the d-pad or the left stick past 16000 for the directions, a
// trigger past 8224 for L and R.
PadWord gamepad_pad(const GamepadState& pad);

// The two pad words: pad 1 is the keyboard OR the gamepad of slot 0, pad 2 the gamepad of slot 1;
// an empty slot (null) presses nothing.
std::array<PadWord, 2> pad_words(std::span<const uint8_t> keys, const GamepadState* slot0, const GamepadState* slot1);

}  // namespace kelvarn::app
