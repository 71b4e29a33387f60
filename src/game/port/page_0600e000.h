#pragma once
// page_0600e000: routines at 0x0600e000-0x0600efff.
#include <cstdint>

namespace kelvarn::game {

// Ground probe at the CameraState's x and z: course section, facing sector, visible sections.
void f_0600ebe4(uint32_t state);

// Starts the file-system library: one file open at a time, handles counted from 0x002A4100.
void f_0600ee8e();
// Reads a whole file, found by name, to the destination with a Lom transfer mode (at most 3); the
// file's size, or -1 when the name is not found or no handle is free.
uint32_t f_0600ef00(uint32_t name, uint32_t destination, int16_t mode);

}  // namespace kelvarn::game
