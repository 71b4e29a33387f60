// Port stack frames and guest references.
#include <algorithm>

#include "game/guest_ref.h"
#include "game/port_stack.h"
#include "port_test_support.h"

namespace kelvarn::game {
namespace {

using PortStackTest = PortTest;

// A requested size and the address expected for it. With the stack top at 0x07F40000, 6 bytes give
// 0x07F3FFFA, rounded down to 0x07F3FFF8.
struct FrameCase {
  uint32_t bytes;
  uint32_t top;  // the frame's address
};

TEST_F(PortStackTest, FramesAreZeroedAndRoundedDownToWords) {
  const FrameCase cases[] = {{64, 0x07F3FFC0}, {6, 0x07F3FFF8}, {0, 0x07F40000}, {0x40000, 0x07F00000}};
  for (const FrameCase& c : cases) {
    // The 0xAA filler tells bytes that the frame zeroed from bytes it left alone.
    std::fill(m.port_stack.begin(), m.port_stack.end(), 0xAA);
    {
      PortStackFrame frame(c.bytes);
      EXPECT_EQ(frame.address(), c.top) << c.bytes;
      EXPECT_EQ(m.port_stack_pointer, c.top) << c.bytes;
      const uint32_t offset = c.top - orv::kPortStackBase;
      EXPECT_TRUE(std::all_of(m.port_stack.begin() + offset, m.port_stack.begin() + offset + c.bytes,
                              [](uint8_t b) { return b == 0; }))
          << c.bytes;
      // Only the 6-byte frame has a byte to check here: it starts at offset 0x3FFF8, so offset
      // 0x3FFFE is padding, which keeps its filler. The other frames end exactly at the top.
      if (offset + c.bytes < m.port_stack.size()) {
        EXPECT_EQ(m.port_stack[offset + c.bytes], 0xAA) << c.bytes;
      }
    }
    EXPECT_EQ(m.port_stack_pointer, orv::kPortStackTop) << c.bytes;
  }
}

TEST_F(PortStackTest, FramesNestBelowEachOther) {
  // port_stack_frame counts words, so 16 means 64 bytes, while the constructor below counts bytes.
  PortStackFrame outer = port_stack_frame(16);
  EXPECT_EQ(outer.address(), 0x07F3FFC0u);
  {
    PortStackFrame inner(12);
    EXPECT_EQ(inner.address(), 0x07F3FFB4u);
  }
  EXPECT_EQ(m.port_stack_pointer, 0x07F3FFC0u);
}

TEST_F(PortStackTest, AFrameThatDoesNotFitIsAnOverflowAndMovesNothing) {
  // One byte too many comes first. The larger sizes reach or pass address zero: top minus
  // 0xFFFFFFFF wraps to 0x07F40001, which rounds to the top itself, so comparing the wrapped
  // address with the base would accept it.
  for (uint32_t bytes : {0x40001u, 0x07F40000u, 0x80000000u, 0xFFFFFFFCu, 0xFFFFFFFFu}) {
    EXPECT_EQ(fatal_text([bytes] { PortStackFrame frame(bytes); }), "port stack overflow") << bytes;
    EXPECT_EQ(m.port_stack_pointer, orv::kPortStackTop) << bytes;
  }
  // Word counts whose byte count does not fit in 32 bits (0x40000001 words would be 4 bytes).
  for (uint32_t words : {0x10001u, 0x40000001u, 0x80000000u, 0xFFFFFFFFu}) {
    // 0x10001 words are 0x40004 bytes, too many without any wrap. 0x80000000 words would wrap to 0
    // bytes and pass for an empty frame.
    EXPECT_EQ(fatal_text([words] { PortStackFrame frame = port_stack_frame(words); }), "port stack overflow")
        << words;
    EXPECT_EQ(m.port_stack_pointer, orv::kPortStackTop) << words;
  }
  // One word over what is left below a held frame.
  PortStackFrame held(0x3FFF0);
  EXPECT_EQ(fatal_text([] { PortStackFrame frame(0x14); }), "port stack overflow");
  // The refused frame took nothing, so the 0x10 bytes left still fit and end exactly at the base.
  PortStackFrame last(0x10);
  EXPECT_EQ(last.address(), orv::kPortStackBase);
}

TEST_F(PortStackTest, ThePointerIsRestoredWhenAnExceptionLeavesTheScope) {
  EXPECT_THROW(
      {
        PortStackFrame frame(64);
        throw orv::Machine::StopRun{};
      },
      orv::Machine::StopRun);
  EXPECT_EQ(m.port_stack_pointer, orv::kPortStackTop);
  // The fixture makes fatal errors throw, so unwinding runs the frame's destructor here too.
  EXPECT_EQ(fatal_text([] {
              PortStackFrame frame(64);
              orv::raise_fatal("stop");
            }),
            "stop");
  EXPECT_EQ(m.port_stack_pointer, orv::kPortStackTop);
}

TEST_F(PortStackTest, GuestReferencesReadAndWriteTheirWidth) {
  m.write32(0x060A0000, 0x11223344);
  const GuestByteRef byte(0x060A0001);
  // Assigning through a const reference writes guest memory. Only the low byte 0x34 is stored, and
  // the second byte of the big-endian word changes.
  byte = 0x1234;
  EXPECT_EQ(m.read32(0x060A0000), 0x11343344u);
  GuestByteRef flags(0x060A0004);
  flags = 0x03;
  flags |= 0x10;
  EXPECT_EQ(m.read8(0x060A0004), 0x13u);
  flags = byte;  // copies the value, not the address
  EXPECT_EQ(flags.address(), 0x060A0004u);
  EXPECT_EQ(m.read8(0x060A0004), 0x34u);

  const GuestWordRef word(0x060A0008);
  word = 0x12345;
  EXPECT_EQ(uint32_t(word), 0x2345u);
  const GuestLongRef along(0x060A000C);
  along = 0xCAFEF00D;
  EXPECT_EQ(uint32_t(along), 0xCAFEF00Du);
  // Guest memory is big-endian: the high half lies at the long's own address and the lowest byte
  // three further on.
  EXPECT_EQ(read16_ref(0x060A000C), 0xCAFEu);
  EXPECT_EQ(read8_ref(0x060A000F), 0x0Du);
}

}  // namespace
}  // namespace kelvarn::game
