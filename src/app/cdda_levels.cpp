#include "app/cdda_levels.h"

#include <cmath>

namespace kelvarn::app {

namespace {

// Slot n's registers are 0x20 bytes from 0x20 * n; byte 23 holds the external input's send:
// level in bits 5-7, pan in bits 0-4.
constexpr size_t kLeftSend = 16 * 0x20 + 23;   // 0x217
constexpr size_t kRightSend = 17 * 0x20 + 23;  // 0x237
constexpr size_t kMasterVolume = 0x401;        // low 4 bits

double decibels(double db) { return std::pow(10.0, db / 20.0); }

// The input's gain into the left and right outputs.
std::array<double, 2> send_gains(uint8_t send, double master) {
  const int level = send >> 5;
  const int pan = send & 0x1F;
  const double g = level == 0 ? 0.0 : decibels(-(7 - level) * 6.0) * master;
  const int side = pan & 15;
  const double a = side == 15 ? 0.0 : decibels(-side * 3.0);
  // Pan bit 4 turns the input towards the left.
  return (pan & 0x10) ? std::array{g, g * a} : std::array{g * a, g};
}

}  // namespace

std::optional<std::array<float, 4>> cdda_levels(std::span<const uint8_t> registers) {
  if (registers.size() <= kMasterVolume) return std::nullopt;
  const double master = decibels(-(15 - (registers[kMasterVolume] & 15)) * 3.0);
  const auto left = send_gains(registers[kLeftSend], master);
  const auto right = send_gains(registers[kRightSend], master);
  return std::array{float(left[0]), float(right[0]), float(left[1]), float(right[1])};
}

}  // namespace kelvarn::app
