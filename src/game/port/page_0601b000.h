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

inline constexpr uint32_t kTaskPool = 0x060E4000;
inline constexpr uint32_t kTaskPoolEnd = 0x06100000;  // the end of work RAM high
inline constexpr uint32_t kTaskHead = 0x060D0078;
inline constexpr uint32_t kTaskTail = 0x060D007C;

void f_0601bb02(uint32_t first, uint32_t count);
void f_0601bb5c(uint32_t handler, uint32_t first, uint32_t count);
void f_0601bbdc();
void f_0601bbe8();
uint32_t f_0601bc04();
uint32_t f_0601bc20(uint32_t handler);

}  // namespace kelvarn::game
