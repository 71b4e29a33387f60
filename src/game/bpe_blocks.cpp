#include "game/bpe_blocks.h"

#include <cstring>

#include "game/port_stop.h"
#include "machine/machine.h"

namespace kelvarn::game {

PackedWordOutput::PackedWordOutput(uint32_t routine, uint32_t destination, uint16_t parameter,
                                   uint32_t accumulator)
    : routine_(routine),
      destination_(destination),
      parameter_(parameter),
      accumulator_(accumulator),
      room_(orv::Machine::instance().ram_bytes_from(destination)) {}

// deviation: the game writes on past the end of the destination's memory; data that unpacks that
// far is corrupt, so the run stops before the first byte that would not fit. Outside RAM (a
// device's registers) only the 1 MiB bound holds.
void PackedWordOutput::put(uint8_t byte) {
  if (++written_ > kMaxUnpackedBytes) raise_port_fatal(routine_, "byte-pair data expands past 1 MiB (a cyclic pair table)");
  if (room_ != 0 && written_ > room_)
    raise_port_fatal(routine_, "byte-pair data unpacks past the end of the destination's memory");
  if (destination_ & 1) {
    accumulator_ = parameter_ + (accumulator_ | byte);
    orv::Machine::instance().write16(destination_ - 1, uint16_t(accumulator_));
  } else {
    accumulator_ = uint32_t(byte) << 8;
  }
  destination_ += 1;
}

void PackedWordOutput::finish() {
  if (!(destination_ & 1)) return;
  if (room_ != 0 && written_ + 1 > room_)
    raise_port_fatal(routine_, "byte-pair data unpacks past the end of the destination's memory");
  orv::Machine::instance().write16(destination_ - 1, uint16_t(accumulator_ + parameter_));
  destination_ += 1;
}

BytePairBlocks::BytePairBlocks(uint32_t remaining, PackedWordOutput& out) : remaining_(remaining), out_(out) {}

uint8_t BytePairBlocks::next_byte() {
  uint8_t byte = fetch();
  remaining_ -= 1;
  return byte;
}

void BytePairBlocks::decode_block(uint8_t first_count) {
  read_pair_table(first_count);
  uint16_t count = uint16_t(next_byte() << 8);
  count |= next_byte();
  expand(count);
}

// Count byte k >= 0x80 skips k - 127 literal codes and describes one entry; k < 0x80 describes k + 1
// entries. An entry is a left byte and, unless it equals its own code (a literal), a right byte.
// The tables lie in work RAM, so they are written through their host bytes, as the bus would
// write them, rather than by a bus access for each of the 256 codes of every block.
void BytePairBlocks::read_pair_table(uint8_t count) {
  orv::Machine& m = orv::Machine::instance();
  uint8_t* const left_table = m.host_pointer(kPairLeftTable, 256);
  uint8_t* const right_table = m.host_pointer(kPairRightTable, 256);
  for (uint32_t c = 0; c < 256; ++c) left_table[c] = uint8_t(c);
  uint32_t code = 0;
  for (;;) {
    uint32_t entries = count + 1u;
    if (count >= 0x80) {
      code += count - 127u;
      entries = 1;
    }
    for (; entries > 0 && code < 256; --entries, ++code) {
      uint8_t left = next_byte();
      left_table[code] = left;
      if (left != code) right_table[code] = next_byte();
    }
    if (code >= 256) break;
    count = next_byte();
  }
  std::memcpy(left_.data(), left_table, 256);
  std::memcpy(right_.data(), right_table, 256);
}

void BytePairBlocks::expand(uint16_t count) {
  uint32_t packed_left = count;
  for (;;) {
    uint8_t byte;
    if (!stack_empty()) {
      byte = pop();
    } else if (packed_left != 0) {
      byte = next_byte();
      --packed_left;
    } else {
      break;
    }
    if (left_[byte] == byte) {
      out_.put(byte);
    } else {
      push(right_[byte]);  // right is expanded after left
      push(left_[byte]);
    }
  }
}

}  // namespace kelvarn::game
