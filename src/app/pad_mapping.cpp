/*
 * Turns held keys and gamepad states into pad words by OR-ing one bit per pressed button. Nothing
 * is remembered between calls: pad_words joins the results of keyboard_pad and gamepad_pad for the
 * state it is given.
 */
#include "app/pad_mapping.h"

#include <utility>

namespace kelvarn::app {

namespace {

constexpr PadWord kRight = 0x8000, kLeft = 0x4000, kDown = 0x2000, kUp = 0x1000, kStart = 0x0800, kA = 0x0400,
                  kC = 0x0200, kB = 0x0100, kR = 0x0080, kX = 0x0040, kY = 0x0020, kZ = 0x0010, kL = 0x0008;

// Scan codes by position on a US layout: the arrows, Return, Z X C, A S D, Q W.
constexpr std::array<std::pair<uint32_t, PadWord>, 13> kKeys = {{
    {79, kRight}, {80, kLeft}, {81, kDown}, {82, kUp}, {40, kStart}, {29, kA}, {27, kB},
    {6, kC}, {4, kX}, {22, kY}, {7, kZ}, {20, kL}, {26, kR},
}};

// Both limits are exclusive: a stick at 16000 presses nothing, at 16001 it does.
constexpr int kStickThreshold = 16000;
constexpr int kTriggerThreshold = 8224;

}  // namespace

PadWord keyboard_pad(std::span<const uint8_t> keys) {
  PadWord word = 0;
  // The size test must come before the index. Return and Z held (40 and 29) give 0x0800 | 0x0400 =
  // 0x0C00.
  for (const auto& [scan_code, bit] : kKeys)
    if (scan_code < keys.size() && keys[scan_code]) word |= bit;
  return word;
}

PadWord gamepad_pad(const GamepadState& pad) {
  PadWord word = 0;
  // Opposite directions do not cancel: d-pad right with left_x at -20000 gives 0xC000.
  if (pad.dpad_right || pad.left_x > kStickThreshold) word |= kRight;
  if (pad.dpad_left || pad.left_x < -kStickThreshold) word |= kLeft;
  if (pad.dpad_down || pad.left_y > kStickThreshold) word |= kDown;
  if (pad.dpad_up || pad.left_y < -kStickThreshold) word |= kUp;
  if (pad.start) word |= kStart;
  if (pad.south) word |= kA;
  if (pad.east) word |= kB;
  if (pad.right_shoulder) word |= kC;
  if (pad.west) word |= kX;
  if (pad.north) word |= kY;
  if (pad.left_shoulder) word |= kZ;
  if (pad.left_trigger > kTriggerThreshold) word |= kL;
  if (pad.right_trigger > kTriggerThreshold) word |= kR;
  return word;
}

std::array<PadWord, 2> pad_words(std::span<const uint8_t> keys, const GamepadState* slot0, const GamepadState* slot1) {
  auto word = [](const GamepadState* pad) { return pad ? gamepad_pad(*pad) : PadWord(0); };
  // The OR promotes to int, so the cast back is needed inside the braces.
  return {PadWord(keyboard_pad(keys) | word(slot0)), word(slot1)};
}

}  // namespace kelvarn::app
