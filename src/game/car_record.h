#pragma once
// The game's per-car record in work RAM high and the small records inside and beside it. All
// fields are big-endian; 32-bit fields are signed 16.16 unless said otherwise. Angles are 16.16
// radians; velocities and rates are per 30 Hz step; positions are in car units (ground units / 16).
#include <cstdint>

namespace kelvarn::game {

// Player car 1, then the second slot: player car 2 or the ghost car (0x600 bytes each), or the
// first of eight CPU car records 0x400 bytes apart.
inline constexpr uint32_t kPlayerCar1 = 0x060B0000;
inline constexpr uint32_t kSecondCar = 0x060B0600;
inline constexpr uint32_t kPlayerCarSize = 0x600;
inline constexpr uint32_t kCpuCarSize = 0x400;
inline constexpr uint32_t kCpuCarCount = 8;
constexpr uint32_t cpu_car(uint32_t n) { return kSecondCar + kCpuCarSize * n; }

// The player layout; the CPU cars share its head (up to +0x7C, place, section and race state).
struct CarRecord {
  static constexpr uint32_t kController = 0x00;   // u32: controller routine; bit 0 runs on the second CPU
  static constexpr uint32_t kDrawRoutine = 0x04;  // u32: draw routine, same bit 0 rule
  static constexpr uint32_t kState = 0x08;        // s16: control source (race kind; 4 the ghost car)
  static constexpr uint32_t kMoving = 0x0A;       // s16: 0 before the start, 1 racing, 2 stopped
  static constexpr uint32_t kPitch = 0x0C;
  static constexpr uint32_t kYaw = 0x10;
  static constexpr uint32_t kRoll = 0x14;
  static constexpr uint32_t kX = 0x18, kY = 0x1C, kZ = 0x20;
  static constexpr uint32_t kVx = 0x24, kVy = 0x28, kVz = 0x2C;
  static constexpr uint32_t kWheelAngle = 0x30;     // front wheels' steering angle
  static constexpr uint32_t kWheelSpinRate = 0x34;  // speed x 3.3333
  static constexpr uint32_t kWheelSpin = 0x38;
  // s32 x 4: suspension compression of wheels 0, 1 (front), 2, 3 (rear), at most 0x33333
  // (the sound and attract code call them the wheel heights).
  static constexpr uint32_t kCompression = 0x3C;
  static constexpr uint32_t kGroundHeight = 0x4C;  // s32 x 4: ground height under each wheel
  static constexpr uint32_t kCarModel = 0x5C;      // u8
  static constexpr uint32_t kBrakeLight = 0x5D;    // u8: 1 while braking (the extra-part choice to the 3D code)
  static constexpr uint32_t kSetupKind = 0x5F;     // u8: 0 own handling, 1 saved setup, 2 hidden variant
  static constexpr uint32_t kLapMarker = 0x60;     // u16: byte +3 of the track polygon under the car
  static constexpr uint32_t kPrevLapMarker = 0x62; // s16
  static constexpr uint32_t kPush = 0x64;          // s32 x 3: collision push, applied and cleared by the step
  static constexpr uint32_t kPitchRate = 0x70, kYawRate = 0x74, kRollRate = 0x78;
  static constexpr uint32_t kMass = 0x7C;
  static constexpr uint32_t kPitchInertia = 0x80, kYawInertia = 0x84, kRollInertia = 0x88;
  static constexpr uint32_t kRpm = 0x8C;
  static constexpr uint32_t kHandling = 0x90;  // u32: the current HandlingRecord
  static constexpr uint32_t kSpeed = 0x94;
  static constexpr uint32_t kDriveSlip = 0x98;
  static constexpr uint32_t kLoadShift = 0x9C;
  static constexpr uint32_t kThrottle = 0xA0;  // 0..0x10000 (the engine load to the sound code)
  static constexpr uint32_t kBrake = 0xA4;
  static constexpr uint32_t kSteering = 0xA8;
  static constexpr uint32_t kResetHeading = 0xAC;  // -yaw at the car reset, lagged by the cameras
  static constexpr uint32_t kGear = 0xB0;          // s16: 0-4
  static constexpr uint32_t kContact = 0xB2;       // u8: bit i wheel i on the ground
  static constexpr uint32_t kPrevContact = 0xB3;
  static constexpr uint32_t kWheelKinds = 0xB4;  // u16: ground kind of wheel i in bits 4i..4i+3
  static constexpr uint32_t kPlace = 0xB6;       // u8: 1 first
  static constexpr uint32_t kPrevSection = 0xB7;
  static constexpr uint32_t kCourseDirX = 0xB8, kCourseDirZ = 0xBC;  // unit vector of the course
  static constexpr uint32_t kCourseAngle = 0xC0;
  static constexpr uint32_t kCheckpoint = 0xC4;      // u8: checkpoint byte of the track polygon
  static constexpr uint32_t kCourseQuadrant = 0xC5;  // u8: 0-3
  // u8: bit 0 landing, bit 1 pushed by another car, bit 2 wall scrape (the sound code: bit 0 skid,
  // bit 1 landing, bit 2 stream wanted).
  static constexpr uint32_t kSoundFlags = 0xC6;
  static constexpr uint32_t kFacingSector = 0xC7;  // u8: 0-15
  static constexpr uint32_t kLapIndex = 0xC8;      // s16: laps completed
  static constexpr uint32_t kLapMarks = 0xCA;      // s16: start-line crossings
  static constexpr uint32_t kFurthestMarker = 0xCC;
  static constexpr uint32_t kSlipAngle = 0xD4;
  static constexpr uint32_t kSlipAngleRate = 0xD8;
  static constexpr uint32_t kCompressionCopy = 0xDC;  // s32 x 4
  // Copy of speed; the guest word of a trap is stored here before its fatal (the dust strength
  // to the 3D code).
  static constexpr uint32_t kSpeedCopy = 0xEC;
  static constexpr uint32_t kSection = 0xF0;       // u8: course section 0-127
  static constexpr uint32_t kSectionSpans = 0xF1;  // u8: two 4-bit visible-section counts
  static constexpr uint32_t kMessage = 0xF2;       // u16: high byte message, low byte countdown
  static constexpr uint32_t kTransmission = 0xF4;  // u8: 0 automatic
  static constexpr uint32_t kRaceState = 0xF5;     // u8: 0, 4 grid, 6 racing, 8 finished, 10, 12
  static constexpr uint32_t kWallWheels = 0xF6;    // u8: bit i wheel i over a wall (the speed-band kind)
  static constexpr uint32_t kSplitPoint = 0xF7;    // s8: split-point number of the track polygon
  static constexpr uint32_t kSurfaceBits = 0xF8;   // u16
  static constexpr uint32_t kSurfaceClass = 0xFA;  // s16: 0-10
  static constexpr uint32_t kWallDepth = 0x100;    // largest wall depth of the wheels (the speed-band value)
  static constexpr uint32_t kSideSlip = 0x104;     // s32 x 2: front, rear
  static constexpr uint32_t kGroundSpeed = 0x10C;  // s32 x 2: front, rear
  static constexpr uint32_t kPad = 0x114;          // u32: control word
  static constexpr uint32_t kPredictedPosition = 0x118;
  static constexpr uint32_t kPredictedAngles = 0x124;
  static constexpr uint32_t kBodyMatrix = 0x130;  // Matrix34 and scratch
  static constexpr uint32_t kFrontHeading = 0x160;
  static constexpr uint32_t kBodyHeading = 0x16C;
  static constexpr uint32_t kRearWheelOffsets = 0x178;
  static constexpr uint32_t kPredictedWheels = 0x190;  // 12 x 4
  static constexpr uint32_t kWheelContacts = 0x1C0;    // WheelContact x 4
  static constexpr uint32_t kWheelForces = 0x210;      // 12 x 4
  static constexpr uint32_t kWheelPositions = 0x240;   // 12 x 4
  static constexpr uint32_t kWheelSideSlips = 0x270;   // s32 x 4
  static constexpr uint32_t kWheelGroundSpeeds = 0x280;
  static constexpr uint32_t kTorque = 0x290;  // s32 x 3: pitch, yaw, roll
  static constexpr uint32_t kForce = 0x29C;   // s32 x 3: x, y, z
  static constexpr uint32_t kTimeLimit = 0x2A8;  // BcdTime
  static constexpr uint32_t kForceScale = 0x2AC;
  static constexpr uint32_t kCpuCount = 0x2B0;  // u16, player car 1 only
  static constexpr uint32_t kGridBase = 0x2B2;  // u16, player car 1 only
  static constexpr uint32_t kProgress = 0x2B6;  // u16, player car 1 only
  static constexpr uint32_t kRoute = 0x2B8;     // u32, player car 1 only: the course's RoutePoint array
  static constexpr uint32_t kSteeringRates = 0x2C0;  // s32 x 4
  static constexpr uint32_t kAnalogueSteering = 0x2D0;
  static constexpr uint32_t kSteeringLag = 0x328;
  static constexpr uint32_t kGearHold = 0x340;
  static constexpr uint32_t kClutch = 0x344;
  static constexpr uint32_t kTargetRpm = 0x348;
  static constexpr uint32_t kGearRatio = 0x34C;
  static constexpr uint32_t kLastDriveSlip = 0x350;
  static constexpr uint32_t kTorqueFactor = 0x354;
  static constexpr uint32_t kTorqueCurve = 0x358;  // u32
  static constexpr uint32_t kShiftTimer = 0x35C, kSpareCounter = 0x360;
  static constexpr uint32_t kEngineSound = 0x364, kEngineCounter = 0x368, kEngineState = 0x36C;
  static constexpr uint32_t kEngineInertia = 0x370;
  static constexpr uint32_t kFinalDrive = 0x374;
  static constexpr uint32_t kRatioScale = 0x378;  // 3.0 (the final-drive factor to the sound code)
  static constexpr uint32_t kDrawKindRoutine = 0x380;  // u32
  static constexpr uint32_t kDrawKind = 0x384;         // u32: the draw kind the routine came from
  static constexpr uint32_t kGearRatios = 0x388;       // u32: gear ratio table
  // u32 each: the in-car rev needle's colour word and scale (the dust's work words share them).
  static constexpr uint32_t kNeedleColour = 0x3C0, kNeedleScale = 0x3C4;
  static constexpr uint32_t kRaceTimes = 0x500;        // RaceTimes, 256 bytes
};

// The CPU car's own meanings of the offsets after the shared head.
struct CpuCarRecord {
  static constexpr uint32_t kYawDamping = 0x30;
  static constexpr uint32_t kForwardSpeed = 0x34;
  static constexpr uint32_t kDistanceRun = 0x38;
  static constexpr uint32_t kCompression = 0x3C;  // s32 x 4
  static constexpr uint32_t kWheelHeight = 0x4C;  // s32 x 4
  static constexpr uint32_t kWheelKinds = 0xB4;   // u16: a ground kind's low nibble in each nibble
  static constexpr uint32_t kLap = 0xCA;          // s16: -1 for a car behind the line
  static constexpr uint32_t kSpeedCopy = 0xEC;
  static constexpr uint32_t kSection = 0xF0;       // u8
  static constexpr uint32_t kBraking = 0x100;      // u16
  static constexpr uint32_t kCurrentState = 0x102;    // u16: 0-3
  static constexpr uint32_t kRequestedState = 0x104;  // u16
  static constexpr uint32_t kStateChanged = 0x108;    // u16
  static constexpr uint32_t kRoutePoint = 0x10A;      // u16: 0-299
  static constexpr uint32_t kTargetX = 0x10C, kTargetZ = 0x114;
  static constexpr uint32_t kRouteHeight = 0x110;
  static constexpr uint32_t kLateralOffset = 0x118;
  static constexpr uint32_t kHeading = 0x11C;  // s32 x 3
  static constexpr uint32_t kSpeed = 0x128;
  static constexpr uint32_t kPushedVelocity = 0x12C;  // s32 x 3
  static constexpr uint32_t kDrift = 0x138, kDriftChange = 0x13C;
  static constexpr uint32_t kLapTargetSpeed = 0x140;
  static constexpr uint32_t kCornerSpeed = 0x144;  // the speed allowed while braking for a bend
  static constexpr uint32_t kChosenSpeed = 0x148;
  static constexpr uint32_t kApproachBelow = 0x14C, kApproachAbove = 0x150;
  static constexpr uint32_t kCarAhead = 0x154, kCarBehind = 0x158;  // u32: neighbours' records
  static constexpr uint32_t kLateralRange = 0x15C;
  static constexpr uint32_t kRouteBase = 0x160;        // u32
  static constexpr uint32_t kRouteDirection = 0x164;   // s32 x 3, y 0
  static constexpr uint32_t kLapTargetSpeeds = 0x170;  // s32 x 8
  static constexpr uint32_t kCpuData = 0x190;          // u32
  static constexpr uint32_t kContactMask = 0x194;      // u8: bit 3 wheel 0 .. bit 0 wheel 3 on a surface
};

// One wheel's ground contact, 20 bytes at CarRecord +0x1C0 + 20 x wheel.
struct WheelContact {
  static constexpr uint32_t kSize = 20;
  static constexpr uint32_t kNormal = 0;   // s32 x 3, from the ground polygon
  static constexpr uint32_t kDepth = 12;   // ground - wheel (ground units), or the wall depth
  static constexpr uint32_t kKind = 16;    // u16: ground kind, 0 a wall
};

// Grip, spring, damper and drag record, 52 bytes; four per player.
struct HandlingRecord {
  static constexpr uint32_t kSize = 52;
  static constexpr uint32_t kFrontGrip = 0, kRearGrip = 4;
  static constexpr uint32_t kFrontDriveShare = 8;
  static constexpr uint32_t kYawDampingBySlip = 12, kYawDampingByRate = 16;
  static constexpr uint32_t kFrontSpring = 20, kRearSpring = 24;
  static constexpr uint32_t kFrontDamper = 28, kRearDamper = 32;
  static constexpr uint32_t kLoadDampingGrowing = 36, kLoadDamping = 40;
  static constexpr uint32_t kGroundDrag = 44;
  static constexpr uint32_t kWallDrag = 48;
};
inline constexpr uint32_t kPlayer1Handling = 0x060A9400;
inline constexpr uint32_t kPlayer2Handling = 0x060A94D0;

// A player car's race clocks, 256 bytes at CarRecord +0x500.
struct RaceTimes {
  static constexpr uint32_t kSize = 0x100;
  static constexpr uint32_t kResultRow = 0x00;    // u8
  static constexpr uint32_t kCompareMode = 0x01;  // u8
  static constexpr uint32_t kMessageState = 0x02, kMessageCountdown = 0x03;
  static constexpr uint32_t kLapClock = 0x04;       // 0, minutes, seconds, frames
  static constexpr uint32_t kLapStart = 0x08;       // BcdTime
  static constexpr uint32_t kRaceTime = 0x0C;       // BcdTime
  static constexpr uint32_t kLapTimes = 0x10;       // BcdTime x 5
  static constexpr uint32_t kBestTimes = 0x24;      // three words (two-player: lap count, gap, correction)
  static constexpr uint32_t kBestLap = 0x30;        // BcdTime; bit 31 a new best
  static constexpr uint32_t kCountdown = 0x34;
  static constexpr uint32_t kCourseTotals = 0x38;   // BcdTime x 4
  static constexpr uint32_t kSplitNext = 0x48, kLapSplitNext = 0x4C, kLapSplitStart = 0x50;
  static constexpr uint32_t kCompareSplitNext = 0x54, kCompareLapSplitNext = 0x58;
  static constexpr uint32_t kCompareLapSplitStart = 0x5C;
  static constexpr uint32_t kSplitScratch = 0x60;
  static constexpr uint32_t kSplitDifference = 0x64, kLapSplitDifference = 0x68;
  static constexpr uint32_t kSplitStart = 0x6C;
  static constexpr uint32_t kCourseBest = 0x70;
  static constexpr uint32_t kReplayStart = 0x74, kReplayEnd = 0x78;
  static constexpr uint32_t kLapRow = 0x7C, kLapRestarted = 0x7D, kOverLimit = 0x7E;
};

}  // namespace kelvarn::game
