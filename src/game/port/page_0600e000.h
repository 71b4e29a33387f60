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

// Ground probe at the CameraState's x and z: course section, facing sector, visible sections.
void f_0600ebe4(uint32_t state);

// Starts the file-system library: one file open at a time, handles counted from 0x002A4100.
void f_0600ee8e();
// Reads a whole file, found by name, to the destination with a Lom transfer mode (at most 3); the
// file's size, or -1 when the name is not found or no handle is free.
uint32_t f_0600ef00(uint32_t name, uint32_t destination, int16_t mode);

}  // namespace kelvarn::game
