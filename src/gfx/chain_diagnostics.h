#pragma once
// Reports on standard error for looking into the modern picture's drawing order, asked for by
// environment variables: KELVARN_CHAIN_DUMP (how the game's command lists interleave in the walked
// command table) and KELVARN_PROBE (the modern polygons under a screen point, or hit by the ray
// through it). None changes the polygon list.
#include <cstdint>
#include <span>
#include <vector>

#include "gfx/chain_anchors.h"
#include "gfx/modern_polygon.h"

namespace kelvarn::gfx {

// What the reports say of one modern polygon's source.
struct ProbeRecord {
  uint32_t model = 0;
  char source = 'c';   // 'c' captured, 'e' host polygon of a model serial, 'h' other host polygon
  uint8_t bb = 0;      // a point object
  uint8_t scen = 0;    // host scenery (`not_car`); 0 for captured polygons
  uint8_t block = 0;   // a captured polygon of a model-list draw
  int64_t key = 0;     // the order key
  uint32_t serial = 0;
};

// KELVARN_CHAIN_DUMP (read every pass) names the Machine's current field.
bool chain_dump_due();
// The walk's local-coordinates commands, then the chain list cut into runs of one chain in walk order.
void dump_chain(const std::vector<ChainEntry>& entries, const Kex1Walk& walk, std::span<const uint8_t> kex1_vram);

// KELVARN_PROBE, read once, names the Machine's current field.
bool probe_due();
// KELVARN_PROBE: the polygons as made (radius at least 0) whose projected centre lies
// within the radius of the point, before the final sort.
void probe_polygons(const std::vector<ModernPolygon>& polygons, const std::vector<ProbeRecord>& probes);
// KELVARN_PROBE with a negative radius: the sorted polygons that the ray through the point hits.
void probe_ray(const std::vector<ModernPolygon>& polygons, const std::vector<ProbeRecord>& probes,
               const Kex1Walk& walk);

// Tests: the next use reads KELVARN_PROBE again.
void reset_probe_for_tests();

}  // namespace kelvarn::gfx
