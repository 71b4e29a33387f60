#pragma once
// page_0601d000: routines at 0x0601d000-0x0601dfff: the game's small general routines, the wheels' dust
// and the first course's helicopter.
#include <cstdint>

#include "game/guest_vector.h"

namespace kelvarn::game {

inline constexpr uint32_t kRandomSeed = 0x060D0050;  // u32: state of the random number
inline constexpr uint32_t kFrameHook = 0x060D0020;   // u32: routine called once a frame, 0 = none

// DmaListEntry (12 bytes): +0 source, +4 destination, +8 count of words; a source that is 0 or
// negative ends the list.
struct DmaListEntry {
  static constexpr uint32_t kSize = 12;
  static constexpr uint32_t kSource = 0;
  static constexpr uint32_t kDestination = 4;
  static constexpr uint32_t kWords = 8;
};

// DustList: one per CPU, each with 28 particles of 64 bytes.
struct DustList {
  static constexpr uint32_t kMaster = 0x060D0140;
  static constexpr uint32_t kSlave = 0x060D0160;
  static constexpr uint32_t kCapacity = 28;
  static constexpr uint32_t kActiveCount = 0;  // s32
  static constexpr uint32_t kFreeCount = 4;    // s32
  static constexpr uint32_t kDustOn = 8;       // 4 bytes: dust-on byte of wheels 0 to 3
  static constexpr uint32_t kActive = 12;      // u32: the active list's 28 particle addresses
  static constexpr uint32_t kFree = 16;        // u32: the free stack's 28 particle addresses
  static constexpr uint32_t kArea = 20;        // u32: the 28 particles
};

struct DustParticle {
  static constexpr uint32_t kSize = 64;
  static constexpr uint32_t kKind = 1;     // u8: 0 spray, 1 puff
  static constexpr uint32_t kGround = 2;   // u8: ground value of the wheel that made it
  static constexpr uint32_t kLife = 3;     // s8: 30 Hz steps left (puff)
  static constexpr uint32_t kX = 4, kY = 8, kZ = 12;
  static constexpr uint32_t kSpeedX = 16;
  static constexpr uint32_t kRate = 20;    // s32: rate of the height scale
  static constexpr uint32_t kSpeedZ = 24;
  static constexpr uint32_t kScale = 28;   // s32: height scale of the sprite; negative kills it
  static constexpr uint32_t kSpeedY = 32;
  static constexpr uint32_t kModel = 36;   // u32: sprite model
};

// The car record's dust work words.
struct CarDust {
  static constexpr uint32_t kTarget = 0x3C0;    // Vector3: the point a particle heads for
  static constexpr uint32_t kVelocity = 0x3CC;  // Vector3: scaled velocity in the car's frame
  static constexpr uint32_t kForward = 0x3D0;   // s32 (over the velocity's y): |scaled x speed|
  static constexpr uint32_t kGround = 0x3D8;    // s32: the current wheel's ground value
  static constexpr uint32_t kStrength = 0x3DC;  // s32
  static constexpr uint32_t kSide = 0x3E0;      // s32: side offset of the wheel's spray
};

// ChopperRecord (512 bytes at 0x060EFE00): the first course's helicopter.
struct ChopperRecord {
  static constexpr uint32_t kBase = 0x060EFE00;
  static constexpr uint32_t kSize = 512;
  static constexpr uint32_t kHandler = 0;     // u32: 0 no helicopter
  static constexpr uint32_t kPitchCopy = 12;  // s32: copy of kPitch
  static constexpr uint32_t kYaw = 16;        // s32: radians
  static constexpr uint32_t kRollCopy = 20;   // s32: copy of kRoll
  static constexpr uint32_t kX = 24, kY = 28, kZ = 32;
  static constexpr uint32_t kStepX = 36, kStepY = 40, kStepZ = 44;  // this field's displacement
  static constexpr uint32_t kProgress = 52;   // s32: segment . place in it
  static constexpr uint32_t kMainRotor = 56;  // s32: radians
  static constexpr uint32_t kTailRotor = 60;  // s32: radians
  static constexpr uint32_t kRoll = 64;       // s32: radians
  static constexpr uint32_t kPitch = 68;      // s32: radians
  static constexpr uint32_t kBank = 72;       // s32: bank divisor
  static constexpr uint32_t kWeights = 80;    // s32 x 4: path weights
  static constexpr uint32_t kHeadings = 96;   // s32 x 4: control points' headings minus pi/2
  static constexpr uint32_t kParams = 112;    // u32: parameter block
  static constexpr uint32_t kPath = 116;      // u32: path of 16-byte points (x, y, z, heading)
  static constexpr uint32_t kDistance = 120;  // s32: horizontal distance to player car 1
  static constexpr uint32_t kGroundKind = 124;
  static constexpr uint32_t kHeight = 128;    // s32: height above the ground
  static constexpr uint32_t kShadowTiltZ = 132, kShadowTiltX = 136;  // turn units
  static constexpr uint32_t kViewX = 140, kViewY = 144, kViewZ = 148;  // kViewY: then the sound word
};

// The helicopter's parameter block: +0 s16 player car 1's lap marker that starts it, +2 s16 path
// length in segments, +4 s32 cruising progress a 30 Hz step, +16 u32 the path.
struct ChopperParams {
  static constexpr uint32_t kStartMarker = 0;
  static constexpr uint32_t kSegments = 2;
  static constexpr uint32_t kSpeed = 4;
  static constexpr uint32_t kPath = 16;
};

inline constexpr uint32_t kChopperWaiting = 0x0601DC6C;
inline constexpr uint32_t kChopperFlying = 0x0601DCE8;

void f_0601d074(uint32_t dust_on);
void f_0601d094(uint32_t dust_on, uint32_t list, uint32_t active, uint32_t free_stack, uint32_t area);
void f_0601d0dc(uint32_t dust_on);
void f_0601d0e6(uint32_t matrix, uint32_t car);
void f_0601d1ea(uint32_t car_matrix, uint32_t particle, uint32_t points, uint32_t wheel, uint32_t height,
                uint32_t car);
void f_0601d296(uint32_t car_matrix, uint32_t particle, uint32_t points, uint32_t wheel, uint32_t height,
                uint32_t car);
void f_0601d410();
void f_0601d42a(uint32_t matrix, uint32_t list);
void f_0601d484();
void f_0601d4fc(uint32_t matrix, uint32_t particle);
bool f_0601d526(uint32_t particle);
void f_0601d624(uint32_t list);
uint32_t f_0601d644(uint32_t source, uint32_t destination, uint32_t words);
uint32_t f_0601d674(uint32_t source, uint32_t destination, uint32_t bytes);
uint32_t f_0601d694(uint32_t source, uint32_t destination, uint32_t words);
void f_0601d6bc(uint32_t value, uint32_t destination, uint32_t words);
uint32_t f_0601d6cc();
uint32_t f_0601d740(uint8_t bcd);
void f_0601d756();
bool f_0601d8d4(uint32_t matrix, uint32_t size);
// The same test of a size about a view-space place held in host variables.
bool in_view(Vec3 place, uint32_t size);
void f_0601d938(uint32_t block, uint32_t destination, uint32_t base);
void f_0601d93c(uint32_t cells, uint32_t destination, uint32_t base, uint32_t rows, uint32_t width);
void f_0601d964(uint32_t block, uint32_t destination, uint32_t base);
uint32_t f_0601d986(uint32_t value, uint32_t destination, uint32_t packed_size);
void f_0601d9a6(uint32_t value, uint32_t destination, uint32_t packed_size);
uint32_t f_0601db20(uint32_t block, uint32_t b, uint32_t c);
void f_0601db80(uint32_t table_a, uint32_t table_b, uint32_t destination, uint32_t count, uint32_t factor);
uint32_t f_0601db9a(uint32_t colour_a, uint32_t colour_b, uint32_t factor);
void f_0601dbe4();
void f_0601dc14();
void f_0601dc6c(uint32_t matrix, uint32_t record);
void f_0601dce8(uint32_t matrix, uint32_t record);
void f_0601dfcc(uint32_t record);

}  // namespace kelvarn::game
