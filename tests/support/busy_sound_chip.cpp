/*
 * Puts a chip under a fixed, heavy load by writing values derived from the slot number to all 32
 * slots, then the shared registers. fill_sound_ram supplies the samples. Nothing depends on time
 * or chance, so repeated runs start alike.
 */
#include "support/busy_sound_chip.h"

#include <random>

namespace kelvarn::test {

void fill_sound_ram(std::vector<uint8_t>& ram) {
  // The fixed seed and the standard's definition of mt19937 give the same bytes with every
  // library.
  std::mt19937 random(7);
  for (uint8_t& b : ram) b = uint8_t(random());
}

void make_busy(sound::YoltChip& c) {
  for (uint32_t s = 0; s < 32; ++s) {
    const uint32_t r = 32 * s;
    const uint32_t start = 0x1000 * s;
    c.write_reg32(r, 0x08u << 24 | ((1 + s % 3) << 5 | start >> 16) << 16 | (start & 0xFFFF));
    c.write_reg32(r + 4, 0x100u << 16 | (0x2000 + 0x40 * s));               // loop start and end
    c.write_reg32(r + 8, uint32_t(4 << 11 | 8 << 6 | 31) << 16 | 0x3C4A);  // rates, decay level
    c.write_reg8(r + 13, uint8_t(s));
    if (s % 4 == 1) c.write_reg16(r + 14, uint16_t(0x7000 | (s * 3 % 64) << 6 | (s * 5 % 64)));
    c.write_reg16(r + 16, uint16_t((s % 5) << 11 | (s * 37) % 0x400));
    c.write_reg16(r + 18, uint16_t((s % 32) << 10 | (s % 4) << 8 | 3 << 5 | (s % 4) << 3 | 2));
    c.write_reg8(r + 21, uint8_t((s % 6) << 3 | 5));
    c.write_reg16(r + 22, uint16_t((0xA0 | s % 32) << 8 | 0xC0 | s % 32));
  }
  // Comes after the loop so that every slot is filled in first; it adds 0x10 to slot 0's byte and
  // keeps the other bits.
  c.write_reg8(0, 0x18 | c.regs[0]);
  c.write_reg8(sound::YoltChip::kMasterVolume, 15);
  for (uint32_t k = 0; k < 64; ++k) c.write_reg16(0x700 + 2 * k, uint16_t((k * 977 + 301) << 3));
  for (uint32_t k = 0; k < 32; ++k) c.write_reg16(0x780 + 2 * k, uint16_t(k * 211));
  c.dsp.kind = 2;
}

}  // namespace kelvarn::test
