#pragma once
// page_0600d000: routines at 0x0600d000-0x0600dfff (and the attract demo's camera director).
#include <cstdint>

namespace kelvarn::game {

// ----- the title and attract demo sequence -----
// The sequence start: the title or, after the first start, the demo's picture; the loop next.
void f_0600d214();
// The demo's set-up: cars, recorded data, camera director, geometry areas and pads.
void f_0600d2b2();
void f_0600d38c();
// The first two cars' controllers twice with the second CPU's job, then player 1's camera.
void f_0600d398();
// The course set-up words of the demo and the fly-through, then the course's graphics sets.
// Also registered at 0x0600e7b8.
void f_0600d3b4();
// The demo's two cars: their records, routines and recordings, the camera and backdrop routines.
void f_0600d3f0();
// The race display set-up: video RAM cleared, screen set-up, colours, empty command tables.
void f_0600d490();
// Draw routines of the demo's car 1 and car 2: drawn while the current shot shows the car.
void f_0600d5d4(uint32_t view, uint32_t car);
void f_0600d5e8(uint32_t view, uint32_t car);
// The demo car controller: the first step's set-up, then a recorded frame (or the attract-mode
// driver at 60 Hz) every step.
void f_0600d5fc(uint32_t view, uint32_t car);
// Takes the car's next recorded frame.
void f_0600d684(uint32_t car);
// Copies count (at least 1) words; the source address after the last word.
uint32_t f_0600d700(uint32_t source, uint32_t destination, uint32_t count);
// The title and demo loop: runs state routines until the sequence ends.
void f_0600d710();
// The demo frame (state 0).
void f_0600d7bc();
// Shared with the fly-through (not registered): the race words and car areas cleared, and the
// display set-up after the video RAM clears.
void clear_scene_race_words();
void race_display_tail(uint32_t routine);

// ----- the race's pause menu -----
// Opens the pause: the pause sound, the block drawn, race state 4. Also registered at 0x0600e9c8
// and 0x0601132c.
void f_0600d828();
// The pause state of the fly-through: button 0x0020 pressed opens the pause, all of 0x0700 held
// leaves. Also registered at 0x0600e9e0.
void f_0600d840();
// Resumes the race: the resume sound, the block cleared, race state 0. Also registered at
// 0x0600ea08 and 0x0601149c.
void f_0600d868();
// The demo's end on Start: state 10.
void f_0600d880();
// The end state: the loop ends once the fade is done. Also registered at 0x0600ea40.
void f_0600d890();
// The demo frame's car, geometry, scenery and backdrop steps.
void f_0600d908();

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
