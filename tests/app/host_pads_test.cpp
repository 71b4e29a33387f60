// The keyboard and gamepads as pad words, from their state alone.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "app/pad_mapping.h"

namespace kelvarn::app {
namespace {

TEST(HostPads, EveryKeyPressesItsButtonAlone) {
  struct Case {
    int scan_code;
    PadWord bit;
  };
  // The first number is an index into the key state, the second the one bit it sets in the pad
  // word.
  const std::vector<Case> cases = {
      {79, 0x8000}, {80, 0x4000}, {81, 0x2000}, {82, 0x1000}, {40, 0x0800}, {29, 0x0400}, {27, 0x0100},
      {6, 0x0200},  {4, 0x0040},  {22, 0x0020}, {7, 0x0010},  {20, 0x0008}, {26, 0x0080},
  };
  // One byte per scan code, where nonzero means held down. An untouched keyboard gives the word 0.
  std::array<uint8_t, 512> keys{};
  EXPECT_EQ(keyboard_pad(keys), 0);
  PadWord all = 0;
  for (const Case& c : cases) {
    // Releases the key of the previous row, so the exact comparison also catches a key that sets a
    // second bit.
    keys.fill(0);
    keys[size_t(c.scan_code)] = 1;
    EXPECT_EQ(keyboard_pad(keys), c.bit) << "scan code " << c.scan_code;
    all |= c.bit;
  }
  // Every other key presses nothing; all thirteen together press every button, bits 0-2 stay 0.
  keys.fill(1);
  // Releasing just the listed keys leaves the rest down, which shows that no key outside the table
  // is mapped.
  for (const Case& c : cases) keys[size_t(c.scan_code)] = 0;
  EXPECT_EQ(keyboard_pad(keys), 0);
  keys.fill(1);
  EXPECT_EQ(keyboard_pad(keys), all);
  // This checks the table itself: the directions give 0xF000, the next four bits 0x0F00 and the
  // last five 0x00F8, so a missing row would leave a gap.
  EXPECT_EQ(all, 0xFFF8);
}

TEST(HostPads, KeyboardStateShorterThanTheTableCountsTheRestAsUp) {
  // 30 entries cover the indexes 0 to 29, so scan code 29 is the last one present. The expected
  // word is 0x07F8, without start and the four directions; reading them would run past the end.
  std::array<uint8_t, 30> keys{};
  keys.fill(1);
  // Scan codes 4 to 29 are inside (Z X C, A S D, Q W); Return (40) and the arrows (79-82) are not.
  EXPECT_EQ(keyboard_pad(keys), 0x0400 | 0x0100 | 0x0200 | 0x0040 | 0x0020 | 0x0010 | 0x0008 | 0x0080);
  EXPECT_EQ(keyboard_pad({}), 0);
}

TEST(HostPads, EveryGamepadRowPressesItsButtonAlone) {
  struct Case {
    const char* name;
    std::function<void(GamepadState&)> press;
    PadWord bit;
  };
  // Each direction has two rows, d-pad and stick, that give the same bit. Positive left_y is down,
  // and the negative stick rows use -32768, whose magnitude doesn't fit in 16 bits.
  const std::vector<Case> cases = {
      {"d-pad right", [](GamepadState& s) { s.dpad_right = true; }, 0x8000},
      {"stick right", [](GamepadState& s) { s.left_x = 32767; }, 0x8000},
      {"d-pad left", [](GamepadState& s) { s.dpad_left = true; }, 0x4000},
      {"stick left", [](GamepadState& s) { s.left_x = -32768; }, 0x4000},
      {"d-pad down", [](GamepadState& s) { s.dpad_down = true; }, 0x2000},
      {"stick down", [](GamepadState& s) { s.left_y = 32767; }, 0x2000},
      {"d-pad up", [](GamepadState& s) { s.dpad_up = true; }, 0x1000},
      {"stick up", [](GamepadState& s) { s.left_y = -32768; }, 0x1000},
      {"start", [](GamepadState& s) { s.start = true; }, 0x0800},
      {"south", [](GamepadState& s) { s.south = true; }, 0x0400},
      {"east", [](GamepadState& s) { s.east = true; }, 0x0100},
      {"right shoulder", [](GamepadState& s) { s.right_shoulder = true; }, 0x0200},
      {"west", [](GamepadState& s) { s.west = true; }, 0x0040},
      {"north", [](GamepadState& s) { s.north = true; }, 0x0020},
      {"left shoulder", [](GamepadState& s) { s.left_shoulder = true; }, 0x0010},
      {"left trigger", [](GamepadState& s) { s.left_trigger = 32767; }, 0x0008},
      {"right trigger", [](GamepadState& s) { s.right_trigger = 32767; }, 0x0080},
  };
  EXPECT_EQ(gamepad_pad({}), 0);
  for (const Case& c : cases) {
    // A fresh state for each row, so no earlier press is carried over.
    GamepadState s;
    c.press(s);
    EXPECT_EQ(gamepad_pad(s), c.bit) << c.name;
  }
}

TEST(HostPads, StickAndTriggerThresholds) {
  struct Case {
    int16_t x, y, left_trigger, right_trigger;
    PadWord word;
  };
  // The limits are exclusive: a stick at 16000 or a trigger at 8224 is still at rest, and one step
  // more presses. In the last row right 0x8000, up 0x1000 and the triggers 0x0008 and 0x0080 add
  // up to 0x9088.
  const std::vector<Case> cases = {
      {16000, 0, 0, 0, 0},          {16001, 0, 0, 0, 0x8000},     {-16000, 0, 0, 0, 0},
      {-16001, 0, 0, 0, 0x4000},    {0, 16000, 0, 0, 0},          {0, 16001, 0, 0, 0x2000},
      {0, -16000, 0, 0, 0},         {0, -16001, 0, 0, 0x1000},    {0, 0, 8224, 8224, 0},
      {0, 0, 8225, 0, 0x0008},      {0, 0, 0, 8225, 0x0080},      {16001, -16001, 8225, 8225, 0x9088},
  };
  for (const Case& c : cases) {
    GamepadState s;
    s.left_x = c.x;
    s.left_y = c.y;
    s.left_trigger = c.left_trigger;
    s.right_trigger = c.right_trigger;
    EXPECT_EQ(gamepad_pad(s), c.word) << c.x << " " << c.y << " " << c.left_trigger << " " << c.right_trigger;
  }
}

TEST(HostPads, KeyboardJoinsSlotZeroInPadOneAndSlotOneIsPadTwo) {
  std::array<uint8_t, 512> keys{};
  keys[79] = 1;  // Right
  GamepadState first, second;
  first.south = true;   // A
  second.east = true;   // B
  // Pad one is the keyboard's 0x8000 joined with the first gamepad's 0x0400, giving 0x8400.
  EXPECT_EQ(pad_words(keys, &first, &second), (std::array<PadWord, 2>{0x8400, 0x0100}));
  // A null pointer means no gamepad in that slot. The second one stays pad two and does not move
  // up to fill the gap.
  EXPECT_EQ(pad_words(keys, nullptr, &second), (std::array<PadWord, 2>{0x8000, 0x0100}));
  EXPECT_EQ(pad_words(keys, nullptr, nullptr), (std::array<PadWord, 2>{0x8000, 0}));
  // The keyboard never reaches pad 2.
  EXPECT_EQ(pad_words(keys, &first, nullptr), (std::array<PadWord, 2>{0x8400, 0}));
}

}  // namespace
}  // namespace kelvarn::app
