/*
 * Maps guest addresses to native functions, runs calls through that table and records each
 * dispatched address in a ring that recent_calls prints oldest first.
 */
#include <cstdio>

#include "machine/format_text.h"
#include "machine/machine.h"

namespace kelvarn::orv {

void Machine::add_handler(uint32_t address, GuestFunction fn, const char* name) { handlers[address] = Handler{fn, name}; }

uint32_t Machine::dispatch_call(uint32_t address, uint32_t r4, uint32_t r5, uint32_t r6, uint32_t r7) {
  const auto it = handlers.find(address);
  // A null function counts as missing too. The code below relies on raise_fatal not returning.
  if (it == handlers.end() || !it->second.fn)
    raise_fatal(format_text("call to unported code at 0x%08X (field %llu)", address, (unsigned long long)field));
  // Recorded before the call, so the ring also shows a handler that fails.
  call_ring[call_count & 31] = address;
  ++call_count;
  const Handler& h = it->second;
  if (trace_calls)
    std::fprintf(stderr, "[%llu] call %08X %s(%X, %X, %X, %X)\n", (unsigned long long)field, address, h.name, r4, r5, r6, r7);
  return h.fn(r4, r5, r6, r7);
}

std::string Machine::recent_calls() const {
  std::string text;
  const uint64_t n = call_count < call_ring.size() ? call_count : call_ring.size();
  for (uint64_t i = 0; i < n; ++i) {
    // After 40 calls with a ring of 32, i runs from slot 8 (oldest) round to slot 7 (newest).
    const uint32_t address = call_ring[(call_count + i - n) & 31];
    const auto it = handlers.find(address);
    const bool known = it != handlers.end();
    text += format_text(" %08X%s%s", address, known ? ":" : "", known ? it->second.name : "");
  }
  return text;
}

}  // namespace kelvarn::orv
