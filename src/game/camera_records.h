#pragma once
// The guest records of the race cameras and the attract demo's camera director: the per-player
// CameraState, the fields of a car record the cameras read and write, and the words around them.

#include <cstdint>

#include "game/car_record.h"

namespace kelvarn::game {

// CameraState, 64 bytes; the orbit camera also reads one byte of the backdrop record after it.
struct CameraState {
  static constexpr uint32_t kRoutine = 0;       // u32: guest routine the race frame calls
  static constexpr uint32_t kPosition = 8;      // s32 x 3: camera position (or view translation)
  static constexpr uint32_t kX = 8, kY = 12, kZ = 16;
  static constexpr uint32_t kPitch = 20;        // s16 turn units, about X
  static constexpr uint32_t kYaw = 22;          // s16, about Y
  static constexpr uint32_t kRoll = 24;         // s16, about Z
  static constexpr uint32_t kPitchOffset = 26;  // s16 x 3: added by the driving-view builders
  static constexpr uint32_t kYawOffset = 28;
  static constexpr uint32_t kRollOffset = 30;
  static constexpr uint32_t kArm = 32;          // s32 x 3: camera offset from the pivot
  static constexpr uint32_t kPivot = 44;        // s32 x 3: pivot offset from the car
  static constexpr uint32_t kPath = 56;         // s32: fly-in parameter or countdown; s16 orbit phase
  static constexpr uint32_t kBackdropLift = 92;  // byte of the next backdrop record: lower the orbit
};

inline constexpr uint32_t kPlayer1Camera = 0x060AA9B0;
inline constexpr uint32_t kPlayer2Camera = 0x060AAA64;
inline constexpr uint32_t kPlayer1Mode = 0x060AA01A;  // byte: camera mode
inline constexpr uint32_t kPlayer1View = 0x060AA01B;  // byte: 0 in-car, 2 chase
inline constexpr uint32_t kPlayer2Mode = 0x060AA01E;
inline constexpr uint32_t kPlayer2View = 0x060AA01F;
inline constexpr uint32_t kPlayer1FlyInPath = 0x002994C0;  // 48 bytes: four points by axis
inline constexpr uint32_t kPlayer2FlyInPath = 0x002994F0;
inline constexpr uint32_t kPlayerCar2 = 0x060B0600;
inline constexpr uint32_t kGroundProbe = 0x060B2600;  // a car-shaped record for course look-ups
inline constexpr uint32_t kNewButtons = 0x060AA00A;   // u16: player 1's newly pressed buttons
inline constexpr uint32_t kRaceViewFlag = 0x060AFE7C;  // byte: bit 0 the player camera is on
inline constexpr uint32_t kPlayer1Backdrop = 0x060AA9F0;  // u32: its routine

// The car record's fields the cameras use.
struct CarView {
  static constexpr uint32_t kPitch = 0x0C;  // s32 16.16 radians
  static constexpr uint32_t kYaw = 0x10;
  static constexpr uint32_t kRoll = 0x14;
  static constexpr uint32_t kX = 0x18, kY = 0x1C, kZ = 0x20;
  static constexpr uint32_t kModel = 0x5C;         // byte: model shown
  static constexpr uint32_t kViewHeading = 0xAC;   // s32 radians: the lagged view heading
  static constexpr uint32_t kScratchMatrix = 0x130;  // Matrix34
};

// The attract demo's camera director: one 32-byte CourseCamera record per shot, a list ended by a
// record whose first byte has bit 7 set.
struct CourseCamera {
  static constexpr uint32_t kSize = 32;
  static constexpr uint32_t kMode = 0;       // byte; bit 7 ends the list
  static constexpr uint32_t kFlags = 1;      // byte: bit 7 swaps the two cars' model bytes
  static constexpr uint32_t kPoint = 2;      // s16: aimed point or zoom record, negative none
  static constexpr uint32_t kStartFrame = 4;  // s16: replay frame of the first step
  static constexpr uint32_t kLength = 6;     // s16: steps
  static constexpr uint32_t kHiddenModels = 8;  // s8: course-section models left out
  static constexpr uint32_t kPlace = 12;     // s32 x 3: camera place, or follow offset
};
inline constexpr uint8_t kEndOfList = 0x80;

struct CameraDirector {
  static constexpr uint32_t kFrameCount = 0x00;   // s32: steps since the show started
  static constexpr uint32_t kReplayFrame = 0x04;  // s32
  static constexpr uint32_t kCar1Model = 0x08;    // byte
  static constexpr uint32_t kCar2Model = 0x09;    // byte
  static constexpr uint32_t kZoomOn = 0x0A;       // byte
  static constexpr uint32_t kFollowShots = 0x0C;  // byte: replay frames follow the shots
  static constexpr uint32_t kCut = 0x0D;          // byte: a cut happened in the last step
  static constexpr uint32_t kCurrent = 0x10;      // u32: the current CourseCamera
  static constexpr uint32_t kHead = 0x14;         // u32: its first four bytes
  static constexpr uint32_t kElapsed = 0x18;      // s32: steps into the current shot
  static constexpr uint32_t kTotal = 0x1C;        // s32: sum of the shots' lengths
  static constexpr uint32_t kPathPoint = 0x20;    // s32 x 3
  static constexpr uint32_t kPathLook = 0x2C;     // s32 x 3
};
inline constexpr uint32_t kDirector = 0x060B2800;
inline constexpr uint32_t kDirectorPointer = 0x060AA9AC;  // u32: the block while the show runs
inline constexpr uint32_t kCameraLists = 0x00277000;      // s32 per course, by course x 4
inline constexpr uint32_t kCameraPoints = 0x00277020;     // 16 bytes a point
inline constexpr uint32_t kDiscListShift = 0x02CB8000;    // lists read from disc files sit lower
inline constexpr uint32_t kCar1Replay = 0x060B0508;       // u32: car 1's next recorded frame
inline constexpr uint32_t kCar2Replay = 0x060B0B08;
inline constexpr uint32_t kCar1Recording = 0x00248000;    // 80-byte recorded frames
inline constexpr uint32_t kCar2Recording = 0x002CF800;
inline constexpr uint32_t kRecordedFrameBytes = 80;
inline constexpr uint32_t kRaceState = 0x060AA807;        // byte: 8 ends the demo
inline constexpr uint32_t kMessageBlink = 0x060AAAC4;     // byte
inline constexpr uint32_t kDrawnSectionModels = 0x060AA000;  // s16

// Guest routines the cameras install or call through the registry.
inline constexpr uint32_t kOneViewController = 0x0600FAF0;
inline constexpr uint32_t kCourseCamera = 0x0601F4AE;  // the replay race's course camera
inline constexpr uint32_t kSetDustOn = 0x0601D0DC;     // (dust-on word)
inline constexpr uint32_t kFocalLength224 = 0x0601F6D0;
inline constexpr uint32_t kSplineBlend = 0x06007DDC;   // (t, points by axis, out)
inline constexpr uint32_t kCourseSection = 0x06007EAC;  // (record)
inline constexpr uint32_t kFacingSector = 0x06007D2C;   // (record)
inline constexpr uint32_t kVisibleSections = 0x060081B8;  // (record)
inline constexpr uint32_t kTurnToward = 0x0600BD0C;     // (matrix, direction)
inline constexpr uint32_t kUnitVector = 0x0600C118;     // (vector, out)
inline constexpr uint32_t kHeadingTo = 0x0601E970;      // (from, to, out)
inline constexpr uint32_t kBackdropRotation = 0x06015FBC;
inline constexpr uint32_t kColourFade = 0x0602253C;     // (start, target, step)

}  // namespace kelvarn::game
