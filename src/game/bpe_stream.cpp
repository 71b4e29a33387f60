#include "game/bpe_stream.h"

#include "game/bpe_blocks.h"
#include "game/file_load_progress.h"
#include "game/port_stop.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kRoutine = 0x0600f018;

class StreamedPairs : public BytePairBlocks {
 public:
  StreamedPairs(uint32_t handle, uint32_t sector_count, uint32_t length, PackedWordOutput& out)
      : BytePairBlocks(length + 1, out), handle_(handle), sector_count_(sector_count) {}

  // The end test follows each block's first count byte, so one byte past the data is taken.
  void run(PackedWordOutput& out) {
    for (;;) {
      const uint8_t count = next_byte();
      if (remaining() == 0) break;
      decode_block(count);
    }
    out.finish();
  }

 private:
  // When the current buffer is used up the decoder moves to the other one and refills this one
  // with the sector after next.
  uint8_t fetch() override {
    orv::Machine& m = orv::Machine::instance();
    const uint32_t left = m.read32(kStreamCounter);
    m.write32(kStreamCounter, left - 1);
    if (left == 0) {
      if (sector_ + 1 >= sector_count_) throw StreamEnd{};
      if (sector_ + 2 < sector_count_) read_load_sector(handle_, sector_ + 2);
      set_load_stage(kStageSectorChange);
      sector_ += 1;
      read_pointer_ = sector_buffer(sector_);
      m.write32(kStreamCounter, kLoadSectorBytes - 1);
    }
    return uint8_t(m.read8(read_pointer_++));
  }

  bool stack_empty() const override { return depth_ == 0; }

  // deviation: the game's stack would run into its byte counter; a table that nests that deep is
  // cyclic or corrupt, so the run stops instead.
  void push(uint8_t byte) override {
    if (depth_ == kStreamStackBytes) raise_port_fatal(kRoutine, "byte-pair table nests deeper than its 96-byte stack");
    orv::Machine::instance().write8(kStreamStack + depth_++, byte);
  }

  uint8_t pop() override { return uint8_t(orv::Machine::instance().read8(kStreamStack + --depth_)); }

  uint32_t handle_;
  uint32_t sector_count_;
  uint32_t sector_ = 0;
  uint32_t read_pointer_ = kSectorBufferEven + 4;
  uint32_t depth_ = 0;
};

}  // namespace

void expand_byte_pairs(uint32_t handle, uint32_t destination, uint16_t parameter, uint32_t sector_count) {
  orv::Machine& m = orv::Machine::instance();
  read_load_sector(handle, 0);
  if (sector_count > 1) read_load_sector(handle, 1);
  set_load_stage(kStageUnpack);
  const uint32_t length = m.read32(kSectorBufferEven);
  m.write32(kStreamCounter, kLoadSectorBytes - 4);
  PackedWordOutput out(kRoutine, destination, parameter, kStreamAccumulatorStart);
  StreamedPairs(handle, sector_count, length, out).run(out);
}

}  // namespace kelvarn::game
