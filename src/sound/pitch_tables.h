#pragma once
// The driver's pitch tables: the frequency numbers of one octave in 1/128 semitones and the pitch
// depth curve of the pitch envelopes.
#include <array>
#include <cstdint>

namespace kelvarn::sound {

// Entry i = floor((2^(i / 1,536) - 1) x 1,024): the chip's frequency number of note i / 128
// (in semitones) above the octave's base.
const std::array<uint16_t, 1536>& frequency_table();

// T(l) in 1/256 semitone for a pitch level byte l of 0 to 127: piecewise linear through (0, 0),
// (32, 1,024), (64, 3,072), (80, 5,120), (112, 13,312), (120, 17,408), then 1,024 a step, with
// T(127) = 24,575.
const std::array<uint16_t, 128>& pitch_depth_table();

}  // namespace kelvarn::sound
