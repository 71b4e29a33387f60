// The byte-pair expander: any packed data unpacks into the last 4 KB of low work RAM, or stops
// with a fatal error naming the fault. The input ends where high work RAM ends, so that a length
// claiming more than the input is refused rather than read from memory past it, and the output's
// room keeps each run short.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/bpe_blocks.h"
#include "game/port/page_06015000.h"
#include "machine/devices.h"
#include "machine/fatal.h"
#include "machine/machine.h"

using namespace kelvarn;

namespace {

constexpr uint32_t kSourceEnd = 0x06100000;
constexpr uint32_t kDestination = 0x002FF000;
// Longer inputs are cut: the source lies in the top quarter of high work RAM, above the pair tables.
constexpr size_t kMaxInput = 0x40000;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  orv::Machine::reset_for_tests();
  orv::attach_devices(orv::Machine::instance());
  orv::throw_fatal_errors = true;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  if (size > kMaxInput) size = kMaxInput;
  orv::Machine& m = orv::Machine::instance();
  const uint32_t source = kSourceEnd - uint32_t(size);
  std::memcpy(m.host_pointer(source, uint32_t(size)), data, size);
  // The right pair table carries over between blocks, so each run starts it the same.
  std::memset(m.host_pointer(game::kPairRightTable, 256), 0, 256);
  try {
    game::f_06015870(source, kDestination, 0);
  } catch (const orv::FatalError&) {
  }
  return 0;
}
