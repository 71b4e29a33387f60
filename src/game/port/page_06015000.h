#pragma once
// page_06015000: routines at 0x06015000-0x06015fff.
#include <cstdint>

namespace kelvarn::game {

// Unpacks byte-pair packed data from guest memory; the bytes written (even).
uint32_t f_06015870(uint32_t source, uint32_t destination, uint32_t parameter);
// Runs up to four unpacking jobs of the game's job table, one per byte of the word (low byte first).
uint32_t f_06015978(uint32_t jobs);

}  // namespace kelvarn::game
