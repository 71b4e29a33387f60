#pragma once
// Small conversions of the note side: pans, velocity curves and the pitch envelope's rate and
// level bytes.
#include <cstdint>

namespace kelvarn::sound {

// A 7-bit pan value as the chip's pan bits: 0 centre, 16-31 toward the left, 1-15 the right.
uint8_t convert_pan(uint8_t value);

// The velocity curve of 10 bytes (the first segment's shape, then three triples of threshold,
// base and shape) applied to velocity w; the result is 0 to 127.
uint8_t apply_velocity_curve(const uint8_t* curve, uint8_t w);

// A rate byte as the envelope step per sequencer tick, a level byte as its target (both in
// 1/65,536 of 1/256 semitone).
int32_t envelope_rate(uint8_t rate);
int32_t envelope_level(uint8_t level);

}  // namespace kelvarn::sound
