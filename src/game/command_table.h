#pragma once
// The KEX1 command table in work RAM and the depth buckets the 3D drawing enters its commands
// into. Commands are 32 bytes and are numbered in 8-byte link units from the table's start.
#include <cstdint>

namespace kelvarn::game {

inline constexpr uint32_t kCommandTable = 0x060C0000;
inline constexpr uint32_t kCommandTableBytes = 0x10000;
inline constexpr uint32_t kLastCommandNumber = 8188;  // the command at 0x060CFFE0

constexpr uint32_t command_address(uint32_t number) { return kCommandTable + 8 * number; }

// Kex1Command: one 32-byte KEX1 command, big-endian.
struct Kex1Command {
  static constexpr uint32_t kSize = 32;
  // u16: bit 15 end, bit 14 skip, bits 13-12 jump mode (next, assign, call, return), bits 11-8 zoom point,
  // bits 5-4 character direction (bit 4 horizontal flip, bit 5 vertical), bits 3-0 kind
  static constexpr uint32_t kControl = 0;
  static constexpr uint32_t kLink = 2;       // u16: command number of the jump target (8-byte units)
  static constexpr uint32_t kDrawMode = 4;   // u16: bits 2-0 = 4 gouraud, 5-3 colour mode, 6 SPD, 7 ECD, 8 mesh,
                                             // 9-10 user clip, 12 high-speed shrink
  static constexpr uint32_t kColour = 6;     // u16: colour bank, or look-up table address in 8-byte units
  static constexpr uint32_t kCharacter = 8;  // u16: character address in 8-byte units
  static constexpr uint32_t kCharSize = 10;  // u8 width / 8 (bits 5-0), u8 height in lines
  static constexpr uint32_t kPointA = 12;    // s16 x, s16 y: 13-bit signed coordinates
  static constexpr uint32_t kPointB = 16;
  static constexpr uint32_t kPointC = 20;
  static constexpr uint32_t kPointD = 24;
  static constexpr uint32_t kGouraud = 28;   // u16: gouraud table address in 8-byte units (four colours)
};

// Control words of the head and the view lists.
inline constexpr uint16_t kControlUserClip = 0x0008;
inline constexpr uint16_t kControlSystemClip = 0x0009;
inline constexpr uint16_t kControlLocalOrigin = 0x000A;
inline constexpr uint16_t kControlSkipAssign = 0x5000;
inline constexpr uint16_t kControlSkipCall = 0x6000;
inline constexpr uint16_t kControlSkipReturn = 0x7000;
inline constexpr uint16_t kControlEnd = 0x8000;
// The high byte's skip and jump-mode bits: a command with any of them set ends its group.
inline constexpr uint8_t kJumpBits = 0x70;

// The screen corner (351, 223) as a point long.
inline constexpr uint32_t kScreenCorner = 351u << 16 | 223u;

// The view lists (numbers 32, 64) and the shared list of the two-view screen (96). In each view
// list: +64 the chain head the slave's buckets hang from, +96 the return, +224 the head from which
// the master's buckets are linked.
inline constexpr uint32_t kViewList1 = 0x060C0100, kViewList1Number = 32;
inline constexpr uint32_t kViewList2 = 0x060C0200, kViewList2Number = 64;
inline constexpr uint32_t kSharedList = 0x060C0300, kSharedListNumber = 96;
inline constexpr uint32_t kView1Head = 40, kView1Return = 44, kView1MasterHead = 60;
inline constexpr uint32_t kView2Head = 72, kView2Return = 76, kView2MasterHead = 92;

// The depth buckets of each CPU: 2048 count words and the 16-byte lists of their bytes.
inline constexpr uint32_t kMasterTopCountWord = 0x060E1FFC;
inline constexpr uint32_t kMasterTopList = 0x2021FFF0;
inline constexpr uint32_t kSlaveTopCountWord = 0x060E3FFC;
inline constexpr uint32_t kSlaveTopList = 0x2023FFF0;
inline constexpr uint32_t kBucketListStride = 16;
inline constexpr uint32_t kCountWords = 2048;
inline constexpr uint32_t kBucketsPerLane = 4096;
inline constexpr uint32_t kBucketEntries = 8;

}  // namespace kelvarn::game
