#pragma once
// Byte-pair packed data, shared by the memory decoder (f_06015870) and the streaming decoder that
// unpacks a file while it is read (f_0600f018).
//
// Packed data is a uint32 byte count L and blocks until L bytes are used. A block is a pair table,
// a uint16 count n and n packed bytes. A packed byte b stands for itself when left[b] == b, else for
// the expansion of left[b] followed by that of right[b]. The expanded bytes are written as 16-bit
// words with a parameter added, so packed data can go straight into video memory.
#include <array>
#include <cstdint>

namespace kelvarn::game {

// The game's pair tables in work RAM, 256 bytes each.
inline constexpr uint32_t kPairLeftTable = 0x060A7E00;
inline constexpr uint32_t kPairRightTable = 0x060A7F00;
// No unpacking the game does fills more than the largest RAM region (1 MiB of work RAM); more
// output means a table that expands without end.
inline constexpr uint64_t kMaxUnpackedBytes = 0x100000;

// Pairs the expanded bytes into big-endian words at the destination, each with the parameter added.
// Output that would run past the end of the destination's RAM image, or past 1 MiB, stops the run.
class PackedWordOutput {
 public:
  // accumulator: what the first word takes its high byte from when the destination is odd.
  PackedWordOutput(uint32_t routine, uint32_t destination, uint16_t parameter, uint32_t accumulator);
  void put(uint8_t byte);
  // An unpaired last byte becomes the word (byte << 8) + parameter.
  void finish();
  uint32_t destination() const { return destination_; }

 private:
  uint32_t routine_;
  uint32_t destination_;
  uint16_t parameter_;
  uint32_t accumulator_;
  uint64_t written_ = 0;
  uint64_t room_;  // bytes the destination's RAM image has from the first byte on
};

// One decoder's input and stack; decode_block reads and expands one block.
class BytePairBlocks {
 public:
  virtual ~BytePairBlocks() = default;

 protected:
  BytePairBlocks(uint32_t remaining, PackedWordOutput& out);
  // The next input byte; lowers the count of packed bytes left.
  uint8_t next_byte();
  uint32_t remaining() const { return remaining_; }
  // The rest of a block whose first count byte was taken: its pair table, size and packed bytes.
  void decode_block(uint8_t first_count);

  virtual uint8_t fetch() = 0;
  virtual bool stack_empty() const = 0;
  virtual void push(uint8_t byte) = 0;
  virtual uint8_t pop() = 0;

 private:
  void read_pair_table(uint8_t first_count);
  void expand(uint16_t count);

  uint32_t remaining_;
  PackedWordOutput& out_;
  std::array<uint8_t, 256> left_{};
  std::array<uint8_t, 256> right_{};
};

}  // namespace kelvarn::game
