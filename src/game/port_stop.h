#pragma once
// The two ways a ported routine stops the run: reaching code that has no port, and a case the
// game's SH-2 code would mishandle (an index outside a table, a loop that would never end).

#include <cstdint>
#include <string_view>

namespace kelvarn::game {

// "reached unported function f_%08x (field %llu)" through the Machine's fatal-error path.
[[noreturn]] void raise_unported(uint32_t address);

// A fatal error whose text begins with the routine's guest address: "0x0601bb02: <what>".
[[noreturn]] void raise_port_fatal(uint32_t routine, std::string_view what);

// Guest loops that count down after their body run 2^32 times for a count of 0: stop with
// "0x0601bb02: <what> 0 (the SH-2 loop would run 2^32 times)" instead.
void require_loop_count(uint32_t routine, uint32_t count, std::string_view what);

// The registered body of a routine that has no port: it reports its own address.
template <uint32_t Address>
uint32_t unported_entry(uint32_t, uint32_t, uint32_t, uint32_t) {
  raise_unported(Address);
}

}  // namespace kelvarn::game
