/*
 * Formats the messages for a ported routine's fatal stops and passes them to raise_fatal; only a
 * loop count other than 0 returns to the caller.
 */
#include "game/port_stop.h"

#include <cstdio>
#include <string>

#include "machine/machine.h"

namespace kelvarn::game {

void raise_unported(uint32_t address) {
  // The longest text, with a 20-digit field number, takes 66 bytes with its NUL, so it is never
  // cut.
  char text[80];
  std::snprintf(text, sizeof text, "reached unported function f_%08x (field %llu)", address,
                static_cast<unsigned long long>(orv::Machine::instance().field));
  orv::raise_fatal(text);
}

void raise_port_fatal(uint32_t routine, std::string_view what) {
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "0x%08x: ", routine);
  orv::raise_fatal(std::string(prefix).append(what));
}

void require_loop_count(uint32_t routine, uint32_t count, std::string_view what) {
  // deviation: the guest loop would not end in any useful time.
  if (count == 0) raise_port_fatal(routine, std::string(what).append(" 0 (the SH-2 loop would run 2^32 times)"));
}

}  // namespace kelvarn::game
