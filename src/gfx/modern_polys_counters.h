#pragma once
// What the build of a field's modern picture counts for run's report; the build only adds to it.
#include <cstdint>

namespace kelvarn::gfx {

struct ModernPolysCounters {
  uint64_t calls = 0;              // pictures asked for
  uint64_t builds = 0;             // those whose capture was found: widened pictures
  uint64_t replaced_commands = 0;  // game commands the builds stand in for
  uint64_t inserted = 0;           // side commands made for polygons outside the game's table
  uint64_t inserted_replayed = 0;  // of them, from polygons the side runs drew
  uint64_t reclipped = 0;          // cut polygons in the table redrawn whole
  uint64_t failures = 0;           // 2D pictures or unmatched captures
};

}  // namespace kelvarn::gfx
