// page_06015000.cpp: routines at 0x06015000-0x06015fff.
#include "game/port/page_06015000.h"

#include <array>

#include "game/bpe_blocks.h"
#include "game/port_stop.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

// The game's unpacking jobs: 12 bytes each, source, destination and parameter.
constexpr uint32_t kUnpackJobs = 0x00299784;

class MemoryPairs : public BytePairBlocks {
 public:
  MemoryPairs(uint32_t input, uint32_t length, PackedWordOutput& out)
      : BytePairBlocks(length, out), input_(input) {}

  // The end test comes before each block's first count byte.
  void run() {
    while (remaining() != 0) decode_block(next_byte());
  }

 private:
  uint8_t fetch() override { return uint8_t(orv::Machine::instance().read8(input_++)); }
  bool stack_empty() const override { return depth_ == 0; }

  // deviation: the game's 256-byte stack wraps; no table without a cycle nests that deep, so the
  // run stops instead of expanding for ever.
  void push(uint8_t byte) override {
    if (depth_ == stack_.size()) raise_port_fatal(0x06015870, "byte-pair table nests deeper than its 256-byte stack");
    stack_[depth_++] = byte;
  }

  uint8_t pop() override { return stack_[--depth_]; }

  uint32_t input_;
  std::array<uint8_t, 256> stack_{};
  size_t depth_ = 0;
};

}  // namespace

// Memory decoder: L at the source, then the blocks; an unpaired last byte is written as a word.
uint32_t f_06015870(uint32_t source, uint32_t destination, uint32_t parameter) {
  PackedWordOutput out(0x06015870, destination, uint16_t(parameter), 0);
  MemoryPairs(source + 4, orv::Machine::instance().read32(source), out).run();
  out.finish();
  return out.destination() - destination;
}

// Table jobs: each non-zero byte of the word runs that job; the result is the size the job of the
// top byte wrote, or 0 when the top byte is 0.
uint32_t f_06015978(uint32_t jobs) {
  orv::Machine& m = orv::Machine::instance();
  uint32_t size = 0;
  for (uint32_t shift = 0; shift < 32; shift += 8) {
    const uint32_t job = jobs >> shift & 0xFF;
    if (job == 0) continue;
    const uint32_t entry = kUnpackJobs + 12 * job;
    size = f_06015870(m.read32(entry), m.read32(entry + 4), m.read32(entry + 8));
  }
  return jobs >> 24 ? size : 0;
}

}  // namespace kelvarn::game
