// The game's state in a crash report: the field counter and the last guest calls, installed into the
// host shell's crash reporter when the Machine is built.
#include "machine/crash_context.h"

#include "app/crash_report.h"
#include "app/crash_text.h"
#include "machine/machine.h"

namespace kelvarn::orv {
namespace {

// "field: N\nrecent calls: 06004000:f_06004000 ...\n", oldest call first, ":" and the name only for
// registered addresses. It runs inside the crash signal handler too: it only reads the Machine.
std::size_t write_machine_context(char* out, std::size_t capacity) {
  const Machine& m = Machine::instance();
  app::FixedText text(out, capacity);
  text.add("field: ").add_decimal(m.field).add("\nrecent calls:");
  const uint64_t ring = m.call_ring.size();
  const uint64_t n = m.call_count < ring ? m.call_count : ring;
  for (uint64_t i = 0; i < n; ++i) {
    const uint32_t address = m.call_ring[(m.call_count - n + i) % ring];
    text.add(' ').add_hex(address, 8);
    const auto it = m.handlers.find(address);
    if (it != m.handlers.end() && it->second.name) text.add(':').add(it->second.name);
  }
  text.add('\n');
  return text.size();
}

}  // namespace

void install_crash_context() { app::set_crash_context_writer(write_machine_context); }

}  // namespace kelvarn::orv
