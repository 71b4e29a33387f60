#pragma once
// KELVARN_DUST_DBG: where dust particles and car bodies come out differently under the modern
// picture's depth rules than under the game's painter order of its commands, counted per field on
// standard error. It changes nothing.
#include <cstdint>
#include <vector>

#include "gfx/chain_anchors.h"
#include "gfx/modern_polygon.h"

namespace kelvarn::gfx {

// What the comparison takes a polygon for.
enum class DustClass : uint8_t { other = 0, dust = 1, car = 2 };

// The variable is set (read once, with its field range "first,last").
bool dust_compare_set();

// Within the field range: the sorted list, one class a polygon, against the painter's order of
// the anchors in `walk`.
void compare_dust(const std::vector<ModernPolygon>& polygons, const std::vector<DustClass>& classes,
                  const Kex1Walk& walk);

// Tests: the next use reads the variable again.
void reset_dust_compare_for_tests();

}  // namespace kelvarn::gfx
