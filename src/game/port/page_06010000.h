#pragma once
// page_06010000: routines at 0x06010000-0x06010fff (the view-matrix builders of the race cameras and the car
// drawing: race cars at three levels of detail, the menus' car models, the rev needle, the scaled HUD models).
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

// CarModelSet: the models of one car model and variant (game data).
struct CarModelSet {
  static constexpr uint32_t kWheelPositions = 0;  // u32: four (x, y, z) s32 triples, wheels 0 and 1 at the front
  static constexpr uint32_t kShadow = 4;
  static constexpr uint32_t kWheels = 8;          // u32: the four wheel models' addresses
  static constexpr uint32_t kBody = 12;
  static constexpr uint32_t kExtra = 16;          // 0 none
  static constexpr uint32_t kSecondExtra = 20;    // 0 none; shown while the car's +0x5D byte is set
};

// The three draw routines a car's draw kind maps to (stored at the car's +0x380).
inline constexpr uint32_t kDrawOnSecondCpu = 0x060186FC;
inline constexpr uint32_t kDrawAtOnce = 0x06018908;
inline constexpr uint32_t kDrawCountOnly = 0x06010654;

// A race car in the view: the draw kind, the visibility test, one of three levels, its dust.
void f_060101e8(uint32_t matrix, uint32_t kind, uint32_t car);
// The levels, each (car matrix, model set, car): near, the extra part alone, middle, far.
void f_0601029e(uint32_t matrix, uint32_t set, uint32_t car);
void f_0601039c(uint32_t matrix, uint32_t set, uint32_t car);
void f_060103be(uint32_t matrix, uint32_t set, uint32_t car);
void f_0601042c(uint32_t matrix, uint32_t set, uint32_t car);
// A menu car model view drawn from the menus' second or first model set table.
void f_060104f4(uint32_t matrix, uint32_t kind, uint32_t view);
void f_060104fc(uint32_t matrix, uint32_t kind, uint32_t view);
// The car's model set from a table base (its second column by the draw kind and wheel grounds).
uint32_t f_06010630(uint32_t car, uint32_t base);
// Count-only drawing: the model's vertex and polygon counts added to the master's budget.
void f_06010654(uint32_t matrix, uint32_t model);
// The rev needle of the in-car view, large and small.
void f_06010674(uint32_t car, uint32_t matrix);
void f_06010680(uint32_t car, uint32_t matrix);
// A scaled model of the HUD scripts: kind n, size s (nothing when 0).
void f_06010710(uint32_t matrix, uint32_t kind, uint32_t size);
// ----- race start sequence -----
// Builds the race (cars, screen, sound), takes the start kind's step and hands the main loop to
// the race loop of the game mode.
void f_06010f0c();
// The start kind of the game mode: the cars' and cameras' first steps, the 3D set-up, the
// mirrored-drawing choice and the second CPU's cache job.
void f_06010fe0();

}  // namespace kelvarn::game
