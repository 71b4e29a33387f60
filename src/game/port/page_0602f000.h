#pragma once
// page_0602f000: routines at 0x0602f000-0x0602ffff: the save image, its checks and reset, the
// power-on read, the save and the stored time-attack runs, and the save-check scene.
#include <cstdint>

namespace kelvarn::game {

// ----- the records menu's item objects (handlers take their ObjectSlot in r5) -----
// +56 high half += step, +4 counted down; when it was 1 the state becomes next_state.
void move_menu_object(uint32_t slot, int32_t step, uint32_t next_state);
uint32_t menu_object_state(uint32_t slot);
void f_0602f02c(uint32_t, uint32_t slot);  // object 1: the car picture
void f_0602f0dc(uint32_t, uint32_t slot);  // its draw step
void f_0602f194(uint32_t, uint32_t slot);  // object 2: the course picture
void f_0602f280(uint32_t, uint32_t slot);  // its draw step
void f_0602f2b4(uint32_t, uint32_t slot);  // object 3: the table scroller
void f_0602f394(uint32_t, uint32_t slot);  // its arrow while a scroll runs

void f_0602f404(uint32_t entries);  // packs the save image from 384 best-time entries and the live data
void f_0602f4e4();                  // unpacks the save image into the live data
uint32_t f_0602f5bc();              // 0 when the save image's checksum matches, else 99
uint32_t f_0602f5e8();              // 0, or 99 when a non-empty run block fails its checksum
void f_0602fb7c();                  // a device byte of 2 or 3: lowered by 2 and the data reset
void f_0602fb8c();                  // resets the save image to the defaults
void f_0602fbf8();                  // power-on: read the save, reset on failure, unpack
void f_0602fc40();                  // save: pack and write the save file when the save mode allows
void f_0602fcb4();                  // keeps a faster time-attack run and writes the run file
void f_0602f64e();                  // the save-check scene
// One block of the save-check scene: the next block's guest address, 0 to end the frame's chain.
uint32_t run_save_check_block(uint32_t block, uint32_t buttons);
// Shows message n (the string the word at 0x0029F8B4 + 4n points to); 1.
uint32_t f_0602fdec(uint32_t message);
// Writes a NUL-ended string in two-row 16-bit cells from the cell address, through the character table.
void f_0602fee0(uint32_t cells, uint32_t string, uint32_t base);
void f_0602ff84();  // after a one-player race: the next scene, or the name entry
void f_0602ffd0();  // the name entry after the ending

}  // namespace kelvarn::game
