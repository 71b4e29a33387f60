/*
 * Reads guest text into a host string and writes host bytes to guest memory, both through the one
 * Machine instance.
 */
#include "game/lom_guest_io.h"

#include <cstring>

#include "machine/format_text.h"
#include "machine/machine.h"

namespace kelvarn::game {

std::string guest_string(uint32_t address, uint32_t limit) {
  orv::Machine& m = orv::Machine::instance();
  std::string text;
  for (uint32_t i = 0; i < limit; ++i) {
    const char c = char(m.read8(address + i));
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

void copy_to_guest(uint32_t address, const uint8_t* bytes, size_t count) {
  if (count == 0) return;
  // The count is tested alone first because a huge one could wrap the 64-bit sum. A span may end
  // exactly at 2^32: 16 bytes at 0xFFFFFFF0 pass, 17 do not.
  if (count >= uint64_t(1) << 32 || uint64_t(address) + count > uint64_t(1) << 32)
    orv::raise_fatal(orv::format_text("copy of %zu bytes to 0x%08X runs past the end of the address space", count, address));
  orv::Machine& m = orv::Machine::instance();
  if (uint8_t* host = m.host_pointer(address, uint32_t(count))) {
    std::memcpy(host, bytes, count);
    return;
  }
  for (size_t i = 0; i < count; ++i) m.write8(address + uint32_t(i), bytes[i]);
}

}  // namespace kelvarn::game
