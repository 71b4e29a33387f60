#pragma once
// Follows the KEX1 command table in guest memory as the chip does, from command number 0: bit 15
// ends the walk, bit 14 skips drawing the command (its jump is still taken), and the jump mode
// is next, assign (go to the link), call (go to the link, remember the next command as the one
// return point) or return (go back to that point, or on to the next command when no call is
// open). Throws std::runtime_error when the walk takes 10,000 steps.
#include <cstdint>
#include <vector>

namespace kelvarn::test {

// The numbers of the commands drawn, in order.
std::vector<uint32_t> walk_chain(uint32_t table = 0x060C0000);

}  // namespace kelvarn::test
