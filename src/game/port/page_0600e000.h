#pragma once
// page_0600e000: routines at 0x0600e000-0x0600efff.
#include <cstdint>

namespace kelvarn::game {

// ----- the title and attract demo sequence: the demo data and the title states -----
// The demo's recorded frames and camera lists for the course (at 60 Hz first the race data's
// copy for the attract-mode driver).
void f_0600e088();
// State 12: the title starts: music, fade-in and message blink.
void f_0600e368();
// State 14: the title waits for Start, or 240 frames before the demo's pictures.
void f_0600e3b8();
// State 30: Start taken: after 60 frames and the fade, on to the save check.
void f_0600e47c();
// With player 1's pad connected: the pressed buttons to the pad mask; 1 when Start is among them.
uint8_t f_0600e4dc();
// States 16 to 28: the fades and set-ups between the title and the demo.
void f_0600e504();
void f_0600e520();
void f_0600e560();
void f_0600e5a4();
void f_0600e5c0();
void f_0600e5fc();
void f_0600e644();

// ----- the course fly-through -----
// The scene start: the fly-through's data, the text pages, the course and the key-frame camera.
void f_0600e6a4();
// Second-CPU job: the slave's geometry area reset and its light direction.
void f_0600e78c();
// Player 1's camera controller, then the fade-in.
void f_0600e7a8();
// The scene start's camera, fade, geometry and second-CPU steps.
void f_0600e8a0();
// The scene loop: runs the scene's states until it ends, then on to the name entry.
void f_0600e8f4();
// The scene frame (state 0).
void f_0600e974();
// Leaving on Start or after the last camera entry: sound levels down, the fade-out, state 10.
void f_0600ea20();
// The scene frame's car, geometry, scenery, backdrop and command-table steps.
void f_0600eaf8();
// The camera controller: the key-frame camera's view into both CPUs' matrices, the ground probe.
void f_0600ebc8(uint32_t matrix, uint32_t state);

// Ground probe at the CameraState's x and z: course section, facing sector, visible sections.
void f_0600ebe4(uint32_t state);
// Clears the scene's frame counters and entry index, publishes the block and finds the entry.
void f_0600ecf0();
// The key-frame camera: between two key frames by the blend factor, or holding one.
void f_0600ed08(uint32_t matrix, uint32_t state);
// One whole step of the frame counters and the camera entries.
void f_0600ee00();
// Points the scene block at the current camera entry and its command.
void f_0600ee30();

// Starts the file-system library: one file open at a time, handles counted from 0x002A4100.
void f_0600ee8e();
// Reads a whole file, found by name, to the destination with a Lom transfer mode (at most 3); the
// file's size, or -1 when the name is not found or no handle is free.
uint32_t f_0600ef00(uint32_t name, uint32_t destination, int16_t mode);

}  // namespace kelvarn::game
