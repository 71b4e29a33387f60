#pragma once
// The front-end screens' shared work words: MenuWork, the pad words the menus read, the pad
// auto-repeat records and the progress byte the hidden codes set.

#include <cstdint>

namespace kelvarn::game {

// MenuWork, 0x060A8800-0x060A8902: one area for whichever screen runs.
struct MenuWork {
  static constexpr uint32_t kBase = 0x060A8800;
  static constexpr uint32_t kState = kBase + 0x00;       // u32: player 1's state routine
  static constexpr uint32_t kState2 = kBase + 0x04;      // u32: player 2's state routine
  static constexpr uint32_t kAnimation = kBase + 0x08;   // u32: player 1's animation routine
  static constexpr uint32_t kAnimation2 = kBase + 0x0C;  // u32: player 2's animation routine
  static constexpr uint32_t kPad = kBase + 0x10;         // u32: the pad word the state acts on
  static constexpr uint32_t kModelSprite = kBase + 0x2C;   // u32: player 1's car model position
  static constexpr uint32_t kChoiceSprite = kBase + 0x30;  // u32
  static constexpr uint32_t kCourseSprite = kBase + 0x34;  // u32
  static constexpr uint32_t kSideSprite = kBase + 0x38;    // u32
  static constexpr uint32_t kModelSprite2 = kBase + 0x3C;  // u32: player 2's car model position
  static constexpr uint32_t kSideSprite2 = kBase + 0x40;   // u32
  static constexpr uint32_t kLapSprite = kBase + 0x44;     // u32
  static constexpr uint32_t kNameSprite = kBase + 0x58;    // u32: player 1's car name
  static constexpr uint32_t kNameSprite2 = kBase + 0x5C;   // u32: player 2's car name
  static constexpr uint32_t kKeptCursor = kBase + 0x7A;    // u16: main menu cursor between visits
  static constexpr uint32_t kPageScroll = kBase + 0x80;    // u16 pair: page scroll x, y
  static constexpr uint32_t kSavedScroll = kBase + 0x86;   // u16 x 4, 4 bytes apart
  static constexpr uint32_t kPanelScroll = kBase + 0x8A;   // u16: copied to the NBG1-3 scrolls
  static constexpr uint32_t kPanelPlaneScroll = kBase + 0x92;  // u16: copied to 0x060B9048
  static constexpr uint32_t kCursor = kBase + 0xA4;        // s16: player 1's cursor
  static constexpr uint32_t kPrevCursor = kBase + 0xA6;    // s16
  static constexpr uint32_t kCursor2 = kBase + 0xA8;       // s16: player 2's cursor
  static constexpr uint32_t kSecondCursor = kBase + 0xAC;  // s16: player 1's second cursor
  static constexpr uint32_t kSecondCursor2 = kBase + 0xAE; // s16
  static constexpr uint32_t kActiveRows = kBase + 0xB2;    // u16: panel rows that move
  static constexpr uint32_t kActiveRows2 = kBase + 0xB4;   // u16
  static constexpr uint32_t kCountdownSteps = kBase + 0xB6;  // u16
  static constexpr uint32_t kTimer = kBase + 0xB8;         // u16
  static constexpr uint32_t kBlinks = kBase + 0xBC;        // u16
  static constexpr uint32_t kSequence = kBase + 0xBE;      // u16: hidden pad sequence progress
  static constexpr uint32_t kStep = kBase + 0xC0;          // s16: player 1's vertical step
  static constexpr uint32_t kStep2 = kBase + 0xC2;         // s16: player 2's vertical step
  static constexpr uint32_t kHorizontal = kBase + 0xC4;    // s16
  static constexpr uint32_t kPanelStep = kBase + 0xCC;     // s16: panel step, this frame's speed
  static constexpr uint32_t kRepeats = kBase + 0xCE;       // u16: step repeats
  static constexpr uint32_t kPanelStep2 = kBase + 0xD0;    // s16: player 2's step, last speed
  static constexpr uint32_t kConfirm = kBase + 0xDE;       // s16: 1 confirm, -1 cancel
  static constexpr uint32_t kConfirm2 = kBase + 0xE0;      // s16
  static constexpr uint32_t kAnimating = kBase + 0xE4;     // u16: player 1's animation pending
  static constexpr uint32_t kAnimating2 = kBase + 0xE6;    // u16
  static constexpr uint32_t kSliding = kBase + 0xE8;       // u16: 1 while the panel scroll runs
  static constexpr uint32_t kExit = kBase + 0xEA;          // s16: exit request
  static constexpr uint32_t kSetupsExist = kBase + 0xFB;   // byte
  static constexpr uint32_t kExtraCar = kBase + 0xFC;      // byte
  static constexpr uint32_t kExtraCourse = kBase + 0xFD;   // byte
  static constexpr uint32_t kLastCarEntry = kBase + 0xFE;  // byte
  static constexpr uint32_t kLastSetup = kBase + 0xFF;     // byte
  static constexpr uint32_t kLastCourseEntry = kBase + 0x101;  // byte
};

// Pad words the blank handlers fill, 16 bits each.
inline constexpr uint32_t kPadHeld1 = 0x060AA990, kPadPressed1 = 0x060AA994;
inline constexpr uint32_t kPadHeld2 = 0x060AA996, kPadPressed2 = 0x060AA99A;
inline constexpr uint32_t kPad2Kind = 0x060AA9A6;   // byte: 0xF0 with nothing in port 2
inline constexpr uint32_t kPadCount = 0x060AA9A9;   // byte: pads connected
inline constexpr uint8_t kNoPadKind = 0xF0;

// Pad bits the menus test.
inline constexpr uint32_t kPadRight = 0x8000, kPadLeft = 0x4000, kPadDown = 0x2000, kPadUp = 0x1000;
inline constexpr uint32_t kPadDirections = 0xF000, kPadConfirm = 0x0E00, kPadCancel = 0x0100;

// PadRepeat, 8 bytes per player from 0x060A8C00.
struct PadRepeat {
  static constexpr uint32_t kPlayer1 = 0x060A8C00, kPlayer2 = 0x060A8C08;
  static constexpr uint32_t kLast = 0;       // u16: held buttons of the last read
  static constexpr uint32_t kFirstDelay = 2;   // u16: 32
  static constexpr uint32_t kRepeatDelay = 4;  // u16: 9
  static constexpr uint32_t kCountdown = 6;    // u16
};

// ProgressFlags (byte): bit 1 the extra course, bit 2 the extra car.
inline constexpr uint32_t kProgressFlags = 0x06040062;
inline constexpr uint8_t kExtraCourseFlag = 0x02, kExtraCarFlag = 0x04;

inline constexpr uint32_t kMirrorFlag = 0x060AA82E;  // byte, bit 0: the course is mirrored
inline constexpr uint32_t kMusicOn = 0x060AA80D;     // byte

// Menu sound requests.
inline constexpr uint32_t kSoundCursor = 72, kSoundConfirm = 73;

}  // namespace kelvarn::game
