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

}  // namespace kelvarn::game
