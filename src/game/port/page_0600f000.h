#pragma once
// page_0600f000: routines at 0x0600f000-0x0600ffff (file loading and CD audio requests).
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

}  // namespace kelvarn::game
