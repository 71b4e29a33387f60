#pragma once
// page_06010000: routines at 0x06010000-0x06010fff (the view-matrix builders of the race cameras and the car
// drawing's distance limits).
#include <cstdint>

namespace kelvarn::game {

// The view scale words of the race views: three 16.16 factors.
inline constexpr uint32_t kRaceViewScale = 0x0601013C;
// The car drawing's three distance limits (s32 view depths, 16.16): near, middle, far.
inline constexpr uint32_t kCarDistanceLimits = 0x060D01E0;
inline constexpr uint32_t kCarDistanceDefaults = 0x060101DC;  // their values in the game's code

// A 16.16 radian value wrapped once into plus or minus pi.
uint32_t f_06010004(uint32_t value);
// The driving view's camera position into the CameraState's +8..+16.
void f_06010070(uint32_t matrix, uint32_t state, uint32_t car);
// The driving view matrix.
void f_060100d8(uint32_t matrix, uint32_t state, uint32_t car);
// View matrix: scaled, rotated about X and Y by the view angles, translated by the state's +8.
void f_06010148(uint32_t matrix, uint32_t state);
// The same with the rotation about Z first.
void f_0601016c(uint32_t matrix, uint32_t state);
void f_060101b8();

// ----- race start sequence -----
// Builds the race (cars, screen, sound), takes the start kind's step and hands the main loop to
// the race loop of the game mode.
void f_06010f0c();
// The start kind of the game mode: the cars' and cameras' first steps, the 3D set-up, the
// mirrored-drawing choice and the second CPU's cache job.
void f_06010fe0();

}  // namespace kelvarn::game
