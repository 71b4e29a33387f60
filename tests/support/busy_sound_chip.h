#pragma once
// A sound chip with every feature at work, for the determinism tests and the benchmark: all 32
// slots keyed on looping 16-bit samples (the three loop modes) at different pitches, pitch and
// amplitude LFOs of every waveform, modulation on 8 slots, effect sends into inputs 0-5, effect
// returns, and the race effect program forced (its coefficients set, its program bytes absent).
#include <cstdint>
#include <vector>

#include "sound/yolt_chip.h"

namespace kelvarn::test {

// Fills the 512 KB sound RAM with pseudo-random samples.
void fill_sound_ram(std::vector<uint8_t>& ram);
// Sets up the chip through its register writes.
void make_busy(sound::YoltChip& chip);

}  // namespace kelvarn::test
