#pragma once
// A small deterministic race in place of the game, entered through boot_and_run's GameEntry:
// a menu of a few frames, then the one-player race loop on a circular 300-point route, then the
// menu again. Its whole state lives in guest memory, so a restored snapshot goes on exactly.
//
// Every race frame the player car (0x060B0000) steps once per 30 Hz step, halved when the
// Machine's one_field is set and half-stepping is active: B drives, A brakes, Left and Right turn.
// The CPU cars drive the circle at constant speeds. The game frame counter counts whole steps,
// the car's race state byte goes from 6 to 8 after the laps (10 when the time limit passes
// first), the place byte counts the CPU cars ahead, and the race loop ends some frames after the
// finish.
#include <cstdint>

#include "game/boot_and_run.h"

namespace kelvarn::test {

struct SyntheticRaceOptions {
  double radius = 250;          // of the route circle, world units
  uint32_t menu_frames = 8;     // frames of the menu before each race
  uint32_t laps = 3;
  uint32_t finish_frames = 20;  // race frames after the player's finish (or stop) before the loop ends
  uint32_t time_limit = 0;      // race frames before an unfinished car stops (state 10); 0 none
  uint32_t cpu_cars = 2;        // driving CPU slots from slot 0
  uint32_t cpu_leaves_at = 0;   // race frame at which CPU slot 1's controller changes; 0 never
  uint32_t fatal_at = 0;        // race frame at which the game stops with a fatal error; 0 never
  uint64_t* fields_run = nullptr;  // when set, counts every field the race runs, replays included
};

// Guest words of the synthetic race besides the game's own (mode pointer, race state, frame
// counter, wait byte, route table and car records).
struct SyntheticRaceWords {
  static constexpr uint32_t kMenu = 0x0600D710;        // mode pointer value of the menu
  static constexpr uint32_t kRoute = 0x06080000;       // the 300 route points
  static constexpr uint32_t kSceneTimer = 0x060A0100;  // u32: frames of the current menu
  static constexpr uint32_t kLeave = 0x060A0104;       // u8: the race loop ends after this frame
  static constexpr uint32_t kCpuController = 0x06009E8C;
  // Car record words (offsets) the synthetic cars use beyond the shared ones.
  static constexpr uint32_t kRaceStateByte = 0xF5;  // u8: 6 racing, 8 finished, 10 stopped
  static constexpr uint32_t kPlace = 0xB6;          // u8: 1 + CPU cars ahead
  static constexpr uint32_t kLastAngle = 0x300;     // s32 16.16: angle around the circle last step
  static constexpr uint32_t kTravelled = 0x304;     // s32 16.16: angle travelled in the race
  static constexpr uint32_t kAfterFinish = 0x308;   // u32: race frames since the finish
  static constexpr uint32_t kCount63 = 0x200;       // u32: +63 per step
  static constexpr uint32_t kCount64 = 0x204;       // u32: +64 per step
};

game::GameEntry synthetic_race(const SyntheticRaceOptions& options = {});

}  // namespace kelvarn::test
