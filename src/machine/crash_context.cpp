/*
 * Formats the Machine's field number and recent calls into the caller's buffer for a crash report.
 */
#include "machine/crash_context.h"

#include "machine/fixed_text.h"
#include "machine/machine.h"

namespace kelvarn::orv {

std::size_t write_machine_context(char* out, std::size_t capacity) {
  const Machine& m = Machine::instance();
  FixedText text(out, capacity);
  text.add("field: ").add_decimal(m.field).add("\nrecent calls:");
  const uint64_t ring = m.call_ring.size();
  const uint64_t n = m.call_count < ring ? m.call_count : ring;
  for (uint64_t i = 0; i < n; ++i) {
    // Starts at the oldest entry kept: after 10 calls with a ring of 8, i = 0 reads entry 2.
    const uint32_t address = m.call_ring[(m.call_count - n + i) % ring];
    text.add(' ').add_hex(address, 8);
    const auto it = m.handlers.find(address);
    if (it != m.handlers.end() && it->second.name) text.add(':').add(it->second.name);
  }
  text.add('\n');
  return text.size();
}

}  // namespace kelvarn::orv
