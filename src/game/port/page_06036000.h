#pragma once
// page_06036000: routines at 0x06036000-0x06036fff (the peripheral library and the halt).
#include <cstdint>

namespace kelvarn::game {

// Halts the game: a negative code is a fatal error, any other ends the run normally.
[[noreturn]] void f_06036084(uint32_t code);
// Sets the peripheral library up: mode 0 off, 1 pads, 2 pads and clock; the data area holds two
// buffers of most_pads entries of (entry_size + 2) bytes.
void f_0603621c(uint8_t mode, uint16_t most_pads, uint8_t entry_size, uint32_t data_area, uint8_t interval);
// Hands out the latest pad data and status buffers; 1 when the mode is neither 1 nor 2.
uint32_t f_060363b6(uint32_t data_pointer_out, uint32_t status_pointer_out);

}  // namespace kelvarn::game
