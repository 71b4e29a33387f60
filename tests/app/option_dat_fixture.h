#pragma once
// An OPTION.DAT as the Options screen's packed file lays it out: the colon block and the glyph
// block packed by byte pairs, and the four palettes, each filled with a distinct pattern.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "support/bpe_test_packer.h"

namespace kelvarn::app {

using game::testing::pack_byte_pairs;

inline constexpr size_t kGlyphBlock = 22064;
inline constexpr size_t kColonBlock = 2048;
// File offsets of the four palettes (their guest addresses less 0x060E4000, plus 2048).
inline constexpr size_t kPaletteOffsets[4] = {0x5150, 0x5190, 0x51D0, 0x5230};

inline std::vector<uint8_t> pattern(size_t size, uint32_t seed) {
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i) out[i] = uint8_t((i * seed + i / 64) % 64);
  return out;
}

struct OptionDat {
  std::vector<uint8_t> glyphs = pattern(4736, 5);  // upper halves of glyphs 0 to 36, then lower halves
  std::vector<uint8_t> colon = pattern(2368, 3);
  std::array<std::array<uint16_t, 64>, 4> palettes{};

  OptionDat() {
    for (size_t p = 0; p < 4; ++p)
      for (size_t c = 0; c < 64; ++c) palettes[p][c] = uint16_t(p * 0x1111 + c * 0x0421);
  }

  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> file(kGlyphBlock, 0);
    const uint8_t address[4] = {0x06, 0x0E, 0x40, 0x00};
    std::memcpy(file.data(), address, 4);
    const std::vector<uint8_t> colon_packed = pack_byte_pairs(colon);
    EXPECT_LT(kColonBlock + colon_packed.size(), kPaletteOffsets[0]);
    std::copy(colon_packed.begin(), colon_packed.end(), file.begin() + kColonBlock);
    for (size_t p = 0; p < 4; ++p) {
      for (size_t c = 0; c < 64; ++c) {
        file[kPaletteOffsets[p] + 2 * c] = uint8_t(palettes[p][c] >> 8);
        file[kPaletteOffsets[p] + 2 * c + 1] = uint8_t(palettes[p][c]);
      }
    }
    const std::vector<uint8_t> glyph_packed = pack_byte_pairs(glyphs, 2000);
    file.insert(file.end(), glyph_packed.begin(), glyph_packed.end());
    return file;
  }
};

}  // namespace kelvarn::app
