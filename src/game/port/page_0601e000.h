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

// The ending's start: the scene, its three tasks, player car 1 at its pose and the 70 objects.
void f_0601e4e8();
// The ending's loop: until the third hook ends it, then to the replay set-up 0x0601EF34.
void f_0601e664();
// The ending's frame hooks, one after the other: the fade from key frame 92, the timer from key
// frame 103, then the scene's end.
void f_0601e6da();
void f_0601e708();
void f_0601e726();
// The camera task's start (its place and angles), then its step.
void f_0601e7b4(uint32_t, uint32_t task);
// The camera task's step: along the B-spline segment by the key frame, looking at the car.
void f_0601e7ce(uint32_t, uint32_t task);
// The angles from one point to another (turn units): about X as the result, about Y into *out.
uint32_t f_0601e970(uint32_t from, uint32_t to, uint32_t out);
// The car task's start (the chosen car as the car's kind), then its step.
void f_0601e9b6(uint32_t, uint32_t task);
// The car task's step: player car 1 and its kind's extra model.
void f_0601e9d2();
// Second-CPU job: the background model in the second view with near-plane cutting.
void f_0601ea48();
// Puts player car 1 at the ending's pose.
void f_0601ea76();
// Starts the 70 objects around player car 1 at random heights.
void f_0601eab2();
// (Re)starts one object at random within 8 units of the car.
void f_0601eade(uint32_t object);
// Moves and draws the 70 objects in the master's view.
void f_0601eb94();
// Moves and draws one object: it falls, tumbles and drifts, and starts again from above once it
// has reached the ground.
void f_0601ebb0(uint32_t view, uint32_t object);
// The articulated model task's start (its key-frame counter), then its step.
void f_0601ed1c(uint32_t, uint32_t task);
// The articulated model task's step: the kind's model beside the car; its key frame published.
void f_0601ed24(uint32_t, uint32_t task);
// After the ending: sets up the replay race of course 3 and goes on into it.
void f_0601ef34();
// The replay race's words and files.
void f_0601eff4();

}  // namespace kelvarn::game
