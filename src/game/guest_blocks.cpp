/*
 * Plain loops over guest longs in which a zero count touches no memory.
 */
#include "game/guest_blocks.h"

#include "machine/machine.h"

namespace kelvarn::game {

void fill_longs_below(uint32_t end, uint32_t count, uint32_t value) {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t i = 1; i <= count; ++i) m.write32(end - 4 * i, value);
}

uint32_t copy_longs(uint32_t count, uint32_t source, uint32_t destination) {
  orv::Machine& m = orv::Machine::instance();
  uint32_t last = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Each long is stored before the next is read, so in RAM a destination 4 bytes above source
    // repeats the first long.
    last = m.read32(source + 4 * i);
    m.write32(destination + 4 * i, last);
  }
  return last;
}

}  // namespace kelvarn::game
