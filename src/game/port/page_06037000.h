#pragma once
// page_06037000: routines at 0x06037000-0x06037fff.
#include <cstdint>

namespace kelvarn::game {

// ----- the file-system library (Lom), done natively over the disc's file list -----
// Initialise: forgets every open file; the file count + 2.
uint32_t f_06037094(uint32_t open_limit, uint32_t work_area);
// The file count + 2.
uint32_t f_0603717c();
// The id of the file of that exact name (case kept, at most 32 bytes), or -1.
uint32_t f_06037274(uint32_t name);
// Opens a file at its start: the handle, or 0 for a bad id or when every slot is taken.
uint32_t f_060373ee(uint32_t file_id);
// Closes a file; a handle that is not open is ignored.
uint32_t f_06037488(uint32_t handle);
// Sectors that hold a byte count, or 0 for a handle that is not open.
uint32_t f_060375d2(uint32_t handle, uint32_t bytes);
// Writes the file id, the sector size, the file size and 0 where the pointers are not 0.
void f_06037680(uint32_t handle, uint32_t id_out, uint32_t sector_size_out, uint32_t size_out, uint32_t zero_out);
// Reads up to `sectors` sectors, at most `byte_limit` bytes, from the file's position; the bytes copied.
uint32_t f_060377b0(uint32_t handle, uint32_t sectors, uint32_t destination, uint32_t byte_limit);
// Stores the transfer mode; the previous one.
uint32_t f_06037c74(uint32_t handle, uint32_t mode);
// Stores the extra setting; the previous one.
uint32_t f_06037d28(uint32_t handle, uint32_t value);
// Stores a guest routine's address in the library's state.
uint32_t f_06037e74(uint32_t routine);

uint32_t f_06037e9e(uint32_t track);

}  // namespace kelvarn::game
