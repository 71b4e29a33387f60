#pragma once
// page_0600f000: routines at 0x0600f000-0x0600ffff (file loading, CD audio requests and the race
// cameras).
#include <cstdint>

namespace kelvarn::game {

// Unpacks a file's packed data while reading its next `sectors` sectors; 0.
uint32_t f_0600f018(uint32_t handle, uint32_t destination, int16_t parameter, uint32_t sectors);
// Loads a file by name and unpacks it to the destination; its size, or -1.
uint32_t f_0600f154(uint32_t name, uint32_t destination, uint32_t parameter);
// Reads `sectors` sectors through the two sector buffers, handing `size` bytes on to the
// destination one sector behind the reads (for destinations that are not 4-aligned).
void f_0600f274(uint32_t handle, uint32_t sectors, uint32_t destination, uint32_t size);
// Loads an archive: a file whose first sector lists the blocks to place in memory; its size, or -1.
uint32_t f_0600f354(uint32_t name);
// Loads the files and archives of a load list; 0, or minus the failing entry's index.
uint32_t f_0600f550(uint32_t list);
// Plays a CD track with a play mode.
void f_0600f756(uint32_t track, uint32_t play_mode);
// CD seek with position kind 3.
void f_0600f7be();
// CD play from and to position kind 3, play mode 0xFF.
void f_0600f7e4();
// CD seek to a track, pausing there.
void f_0600f804(uint32_t track);
// The CD status byte, sign-extended.
uint32_t f_0600f866();

// ----- the race cameras: (matrix, CameraState, car) unless said otherwise -----
// Player 1's set-up in the one-view race: controller, fly-in path, arm.
void f_0600fa5c(uint32_t matrix, uint32_t state);
// Set-up of either player in the two-view race.
void f_0600faa8(uint32_t matrix, uint32_t state, uint32_t car);
// Player 1's controller in the one-view race (always player car 1 into 0x060D1000).
void f_0600faf0(uint32_t matrix, uint32_t state);
// Orbit mode.
void f_0600fb2c(uint32_t matrix, uint32_t state, uint32_t car);
// Player 1's fly-in step.
void f_0600fb38(uint32_t matrix, uint32_t state, uint32_t car);
// Player 1's countdown step.
void f_0600fb70(uint32_t matrix, uint32_t state, uint32_t car);
// Driving view, in-car or chase by the view byte at an address.
void f_0600fb98(uint32_t matrix, uint32_t state, uint32_t car, uint32_t view_byte);
// Player 1's controller in the two-view race.
void f_0600fbc8(uint32_t matrix, uint32_t state, uint32_t car);
// Player 2's controller.
void f_0600fbf8(uint32_t matrix, uint32_t state, uint32_t car);
// Player 2's fly-in and countdown steps.
void f_0600fc28(uint32_t matrix, uint32_t state, uint32_t car);
void f_0600fc4c(uint32_t matrix, uint32_t state, uint32_t car);
// The chase view of player car 1 with the ground probe, into both CPUs' view matrices.
void f_0600fc5c(uint32_t state);
// View switching of a replay race.
void f_0600fc94();
// The player camera of a replay race is switched on.
void f_0600fccc();
// The replay race's pad switch: A, B, C flip the camera; X, Y, Z toggle the view.
void f_0600fce0();
// In-car start: the car's angles, the in-car pivot, no arm.
void f_0600fd68(uint32_t state, uint32_t car);
// Chase angles, no pivot, the chase arm.
void f_0600fdac(uint32_t state, uint32_t car);
// Orbit position and angles.
void f_0600fe84(uint32_t state, uint32_t car);
// The fly-in's control points from the car's angles into a path record.
void f_0600ff10(uint32_t car, uint32_t path);
// Fly-in position; the new path parameter.
uint32_t f_0600ff88(uint32_t state, uint32_t car, uint32_t path);
// Lags the car's view heading behind its yaw.
void f_0600ffe0(uint32_t car);

}  // namespace kelvarn::game
