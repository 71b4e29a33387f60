// One KEX1 texel by the draw mode's colour mode: the word it draws, or false when it is transparent (or the
// end code) and not drawn. The including shader gives vram16 (a big-endian read that wraps at 512 KB).
#ifndef KEX1_TEXEL_HLSLI
#define KEX1_TEXEL_HLSLI

bool kex1_texel(uint pmod, uint colr, uint srca, uint t, out uint word) {
  const uint cm = (pmod >> 3) & 7u;
  const bool spd = (pmod & 0x40u) != 0, ecd = (pmod & 0x80u) != 0;
  // One read serves every mode: a nibble's or a byte's texel lies in the 16-bit word at its even address.
  // (Shaders run every branch on a software device, so one read here saves three.)
  const uint address = cm <= 1u ? srca + t / 2u : cm <= 4u ? srca + t : srca + 2u * t;
  const uint pair = vram16(address);
  const uint b = (address & 1u) != 0u ? pair & 0xFFu : pair >> 8;
  word = 0;
  if (cm <= 1u) {
    const uint nibble = (t & 1u) == 0 ? b >> 4 : b & 15u;
    if ((nibble == 0u && !spd) || (nibble == 15u && !ecd)) return false;
    word = cm == 0u ? (colr & 0xFFF0u) | nibble : vram16(colr * 8u + nibble * 2u);
    return true;
  }
  if (cm <= 4u) {
    if ((b == 0u && !spd) || (b == 0xFFu && !ecd)) return false;
    const uint mask = cm == 2u ? 63u : cm == 3u ? 127u : 255u;
    word = (colr & ~mask & 0xFFFFu) | (b & mask);
    return true;
  }
  word = pair;
  return !(((word & 0x8000u) == 0 && !spd) || (word == 0x7FFFu && !ecd));
}

#endif
