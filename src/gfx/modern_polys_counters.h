#pragma once
// What the per-field modern polygon build did, for run's tracer: seven counters that the build
// only adds to.
#include <cstdint>

namespace kelvarn::gfx {

struct ModernPolysCounters {
  uint64_t calls = 0;
  uint64_t builds = 0;             // calls that found their capture
  uint64_t replaced_commands = 0;  // entries put into the frames' `replaced`
  uint64_t inserted = 0;           // wide commands made for polygons not in the game's table
  uint64_t inserted_replayed = 0;  // the part of `inserted` made for side-run polygons
  uint64_t reclipped = 0;          // in-table polygons re-clipped for the wide picture
  uint64_t failures = 0;           // calls that found no capture or gave up
};
static_assert(sizeof(ModernPolysCounters) == 7 * sizeof(uint64_t));

}  // namespace kelvarn::gfx
