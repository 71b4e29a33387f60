#pragma once
// page_0601e000: routines at 0x0601e000-0x0601efff: the helicopter's rotor wash and sound.
#include <cstdint>

namespace kelvarn::game {

// Rotor wash: 256 slots of 16 bytes: +0 s32 life (0 free), +4, +8, +12 position.
struct RotorWash {
  static constexpr uint32_t kBase = 0x060D2000;
  static constexpr uint32_t kSlots = 256;
  static constexpr uint32_t kSize = 16;
  static constexpr uint32_t kLife = 0;
  static constexpr uint32_t kX = 4, kY = 8, kZ = 12;
};

void f_0601e146(uint32_t record);
void f_0601e1bc();
void f_0601e228(uint32_t record);

// ----- the ending -----
// One of the 70 objects that tumble down around player car 1, 64 bytes at 0x060E4800.
struct EndingObject {
  static constexpr uint32_t kBase = 0x060E4800;
  static constexpr uint32_t kCount = 70;
  static constexpr uint32_t kSize = 64;
  static constexpr uint32_t kX = 0, kHeight = 4, kZ = 8;  // 16.16
  static constexpr uint32_t kAngles = 12;                 // s32 x 3: about X, Y, Z, 16.16 radians
  static constexpr uint32_t kSpins = 24;                  // s32 x 3: their increments a step
  static constexpr uint32_t kKind = 36;                   // 0-7
  static constexpr uint32_t kModel = 40;                  // u32: the kind's model
};

// The ending's frame hooks, one after the other: the fade from key frame 92, the timer from key
// frame 103, then the scene's end.
void f_0601e6da();
void f_0601e708();
void f_0601e726();
// The angles from one point to another (turn units): about X as the result, about Y into *out.
uint32_t f_0601e970(uint32_t from, uint32_t to, uint32_t out);
// Starts the 70 objects around player car 1 at random heights.
void f_0601eab2();
// (Re)starts one object at random within 8 units of the car.
void f_0601eade(uint32_t object);

}  // namespace kelvarn::game
