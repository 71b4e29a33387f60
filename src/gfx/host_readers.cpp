#include "gfx/host_readers.h"

#include "machine/machine.h"

namespace kelvarn::gfx {
namespace {

bool g_read_error = false;

struct WorkRam {
  uint32_t base;
  uint32_t size;
};
constexpr WorkRam kWorkRams[] = {{0x06000000, 0x100000}, {0x00200000, 0x100000}};

uint32_t read_work(uint32_t address, uint32_t bytes) {
  address &= 0x0FFFFFFF;
  orv::Machine& m = orv::Machine::instance();
  for (const WorkRam& ram : kWorkRams) {
    if (address < ram.base || address - ram.base > ram.size - bytes) continue;
    // An image smaller than its megabyte gives no pointer and counts as outside.
    const uint8_t* image = m.host_pointer(ram.base, ram.size);
    if (!image) break;
    uint32_t value = 0;
    for (uint32_t i = 0; i < bytes; ++i) value = value << 8 | image[address - ram.base + i];
    return value;
  }
  g_read_error = true;
  return 0;
}

}  // namespace

uint32_t read_work8(uint32_t address) { return read_work(address, 1); }
uint32_t read_work16(uint32_t address) { return read_work(address, 2); }
uint32_t read_work32(uint32_t address) { return read_work(address, 4); }

bool& guest_read_error() { return g_read_error; }

}  // namespace kelvarn::gfx
