#pragma once
// page_0600d000: routines at 0x0600d000-0x0600dfff (and the attract demo's camera director).
#include <cstdint>

namespace kelvarn::game {

void f_0600d38c();

// ----- the race's pause menu -----
// Opens the pause: the pause sound, the block drawn, race state 4. Also registered at 0x0600e9c8
// and 0x0601132c.
void f_0600d828();
// Resumes the race: the resume sound, the block cleared, race state 0. Also registered at
// 0x0600ea08 and 0x0601149c.
void f_0600d868();

// ----- the attract demo's camera director -----
// Player 1's camera routine in the demo: the current shot's view into both CPUs' matrices.
void f_0600d9d8(uint32_t matrix, uint32_t state);
// The car-mounted view of a car.
void f_0600da3c(uint32_t matrix, uint32_t state, uint32_t car);
// The driving view matrix with the car-mounted view's scale.
void f_0600da6c(uint32_t matrix, uint32_t state, uint32_t car);
// The demo camera's ground probe.
void f_0600db94(uint32_t state);
// Copies count (at least 1) words upward; the last word copied.
uint32_t f_0600dbf4(uint32_t source, uint32_t destination, uint32_t count);
// The next course of the demo's rotation.
void f_0600dc02();
// The current shot's view.
void f_0600dc28(uint32_t matrix, uint32_t state);
// Looks along a direction from a position moved toward it by half the zoom amount.
void f_0600dea8(uint32_t matrix, uint32_t direction, uint32_t zoom, uint32_t position);
// Starts the show.
void f_0600df0c();
// One step of the show; 8 when the list has ended, else 0.
uint32_t f_0600df6c();

}  // namespace kelvarn::game
