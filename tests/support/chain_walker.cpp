/*
 * Steps through 32-byte commands in the machine's memory and collects the numbers of those not
 * skipped; numbers count 8-byte units, so the next command is n + 4.
 */
#include "support/chain_walker.h"

#include <optional>
#include <stdexcept>

#include "machine/machine.h"

namespace kelvarn::test {

std::vector<uint32_t> walk_chain(uint32_t table) {
  orv::Machine& m = orv::Machine::instance();
  std::vector<uint32_t> drawn;
  std::optional<uint32_t> return_point;
  uint32_t n = 0;
  for (int steps = 0; steps < 10000; ++steps) {
    const uint32_t control = m.read16(table + 8 * n);
    if (control & 0x8000) return drawn;
    if (!(control & 0x4000)) drawn.push_back(n);
    const uint32_t link = m.read16(table + 8 * n + 2);
    switch ((control >> 12) & 3) {
      case 0: n += 4; break;
      case 1: n = link; break;
      case 2:
        // Only one return point is held: a second call before a return replaces it, so calls do
        // not nest.
        return_point = n + 4;
        n = link;
        break;
      default:
        if (return_point) {
          n = *return_point;
          return_point.reset();
        } else {
          n += 4;
        }
        break;
    }
  }
  throw std::runtime_error("the command chain does not end within 10,000 steps");
}

}  // namespace kelvarn::test
