/*
 * Compares a host polygon with a captured one, by position within a tolerance and by exact command
 * words. The checks build on each other: words_match first needs kex1_words_match, then looks at
 * gouraud data.
 */
#include "gfx/polygon_match.h"

#include <cmath>

namespace kelvarn::gfx {
namespace {

constexpr uint16_t kTextured = 2;      // the low four bits of a distorted-sprite control word
constexpr uint16_t kGouraudMode = 4;   // the low three bits of a gouraud draw mode

uint16_t command_word(const CapturePolygon& game, size_t at) {
  return uint16_t(game.command_template[at] << 8 | game.command_template[at + 1]);
}

}  // namespace

bool corners_match(const HostPolygon& host, const CapturePolygon& game, double tolerance, Bound bound) {
  for (size_t k = 0; k < 4; ++k) {
    // The mask keeps the pattern's index within the four vertices.
    const CaptureVertex& v = game.vertices[game.pattern[k] & 3];
    // Captured coordinates are 16.16 fixed point: 98304 is 1.5 units.
    const double captured[3] = {v.x / 65536.0, v.y / 65536.0, v.z / 65536.0};
    for (size_t j = 0; j < 3; ++j) {
      const double off = std::fabs(host.vertices[k][j] - captured[j]);
      // Negating the comparison makes a NaN coordinate fail.
      if (!(bound == Bound::strict ? off < tolerance : off <= tolerance)) return false;
    }
  }
  return true;
}

bool kex1_words_match(const HostPolygon& host, const CapturePolygon& game) {
  if (host.control != command_word(game, 0) || host.draw_mode != command_word(game, 4) ||
      host.colour != command_word(game, 6))
    return false;
  const bool textured = (host.control & 0xF) == kTextured;
  return !textured || (host.source == command_word(game, 8) && host.size == command_word(game, 10));
}

bool words_match(const HostPolygon& host, const CapturePolygon& game) {
  if (!kex1_words_match(host, game)) return false;
  if ((host.draw_mode & 7) != kGouraudMode) return true;
  // Colours are compared only when both flags are set, so leftover values cannot cause a mismatch.
  return host.gouraud == game.gouraud && (!host.gouraud || host.gouraud_colours == game.gouraud_colours);
}

}  // namespace kelvarn::gfx
