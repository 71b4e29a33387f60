// Copy layouts: rows 256 bytes apart at least, mips placed on multiples of 512.
#include <gtest/gtest.h>

#include <vector>

#include "rhi/copy_layout.h"
#include "rhi/rhi_error.h"

namespace tovrel::rhi {
namespace {

TEST(CopyLayout, PitchAndPlacement) {
  struct Case {
    Format format;
    uint32_t width, height;
    uint64_t base;
    uint64_t offset;
    uint32_t pitch, rows;
    uint64_t total;
    uint32_t footprintWidth;
  };
  // The total counts full pitches for all rows but the last, which counts only its own bytes: R8
  // at 3 x 2 gives 256 + 3 = 259. BC1 at 6 x 6 rounds up to 8 texels, so a row of blocks takes 16
  // bytes and the total is 256 + 16 = 272. A base of 1 rises to 512, while 512 stays as it is.
  const Case cases[] = {
      {Format::RGBA8Unorm, 256, 256, 0, 0, 1024, 256, 262144, 256},
      {Format::RGBA8Unorm, 256, 256, 1, 512, 1024, 256, 262144, 256},
      {Format::RGBA8Unorm, 256, 256, 512, 512, 1024, 256, 262144, 256},
      {Format::R8Unorm, 3, 1, 0, 0, 256, 1, 3, 3},
      {Format::R8Unorm, 3, 2, 0, 0, 256, 2, 259, 3},
      {Format::BC1, 6, 6, 0, 0, 256, 2, 272, 8},  // two 4 x 4 blocks of 8 bytes a row
  };
  for (const Case& c : cases) {
    CopyLayout l = copyLayout(c.format, c.width, c.height, c.base);
    EXPECT_EQ(l.offset, c.offset) << c.width;
    EXPECT_EQ(l.rowPitch, c.pitch) << c.width;
    EXPECT_EQ(l.rows, c.rows) << c.width;
    EXPECT_EQ(l.totalBytes, c.total) << c.width;
    EXPECT_EQ(l.width, c.footprintWidth);
    EXPECT_EQ(l.depth, 1u);
  }
  EXPECT_EQ(copyLayout(Format::RGBA8Unorm, 1, 1, 0).dxgiFormat, 28u);
}

TEST(CopyLayout, RefusedFormatsAndSizes) {
  for (Format f : {Format::D32, Format::D32S8}) {
    try {
      copyLayout(f, 4, 4, 0);
      FAIL();
    } catch (const Error& e) {
      // Finding the text at position 0 makes this a prefix check; the code and source place that
      // follow are left open.
      EXPECT_EQ(std::string(e.what()).rfind("copyLayout: a depth format has no copy layout failed", 0), 0u);
    }
  }
  EXPECT_THROW(copyLayout(Format::None, 4, 4, 0), Error);
  EXPECT_THROW(copyLayout(Format::R8Unorm, 0, 4, 0), Error);
}

TEST(CopyLayout, ChainPlacesMipsOneAfterAnother) {
  std::vector<CopyLayout> out(4);
  // The base of 3 is first raised to 512. Mip 0 then has two rows of 40 * 4 = 160 bytes, the first
  // padded to 256.
  copyLayoutChain(Format::RGBA8Unorm, 40, 2, 4, 3, out);
  EXPECT_EQ(out[0].offset, 512u);
  EXPECT_EQ(out[0].totalBytes, 256u + 160u);
  EXPECT_EQ(out[1].offset, 1024u);  // 512 + 416 raised to 512
  EXPECT_EQ(out[1].width, 20u);
  EXPECT_EQ(out[1].height, 1u);
  EXPECT_EQ(out[3].width, 5u);
  EXPECT_EQ(out[3].height, 1u);
  // Mip 1 ends at 1024 + 80 = 1104, so mip 2 starts at 1536; that one ends at 1576, which puts mip
  // 3 at 2048.
  EXPECT_EQ(out[3].offset, 2048u);
  EXPECT_THROW(copyLayoutChain(Format::RGBA8Unorm, 40, 2, 4, 0, std::span(out).first(3)), Error);  // too few
  // The width halves through 40, 20, 10, 5, 2 and 1, which makes six mips.
  EXPECT_THROW(copyLayoutChain(Format::RGBA8Unorm, 40, 2, 7, 0, out), Error);  // past the chain of 6
  EXPECT_THROW(copyLayoutChain(Format::D32, 40, 2, 1, 0, out), Error);
}

}  // namespace
}  // namespace tovrel::rhi
