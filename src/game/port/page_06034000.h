#pragma once
// page_06034000: routines at 0x06034000-0x06034fff: the game's backup layer over the Ket vector.
#include <cstdint>

namespace kelvarn::game {

// ----- the options screen -----
void f_06034280();  // the pad page: each player's four button layouts, the chosen one marked
void f_060342f4();  // each player's picture of the chosen layout
// A NUL-ended string as two rows of 32-bit cells from the cell address, in the options font.
void f_0603436c(uint32_t string, uint32_t cells, uint32_t base);

// ----- the backup layer -----

// One backup operation by type code (the low byte): the result byte of its type, or the type code.
int8_t f_06034614(uint32_t address, uint32_t type);
// Ket start-up and the power-on read of the save file: 0 a good save was read, 1 none anywhere.
uint32_t f_06034c04(uint32_t library_area, uint32_t work_area, uint32_t destination);
uint8_t f_06034d68(uint32_t data, uint32_t device);  // writes the save file to the device
uint8_t f_06034f40(uint32_t data);                   // writes the run file to the cartridge

}  // namespace kelvarn::game
