/*
 * Stateless conversions from compact bytes to pan, velocity and envelope values; the envelope ones
 * split off the sign, so negative values mirror positive ones.
 */
#include "sound/voice_math.h"

#include "sound/pitch_tables.h"

namespace kelvarn::sound {

// 0 gives 31, 63 gives 16, 64 gives 0 and 127 gives 15.
uint8_t convert_pan(uint8_t value) {
  const uint8_t l = (value >> 2) & 31;
  return value >= 64 ? uint8_t(l - 16) : uint8_t(31 - l);
}

uint8_t apply_velocity_curve(const uint8_t* curve, uint8_t w) {
  uint8_t base = 0, shape = curve[0], threshold = 0;
  for (uint32_t t = 0; t < 3; ++t) {
    const uint8_t* triple = curve + 1 + 3 * t;
    // The last triple with a threshold below w wins; a w equal to the threshold does not enter
    // that segment.
    if (w > triple[0]) {
      threshold = triple[0];
      base = triple[1];
      shape = triple[2];
    }
  }
  const uint32_t x = uint32_t(w - threshold);
  const uint32_t n = shape >> 4;
  // Times 1.5 and 2 to the n: x = 10 with n = 1 gives 30.
  const uint32_t scaled = (((x & 127) * 12) << n) >> 3;
  const bool by_twelve = (shape & 8) != 0;
  uint32_t sum = base;
  switch (shape & 7) {
    case 1: sum = base + (by_twelve ? scaled : x << n); break;
    case 2: sum = base + x; break;
    case 3: sum = base + (x >> n); break;
    case 5: sum = base - (x >> n); break;
    case 6: sum = base - x; break;
    case 7: sum = base - (by_twelve ? scaled : x << n); break;
    default: break;
  }
  // Clamping works on the wrapped byte: -5 becomes 251 and gives 0, 130 gives 127, but 300 wraps
  // to 44 and stays 44.
  const uint8_t r = uint8_t(sum);
  if (r >= 0xC0) return 0;
  if (r >= 0x80) return 127;
  return r;
}

int32_t envelope_rate(uint8_t rate) {
  const int32_t magnitude = int32_t(rate & 127) * int32_t(rate & 127) * 4096;
  return (rate & 0x80) ? -magnitude : magnitude;
}

int32_t envelope_level(uint8_t level) {
  const int32_t l = int8_t(level);
  // Level 0x80 is -128, and its size of 128 is capped to index 127.
  const uint32_t size = l < 0 ? uint32_t(-l) : uint32_t(l);
  const int32_t depth = int32_t(pitch_depth_table()[size > 127 ? 127 : size]) * 65536;
  return l < 0 ? -depth : depth;
}

}  // namespace kelvarn::sound
