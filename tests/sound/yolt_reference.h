#pragma once
// A plain model of the sound chip's slot generator for the tests: it reads every register field
// from the register image when it uses it, step by step as the hardware is described, and works
// on a YoltChip's running state without its decoded fields. The chip's own loop, which keeps
// decoded fields for speed, must match it sample for sample.
#include <cstdint>

#include "sound/yolt_chip.h"

namespace kelvarn::sound::testing {

// Stores a register byte as write_reg8 does, running key-on execute from the register image.
void reference_write_reg8(YoltChip& chip, uint32_t offset, uint8_t value);
// One output sample, reading the registers on use.
StereoSample reference_sample(YoltChip& chip);

}  // namespace kelvarn::sound::testing
