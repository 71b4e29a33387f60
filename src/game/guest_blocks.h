#pragma once
// Block operations over guest memory as the game's small loops do them: one 32-bit access per
// long, through the Machine's accessors, so that device registers and the unmapped-access rule
// see every long the game would touch.

#include <cstdint>

namespace kelvarn::game {

// Writes value into the count longs below end, from end - 4 downwards.
void fill_longs_below(uint32_t end, uint32_t count, uint32_t value);

// Writes value into the longs of [begin, end), from end - 4 downwards.
inline void fill_longs(uint32_t begin, uint32_t end, uint32_t value) { fill_longs_below(end, (end - begin) / 4, value); }

// Zero longs over [begin, end) ("clear" in the game's set-up routines).
inline void clear_longs(uint32_t begin, uint32_t end) { fill_longs(begin, end, 0); }

// Copies count longs from source to destination, ascending; the last long copied, 0 for none.
uint32_t copy_longs(uint32_t count, uint32_t source, uint32_t destination);

}  // namespace kelvarn::game
