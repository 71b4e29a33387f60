#pragma once
// The CD audio's levels as the sound processor sends its external inputs: the CD's left input
// through slot 16's send byte, its right through slot 17's, scaled by the master volume.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace kelvarn::app {

// The 2 x 2 matrix [left from CD left, left from CD right, right from CD left, right from CD
// right] from the sound processor's register image; none when the image is too short to hold it.
std::optional<std::array<float, 4>> cdda_levels(std::span<const uint8_t> registers);

// The sound processor's register image, once the sound system holds the chip; empty before.
template <class System>
std::span<const uint8_t> sound_registers(const System& system) {
  if constexpr (requires { system.chip.regs; })
    return std::span<const uint8_t>(system.chip.regs);
  else
    return {};
}

}  // namespace kelvarn::app
