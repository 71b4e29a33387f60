#pragma once
// page_0601a000: routines at 0x0601a000-0x0601afff.
#include <cstdint>

#include "game/frame_words.h"  // kGameMode

namespace kelvarn::game {

// Next free KEX1 video RAM addresses / 8 of the loaded sets' textures and colour tables; a set
// writes both at once as one long (texture slot in the high half).
inline constexpr uint32_t kTextureSlot = 0x060D0048;
inline constexpr uint32_t kColourSlot = 0x060D004A;
// The loaded-set markers (four characters as a big-endian long): set 1, set 2, and two more
// longs cleared with them.
inline constexpr uint32_t kSet1Marker = 0x060D008C;
inline constexpr uint32_t kSet2Marker = 0x060D0090;
inline constexpr uint32_t kCourseWord = 0x060AA87E;    // u16: the course number
inline constexpr uint32_t kCourseOffset = 0x060AA882;  // s16: four bytes a course into the course tables
inline constexpr uint32_t kLoadList = 0x0600F550;     // runs a load list of disc files

// Runs the 2D clipper's three passes over the work's polygon; false when a pass leaves no point.
bool clip_polygon_2d(uint32_t work, uint32_t area);
void f_0601a050(uint32_t work, uint32_t count);
void f_0601a090(uint32_t work);
void f_0601a0f4(uint32_t work);
void f_0601a108(uint32_t work);
void f_0601a124(uint32_t work);
void f_0601a140(uint32_t work);
void f_0601a152(uint32_t work);
void f_0601a168(uint32_t work);
void f_0601a17a(uint32_t work);
void f_0601a194(uint32_t work, uint32_t bound);
uint32_t f_0601a1bc(uint32_t p, uint32_t q, uint32_t bound);
void f_0601a200(uint32_t work);
void f_0601a258(uint32_t work);
void f_0601a26c(uint32_t work);
void f_0601a288(uint32_t work);
void f_0601a2a4(uint32_t work);
void f_0601a2b6(uint32_t work);
void f_0601a2cc(uint32_t work);
void f_0601a2de(uint32_t work);
void f_0601a348(uint32_t work);
void f_0601a5c4(uint32_t work, uint32_t attribute_high);
void f_0601a604(uint32_t work);
uint32_t f_0601a6ec(uint32_t value);
void f_0601a718(uint32_t m);
void f_0601a750(uint32_t ax, uint32_t ay, uint32_t az);
void f_0601a7d4();
void f_0601a7f4();
void f_0601a808(uint32_t list, uint32_t bias);
void f_0601a836(uint32_t table);
uint32_t f_0601a894(uint32_t address, uint32_t bias);
uint32_t f_0601a8c6(uint32_t address, uint32_t bias);
void f_0601a8f8();
void f_0601aa18();
void f_0601ab6c();
void f_0601aba2();
void f_0601ac18();
void f_0601ad14();
void f_0601ad84();
void f_0601add8();
void f_0601ae4c();

}  // namespace kelvarn::game
