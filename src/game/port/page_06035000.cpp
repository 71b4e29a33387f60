// page_06035000.cpp: routines at 0x06035000-0x06035fff (the game's runtime library).
#include "game/port/page_06035000.h"

#include "machine/machine.h"

namespace kelvarn::game {

// memmove: copies bytes, upward when the destination lies below the source, else downward from
// the last, so overlapping ranges come out whole. Returns the destination.
GuestWord f_06035ba8(uint32_t destination, uint32_t source, uint32_t bytes) {
  orv::Machine& m = orv::Machine::instance();
  if (destination < source) {
    for (uint32_t i = 0; i < bytes; ++i) m.write8(destination + i, m.read8(source + i));
  } else if (destination > source) {
    for (uint32_t i = bytes; i != 0; --i) m.write8(destination + i - 1, m.read8(source + i - 1));
  }
  return {destination};
}

// strncpy: copies a string of at most n bytes and fills the rest of the n with zeros; a source
// of n or more characters gets no NUL. Returns the destination.
GuestWord f_06035c04(uint32_t destination, uint32_t source, uint32_t bytes) {
  orv::Machine& m = orv::Machine::instance();
  uint32_t i = 0;
  for (; i < bytes; ++i) {
    const uint32_t b = m.read8(source + i);
    if (b == 0) break;
    m.write8(destination + i, b);
  }
  for (; i < bytes; ++i) m.write8(destination + i, 0);
  return {destination};
}

}  // namespace kelvarn::game
