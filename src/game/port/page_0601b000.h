#pragma once
// page_0601b000: routines at 0x0601b000-0x0601bfff.
#include <cstdint>

namespace kelvarn::game {

// One 128-byte object slot of a screen's object array; slots of an array lie 128 bytes apart.
struct ObjectSlot {
  static constexpr uint32_t kSize = 128;
  static constexpr uint32_t kHandler = 0;  // u32: guest routine run with r5 = the slot; 0 = empty
  static constexpr uint32_t kPrev = 4;     // u32: previous slot, 0 for the first
  static constexpr uint32_t kNext = 8;     // u32: next slot, 0 for the last
  static constexpr uint32_t kState = 68;   // u16: the handler's state number, 0 when linked
  static constexpr uint32_t kIndex = 70;   // u16: index of the slot in its array
};

// One 64-byte entry of the task pool at 0x060E4000 (the ending's camera and scene work).
struct TaskEntry {
  static constexpr uint32_t kSize = 64;
  static constexpr uint32_t kHandler = 0;  // u32: guest routine run with r5 = the entry; 0 = free
  static constexpr uint32_t kNext = 4;     // u32: next entry on the list, 0 for the last
  static constexpr uint32_t kPrev = 8;     // u32: previous entry, 0 for the first
};

// The view-order byte of the two-view screen: each two-view finish stores its complement.
inline constexpr uint32_t kViewOrder = 0x060D0088;
// ViewWindow records in the game's code: u32 user-clip corner A, u32 corner C, u32 local origin.
inline constexpr uint32_t kOneViewWindow = 0x0601B364;
inline constexpr uint32_t kFirstViewWindow = 0x0601B4B8;
inline constexpr uint32_t kSecondViewWindow = 0x0601B4C4;
// The divider between the two views: 8 bytes of command head, then its four points.
inline constexpr uint32_t kDividerHead = 0x0601B698;
inline constexpr uint32_t kDividerPoints = 0x0601B6A0;
// The polynomial sine's coefficients of h^12, h^10, h^8, h^6 and h^4 (s32, game code).
inline constexpr uint32_t kSineCoefficients = 0x0601B750;

inline constexpr uint32_t kTaskPool = 0x060E4000;
inline constexpr uint32_t kTaskPoolEnd = 0x06100000;  // the end of work RAM high
inline constexpr uint32_t kTaskHead = 0x060D0078;
inline constexpr uint32_t kTaskTail = 0x060D007C;

// The scenery lists: 128 list heads per view (+0 u16 byte offset of the list's first entry in
// the view's entry area, +2 u16 number of entries) and 64-byte SceneryEntry records.
struct SceneryView {
  uint32_t heads, area;
};
inline constexpr SceneryView kSceneryView1{0x060D0C00, 0x060E4000};
inline constexpr SceneryView kSceneryView2{0x060D0E00, 0x060EA000};
inline constexpr uint32_t kSceneryLists = 128;

struct SceneryEntry {
  static constexpr uint32_t kSize = 64;
  static constexpr uint32_t kHandler = 0;   // u32: routine called with (matrix, entry); 0 none
  static constexpr uint32_t kParity = 12;   // u16: 1 the second CPU's, 0 the master's
  static constexpr uint32_t kFrame = 14;    // s8
  static constexpr uint32_t kFrameStep = 15;  // s8
  static constexpr uint32_t kFirst = 16;    // s16: model or variant index
  static constexpr uint32_t kSecond = 18;   // s16: banner record, size, mirror bit or state
  static constexpr uint32_t kX = 20, kY = 24, kZ = 28;
  static constexpr uint32_t kHeading = 36;  // s32: turn units
  static constexpr uint32_t kModel = 44;    // u32
  static constexpr uint32_t kPhase = 48;    // s16 or s32
  // s32 x 3: an animal's speed along its own x (not used), y and z, 16.16 a 30 Hz step.
  static constexpr uint32_t kSpeedX = 52, kSpeedY = 56, kSpeedZ = 60;
};

// Mirror the billboards: 1 while player car 1's byte +0xC5 is 0.
inline constexpr uint32_t kMirrorBillboards = 0x060D0114;

uint32_t f_0601b074(uint32_t start, uint32_t top_word, uint32_t top_list, uint32_t stride, uint32_t words);
uint32_t f_0601b148(uint32_t start1, uint32_t start2, uint32_t top_word, uint32_t top_list, uint32_t stride,
                    uint32_t words);
void f_0601b284();
void f_0601b328();
void f_0601b370();
void f_0601b458();
void f_0601b4d0(uint32_t number, uint32_t link);
uint32_t f_0601b4ec(uint32_t top_word, uint32_t top_list, uint32_t words);
uint32_t f_0601b528(uint32_t top_word, uint32_t top_list, uint32_t words);
void f_0601b594();
void f_0601b5b8();
void f_0601b604(uint32_t list, uint32_t window);
void f_0601b63a(uint32_t list);
uint32_t f_0601b6b0(uint32_t radians);
uint32_t f_0601b6b4(uint32_t radians);
uint32_t f_0601b764(uint32_t radians);
uint32_t f_0601b76c(uint32_t turns);
uint32_t f_0601b794(uint32_t x, uint32_t y);
uint32_t f_0601b7c0(uint32_t x, uint32_t y);
uint32_t f_0601b8a4(uint32_t p, uint32_t q);
uint32_t f_0601b8cc(uint32_t value);
uint32_t f_0601b910(uint32_t u, uint32_t v);
void f_0601b924(uint32_t u, uint32_t v, uint32_t output);
void f_0601b97c(uint32_t m, uint32_t v, uint32_t output);
void f_0601b9c4(uint32_t m, uint32_t v, uint32_t output);
void f_0601ba04(uint32_t t, uint32_t output);
uint32_t f_0601ba6c(uint32_t p, uint32_t q, uint32_t output);
void f_0601bb02(uint32_t first, uint32_t count);
void f_0601bb5c(uint32_t handler, uint32_t first, uint32_t count);
void f_0601bbdc();
void f_0601bbe8();
uint32_t f_0601bc04();
uint32_t f_0601bc20(uint32_t handler);
void f_0601bc94();
void f_0601bcb8(uint32_t sections, uint32_t count);
void f_0601bd3e();
void f_0601bd52();
void f_0601bdf8();
void f_0601be3c(uint32_t sections1, uint32_t count1, uint32_t sections2, uint32_t count2);
void f_0601be9a();
uint32_t f_0601bf18(uint32_t table, uint32_t heads, uint32_t area);
void f_0601bf80();

}  // namespace kelvarn::game
