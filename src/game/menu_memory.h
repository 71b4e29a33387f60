#pragma once
// The choices the front-end screens keep: MenuMemory (power-on words remembered between visits)
// and player 1's RaceChoices, which the race set-up reads.

#include <cstdint>

namespace kelvarn::game {

// MenuMemory, u16 words from 0x06040010.
struct MenuMemory {
  static constexpr uint32_t kTitleChoice = 0x06040010;   // 0 the first title choice, else the other
  static constexpr uint32_t kCarItem = 0x06040012;       // s16: car select item, -1 to 4
  static constexpr uint32_t kCarItemFirst = 0x06040014;  // the item kept for title choice 0
  static constexpr uint32_t kCarItemOther = 0x06040016;  // the item kept for the other title choice
  static constexpr uint32_t kCourse = 0x06040018;        // course select: 0 to 3
  static constexpr uint32_t kSetupChosen = 0x0604001A;   // one-player menu: the car choice is a setup
  static constexpr uint32_t kCar = 0x0604001C;           // car entry, or the confirmed setup's slot
  static constexpr uint32_t kSetupCursor = 0x0604001E;
  static constexpr uint32_t kTransmission = 0x06040020;
  static constexpr uint32_t kTransmissionCar0 = 0x06040022;   // kept for car entry 0
  static constexpr uint32_t kTransmissionOther = 0x06040024;  // kept for every other car entry
  static constexpr uint32_t kMenuCourse = 0x06040026;
  static constexpr uint32_t kRaceKind = 0x06040028;       // 0 or 1
  static constexpr uint32_t kPictureVariant = 0x0604000D;  // byte: not 0 picks the second pictures
};

// Player 1's RaceChoices bytes.
struct RaceChoices {
  static constexpr uint32_t kTransmission = 0x060AA809;  // 0 or 1
  static constexpr uint32_t kCar = 0x060AA80A;           // 0, 1, or 2 the extra car
  static constexpr uint32_t kSavedSetup = 0x060AA811;    // 1 racing with a saved setup
  static constexpr uint32_t kSavedSetup2 = 0x060AA816;   // player 2's
  static constexpr uint32_t kSetupValues = 0x060AA817;   // five bytes: CarSetup +0 to +3, +6
  static constexpr uint32_t kFifthValue2 = 0x060AA820;   // player 2's fifth setup value
};

// CarSetup: the saved car setups, four slots of 8 bytes; a mask byte says which are used and
// the count byte is its bit length.
struct CarSetup {
  static constexpr uint32_t kFirst = 0x06040065, kSize = 8;
  static constexpr uint32_t kTransmission = 4, kCar = 5, kFifthValue = 6;  // bytes +0 to +3: values
  static constexpr uint32_t kMask = 0x06040063, kCount = 0x0604002A;
  static constexpr uint32_t slot(uint32_t s) { return kFirst + kSize * s; }
};

}  // namespace kelvarn::game
