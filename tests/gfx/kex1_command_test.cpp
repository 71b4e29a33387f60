#include "gfx/kex1_command.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kelvarn::gfx {
namespace {

// A command is read from its 32-byte slot (the position's low five bits dropped, the rest masked
// to the video RAM); in an image shorter than the slot the bytes past its end read as zeros.
TEST(Kex1CommandRead, TheSlotIsReadWholeOrUpToTheEndOfTheImage) {
  std::vector<uint8_t> vram(0x50);
  for (size_t i = 0; i < vram.size(); ++i) vram[i] = uint8_t(i + 1);
  struct Case {
    uint32_t position;
    uint32_t first;  // the image byte the slot starts at
    uint32_t read;   // bytes of the slot inside the image
  };
  for (const Case c : {Case{0x00, 0x00, 32}, Case{0x3F, 0x20, 32}, Case{0x80020, 0x20, 32}, Case{0x40, 0x40, 16},
                       Case{0x60, 0x60, 0}}) {
    SCOPED_TRACE(c.position);
    const Kex1CommandBytes command = read_kex1_command(vram, c.position);
    for (uint32_t i = 0; i < 32; ++i)
      EXPECT_EQ(command.bytes[i], i < c.read ? vram[c.first + i] : 0) << i;
  }
}

}  // namespace
}  // namespace kelvarn::gfx
