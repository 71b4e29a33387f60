#pragma once
// The two-player menu's words: the per-player words of MenuWork and the remembered choices
// (MenuMemory) that each player's states use, gathered per player, and what the menu leaves for
// the race.

#include <cstdint>

#include "game/menu_work.h"

namespace kelvarn::game {

// Stages: 0 car, 1 saved setup, 2 transmission, 3 ready; then player 1's shared choices.
inline constexpr uint32_t kStageCar = 0, kStageSetup = 1, kStageTransmission = 2, kStageReady = 3;
inline constexpr uint32_t kStageCourse = 4, kStageLaps = 5, kStageHandicap = 6, kStageLast = 7, kStageGap = 8;

struct TwoPlayerWork {
  static constexpr uint32_t kStage = 0x060A88DA, kStage2 = 0x060A88DC;  // u16
  static constexpr uint32_t kAtEnd = 0x060A88EC;  // u16: 1 when the handicap or gap met its end
  static constexpr uint32_t kPrevCursor2 = 0x060A88AA;  // s16
  static constexpr uint32_t kPanelRepeats2 = 0x060A88D2;  // u16
  static constexpr uint32_t kMarkerCopies = 0x060A8894, kMarkerCopies2 = 0x060A889C;  // u16 x 4
};

// MenuMemory: the choices kept between visits, bytes.
struct MenuMemory {
  static constexpr uint32_t kSetupCount = 0x0604002A;
  static constexpr uint32_t kOnSetup = 0x0604002D, kOnSetup2 = 0x0604002E;  // car choice ended on setups
  static constexpr uint32_t kCarEntry = 0x0604002F, kCarEntry2 = 0x06040031;
  static constexpr uint32_t kSlot = 0x06040030, kSlot2 = 0x06040032;
  static constexpr uint32_t kLastTransmission = 0x06040033, kLastTransmission2 = 0x06040036;
  static constexpr uint32_t kCarTransmissions = 0x06040034, kCarTransmissions2 = 0x06040037;  // entry 0, others
  static constexpr uint32_t kCourse = 0x06040039;
  static constexpr uint32_t kRaceLength = 0x0604003A;  // 0 three laps, 1 five laps, 2 a gap race
  static constexpr uint32_t kGapSeconds = 0x0604003B;  // 1 to 9
  static constexpr uint32_t kLastChoice = 0x0604003C;
  static constexpr uint32_t kHandicap = 0x0604003D;  // signed, -30 to +30
  static constexpr uint32_t kCarSetups = 0x06040065, kCarSetupSize = 8;  // CarSetup: +4 transmission, +5 car
};

// What the menu leaves for the race.
struct TwoPlayerRace {
  static constexpr uint32_t kTransmission = 0x060AA809, kCar = 0x060AA80A, kFromSetup = 0x060AA811;  // bytes
  static constexpr uint32_t kSetupValues = 0x060AA817;  // five bytes
  static constexpr uint32_t kTransmission2 = 0x060AA812, kCar2 = 0x060AA813, kFromSetup2 = 0x060AA816;
  static constexpr uint32_t kSetupValues2 = 0x060AA81C;
  static constexpr uint32_t kGapRace = 0x060AA80E;     // byte: 1 the race is decided by a gap
  static constexpr uint32_t kGapSeconds = 0x060AA827;  // byte
  static constexpr uint32_t kCatchUp = 0x060AA826;     // byte: 3 or 2 by the last choice
  static constexpr uint32_t kHeadStart = 0x060AA8E2, kHeadStart2 = 0x060AA8E4;  // u16: handicap x 30
  static constexpr uint32_t kMarkers = 0x060AA8A0, kMarkers2 = 0x060AA8A8, kSharedMarkers = 0x060AA8B0;  // u16 x 4
};

// Menu sounds beyond the cursor and confirm ones.
inline constexpr uint32_t kSoundCancel = 77, kSoundStart = 78;

}  // namespace kelvarn::game
