#pragma once
// The race's pause menu: its bytes in the race work area, the race states it moves between and
// the guest tables of its three rows.

#include <cstdint>

namespace kelvarn::game {

struct PauseMenu {
  static constexpr uint32_t kCursor = 0x060AA821;      // byte: the row, 0 to 2
  static constexpr uint32_t kDrawnRow = 0x060AA822;    // byte: the row last drawn highlighted
  static constexpr uint32_t kBlink = 0x060AA823;       // byte: the highlight's pass counter
  static constexpr uint32_t kFlags = 0x060AA824;       // byte, bits below
  static constexpr uint32_t kPlayer = 0x060AA829;      // byte: 0 player 1 paused, else player 2
  static constexpr uint8_t kComboHeld = 0x01;          // X+Y+Z was held at the last step
  static constexpr uint8_t kHidden = 0x02;             // the block is cleared from the screen
  static constexpr uint32_t kRowStates = 0x06011498;   // guest bytes: the race state of each row
  static constexpr uint32_t kRowTargets = 0x06013C28;  // guest longs: each row's cells
  static constexpr uint32_t kRowSources = 0x06013C34;  // guest longs: each row's source bytes
  static constexpr uint32_t kBlock = 0x25E3A5A4;       // 8 x 8 16-bit cells, rows 128 bytes apart
  static constexpr uint32_t kBlockSource = 0x002987A0;
  static constexpr uint32_t kCellBase = 0x0368;
  static constexpr uint32_t kHighlight = 0x1000;
  static constexpr uint16_t kHideCombo = 0x0070;       // X, Y and Z and nothing else
  static constexpr uint16_t kStart = 0x0800;
};

// Race state byte 0x060AA807 values of the pause.
inline constexpr uint8_t kRaceRacing = 0, kRacePaused = 4, kRaceLeaving = 10;

}  // namespace kelvarn::game
