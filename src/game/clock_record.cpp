#include "game/clock_record.h"

namespace kelvarn::game {
namespace {

// Two packed BCD digits of v (its last two decimal digits).
uint8_t bcd(uint64_t v) { return uint8_t((v / 10 % 10) << 4 | v % 10); }

}  // namespace

ClockRecord field_clock(uint64_t field) {
  // One field lasts 1001/60000 s; 555 fields are added so that the clock does not start at 0:00:00.
  const uint64_t t = (field + 555) * 1001;
  const uint64_t seconds = t / 60000 % 60;
  const uint64_t minutes = t / 3600000 % 60;
  const uint64_t hours = t / 216000000 % 24;
  const uint64_t days = t / 5184000000;
  return {bcd(seconds), bcd(minutes), bcd(hours), bcd(days + 1), uint8_t((days + 5) % 7 << 4 | 1), 0x10, 0x20};
}

}  // namespace kelvarn::game
