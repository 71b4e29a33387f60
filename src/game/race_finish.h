#pragma once
// The words of the race's closing and opening: the finish script's position and timer, the
// start signal's phase word, the course-record thresholds, the scroll shadows and window
// control the finish steps set, and the scene flag that allows pausing.

#include <cstdint>

#include "game/frame_words.h"
#include "machine/machine.h"

namespace kelvarn::game {

struct FinishScript {
  static constexpr uint32_t kPosition = 0x060AA178;  // u32: byte offset of the step in the script
  static constexpr uint32_t kTimer = 0x060AA17C;     // u32
  static constexpr uint32_t kOnePlayer = 0x06012D24;  // the script of the one-player HUD
  static constexpr uint32_t kRecords = 0x06012F84;    // the script with the course-record check
};

inline constexpr uint32_t kSignalPhase = 0x060AA180;  // u16: 2 at the go, 6 once the music started
// Course-record thresholds (BcdTime), compared in this order.
inline constexpr uint32_t kRecordFirst = 0x060AA184, kRecordSecond = 0x060AA18C, kRecordLast = 0x060AA188;
inline constexpr uint32_t kFlashRequests = 0x060AA309;  // byte: bit 0 player 1, bit 1 player 2

// Scroll shadows copied to the chip each frame: a word write sets the whole part.
inline constexpr uint32_t kNbg0ScrollX = 0x060AA864, kNbg0ScrollY = 0x060AA868, kNbg2ScrollY = 0x060AA876;
inline constexpr uint32_t kWindowControl01 = 0x25F800D0;  // u16: the NBG0/NBG1 window control

inline constexpr uint8_t kScenePauseAllowed = 0x40;  // scene_flags: Start may pause the race
inline constexpr uint8_t kFinishSound = 36;  // the sound request of a finished race
inline constexpr uint8_t kCarFinishedState = 8, kCarTimeOver = 10;  // car race states

// The KEX2 screen display enable and its shadow.
inline void set_display_enable(uint16_t value) {
  orv::Machine::instance().write16(kKex2PlaneEnable, value);
  orv::Machine::instance().write16(kPlaneEnableShadow, value);
}

}  // namespace kelvarn::game
